/*
 * Checks the timing curve by itself, then the animator that follows it. The animator takes its
 * time from the manual scheduler and hands each frame to a callback that stores it, so advancing
 * the clock gives frames to compare without a window or real waiting.
 */
#include "platform/windows/frame_animator.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/cubic_curve.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

constexpr CubicCurve kLinear{0, 0, 1, 1};
constexpr CubicCurve kPillExpand{0.16f, 1.0f, 0.3f, 1.0f};

TEST(CubicCurveTest, MapsTimeToProgress) {
  struct Case {
    CubicCurve curve;
    double t;
    double expected;
  };
  // Times outside 0 to 1 are held at the ends, so -3 gives 0 and 7 gives 1.
  const Case cases[] = {
      {kLinear, 0.25, 0.25},
      {CubicCurve{0.42f, 0, 0.58f, 1}, 0.5, 0.5},          // symmetric ease-in-out
      {CubicCurve{0.25f, 0.1f, 0.25f, 1}, 0.5, 0.8024033},  // the classic "ease"
      {kPillExpand, 0, 0},
      {kPillExpand, 1, 1},
      {kPillExpand, -3, 0},
      {kPillExpand, 7, 1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.curve.transform(c.t), c.expected, 1e-4) << "t=" << c.t;
  }
  // The pill's expanding curve is quick at first.
  EXPECT_GT(kPillExpand.transform(0.25), 0.6);
}

class FrameAnimatorTest : public ::testing::Test {
 protected:
  tk::ManualScheduler scheduler;
  std::vector<QRectF> frames;
  // Declared last because it uses the scheduler and its callback fills frames; it is built after
  // both and destroyed before them.
  FrameAnimator animator{scheduler, [this](const QRectF& f) { frames.push_back(f); }};
};

TEST_F(FrameAnimatorTest, StepsAlongTheCurveAndLandsExactlyOnTheTarget) {
  const QRectF from(0, 0, 100, 40);
  const QRectF to(200, 100, 300, 140);
  animator.animate(from, to, tk::milliseconds(400), kLinear);
  EXPECT_TRUE(animator.isAnimating());

  scheduler.advance(tk::milliseconds(200));
  ASSERT_FALSE(frames.empty());
  // Halfway along a straight line x is 100 and the width 200. Both change by 0.5 per millisecond,
  // so a tolerance of 10 allows a frame 20 ms old.
  EXPECT_NEAR(frames.back().x(), 100, 10);
  EXPECT_NEAR(frames.back().width(), 200, 10);

  // This makes 450 ms in all, past the end at 400.
  scheduler.advance(tk::milliseconds(250));
  EXPECT_EQ(frames.back(), to);
  EXPECT_FALSE(animator.isAnimating());
  const auto count = frames.size();
  scheduler.advance(tk::milliseconds(100));
  EXPECT_EQ(frames.size(), count);
}

TEST_F(FrameAnimatorTest, FollowsTheGivenCurve) {
  animator.animate(QRectF(0, 0, 0, 0), QRectF(1000, 0, 0, 0), tk::milliseconds(1000), kPillExpand);
  scheduler.advance(tk::milliseconds(250));
  // Frames come on the display's beat, so the last one is at most one beat old.
  EXPECT_NEAR(frames.back().x(), 1000 * kPillExpand.transform(0.25), 40);
}

TEST_F(FrameAnimatorTest, ANewAnimationReplacesTheRunningOne) {
  animator.animate(QRectF(0, 0, 10, 10), QRectF(100, 0, 10, 10), tk::milliseconds(300), kLinear);
  scheduler.advance(tk::milliseconds(100));
  // Sets out from the last frame shown, near x = 33. The old animation had 200 ms left, so if it
  // still ran it would add frames heading for x = 100.
  animator.animate(frames.back(), QRectF(-50, 0, 10, 10), tk::milliseconds(100), kLinear);
  scheduler.advance(tk::milliseconds(500));
  EXPECT_EQ(frames.back(), QRectF(-50, 0, 10, 10));

  animator.animate(QRectF(0, 0, 10, 10), QRectF(100, 0, 10, 10), tk::milliseconds(300), kLinear);
  animator.stop();
  const auto count = frames.size();
  scheduler.advance(tk::milliseconds(500));
  EXPECT_EQ(frames.size(), count);
}

}  // namespace
}  // namespace platform

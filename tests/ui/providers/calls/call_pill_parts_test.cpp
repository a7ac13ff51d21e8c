/*
 * Checks the small views of the call pill in a view tester with its own clock: the rolling length,
 * the pulsing dot, the row that joins them, and the capsule that opens the call. Pumping a new
 * view over the old one updates what is mounted, which the tests use to change inputs in
 * mid-animation. Element lookups tell what is in the tree, and colours are sampled from a painted
 * image. Reduced motion is a global setting, so the fixtures set it first and reset it at the end.
 */
#include "ui/providers/calls/call_pill_parts.h"

#include <gtest/gtest.h>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

const tk::TextStyle kLengthStyle{.size = 14, .weight = 500, .color = Qt::white};

class CallPillPartsTest : public ::testing::Test {
 protected:
  CallPillPartsTest() { tk::MotionSettings::setReduceMotion(false); }
  ~CallPillPartsTest() override { tk::MotionSettings::reset(); }

  void showLength(std::optional<tk::WallTime> start, std::optional<tk::Duration> fixed = std::nullopt) {
    tester_.pumpView(
        tk::make<tk::Align>(tk::Alignment::topLeft(), tk::make<RollingDuration>(start, fixed, kLengthStyle)),
        {200, 40});
  }
  tk::WallTime ago(tk::Duration d) { return tester_.scheduler().now() - d; }
  // The characters being rolled: each one is a clipped cell of its own.
  std::size_t rollingCells() const { return tester_.findAllOfType<tk::ClipRRect>().size(); }
  double textWidth() const { return tester_.rectOf(tester_.findOfType<tk::Text>()).width(); }

  tk::ViewTester tester_;
};

// 599 s reads 09:59 and a second later 10:00. The digits differ in all four places, so four cells
// roll, and the roll is over 200 ms later.
TEST_F(CallPillPartsTest, ALengthRollsOnlyTheCharactersThatChanged) {
  showLength(ago(599s));
  EXPECT_TRUE(tester_.hasText("09:59"));
  tester_.pump(1s);
  EXPECT_EQ(rollingCells(), 4u) << "four digits roll";
  EXPECT_TRUE(tester_.hasText(":")) << "the colon stands still";
  tester_.pump(200ms);
  EXPECT_EQ(rollingCells(), 0u);
  EXPECT_TRUE(tester_.hasText("10:00"));
}

// The dot leaves the tail (a narrower row, an ended call) ahead of the
// length, which goes on rolling as it was.
TEST_F(CallPillPartsTest, TheLengthInTheTailKeepsRollingWhenTheDotLeaves) {
  const tk::WallTime start = ago(599s);
  const auto showTail = [&](bool withDot) {
    auto length = tk::make<tk::SizedBox>(60.0, 20.0, tk::make<RollingDuration>(start, std::nullopt, kLengthStyle));
    tester_.pumpView(callCollapsedTail(length, withDot ? tk::make<LiveDot>(6.0) : nullptr, 10.6), {200, 40});
  };
  showTail(true);
  tester_.pump(1s);
  // The same element after the change means the view was kept, not created anew; a new one would
  // have lost the roll in progress.
  const tk::Element* rolling = tester_.findOfType<RollingDuration>();
  ASSERT_EQ(rollingCells(), 4u);
  showTail(false);
  EXPECT_EQ(tester_.findOfType<RollingDuration>(), rolling);
  EXPECT_EQ(rollingCells(), 4u) << "the roll goes on";
}

// 59:59 has five characters and 1:00:00 has seven, so old and new do not pair up place by place
// and the text is swapped whole.
TEST_F(CallPillPartsTest, ALengthThatGainsAnHourIsReplacedWithoutRolling) {
  showLength(ago(3599s));
  tester_.pump(1s);
  EXPECT_EQ(rollingCells(), 0u);
  EXPECT_TRUE(tester_.hasText("1:00:00"));
}

// A fixed length wins over the start: 65 s is shown although the start was 10 s ago. A timer is
// pending when there is a start and no fixed length, and it is dropped once a fixed length
// arrives.
TEST_F(CallPillPartsTest, TheTimerRunsOnlyWhileTheLengthCounts) {
  showLength(ago(10s), 65s);
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasText("01:05"));
  EXPECT_EQ(tester_.scheduler().pendingTimerCount(), 0u) << "a fixed length sets no timer";

  showLength(std::nullopt);
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasText("00:00"));
  EXPECT_EQ(tester_.scheduler().pendingTimerCount(), 0u) << "nor does a length without a start";

  showLength(ago(10s));
  tester_.pumpAndSettle();
  EXPECT_EQ(tester_.scheduler().pendingTimerCount(), 1u);
  showLength(ago(10s), 12s);  // the same view given a fixed length stops counting
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasText("00:12"));
  EXPECT_EQ(tester_.scheduler().pendingTimerCount(), 0u);
}

// After 3 s the call is 0.5 s old and still reads 00:00; after 4 s it is 1.5 s old and reads
// 00:01. Settling first lets the roll end, so the text is whole again.
TEST_F(CallPillPartsTest, AStartInTheFutureReadsZeroUntilItComes) {
  showLength(tester_.scheduler().now() + 2500ms);
  EXPECT_TRUE(tester_.hasText("00:00"));
  tester_.pump(3s);
  EXPECT_TRUE(tester_.hasText("00:00"));
  tester_.pump(1s);
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasText("00:01"));
}

// 671 s is 11:11. Ones are narrower than zeros in many fonts, so equal widths mean that the digits
// take equal room and the length does not jitter as it counts.
TEST_F(CallPillPartsTest, TheLengthKeepsItsWidthWhileItsDigitsChange) {
  showLength(std::nullopt, 0s);
  const double zeros = textWidth();
  showLength(std::nullopt, 671s);
  ASSERT_TRUE(tester_.hasText("11:11"));
  EXPECT_DOUBLE_EQ(textWidth(), zeros);
}

TEST_F(CallPillPartsTest, ReducedMotionStillsTheDotAndTheDigits) {
  tk::MotionSettings::setReduceMotion(true);
  tester_.pumpView(tk::make<tk::Center>(tk::make<LiveDot>(10.0)), {40, 40});
  tester_.pump(16ms);
  EXPECT_FALSE(tester_.hasScheduledFrame()) << "a still dot asks for no frames";
  // The window is 40 by 40, so (20, 20) is the middle of the dot, where a still dot shows its
  // plain colour.
  const QColor centre = tk::ViewTester::colorAt(tester_.paint(2.0), {20, 20});
  EXPECT_EQ(centre, tk::argb(LiveDot::kColor));

  showLength(ago(599s));
  tester_.pump(1s);
  EXPECT_EQ(rollingCells(), 0u);
  EXPECT_TRUE(tester_.hasText("10:00"));
}

TEST_F(CallPillPartsTest, TheDotPulsesWithMotion) {
  tester_.pumpView(tk::make<tk::Center>(tk::make<LiveDot>(10.0)), {40, 40});
  tester_.pump(16ms);
  EXPECT_TRUE(tester_.hasScheduledFrame());
  const QColor start = tk::ViewTester::colorAt(tester_.paint(2.0), {20, 20});
  tester_.pump(1200ms);
  const QColor later = tk::ViewTester::colorAt(tester_.paint(2.0), {20, 20});
  EXPECT_GT(later.green(), start.green()) << "it brightens as it swings in";
}

class OpenCapsuleTest : public ::testing::Test {
 protected:
  OpenCapsuleTest() {
    tk::MotionSettings::setReduceMotion(false);
    tester_.pumpView(tk::make<tk::Center>(tk::make<OpenCapsule>("Open Zoom", [this] { ++taps_; })), {120, 60});
  }
  ~OpenCapsuleTest() override { tk::MotionSettings::reset(); }

  // The capsule's box as it is painted, through its press scale.
  QRectF box() const { return tester_.rectOf(tester_.findOfType<tk::SizedBox>()); }
  QColor fillAt(QPointF p) const { return tk::ViewTester::colorAt(tester_.paint(2.0), p); }

  tk::ViewTester tester_;
  int taps_{0};
};

TEST_F(OpenCapsuleTest, PressingAndDraggingOffRestoresItWithoutATap) {
  const QPointF centre(60, 30);
  // The 64.4 wide box spans 27.8 to 92.2 in the 120 wide window. Pressed to 96 % it starts near
  // 29.1, so x = 32 stays on the fill in both states.
  const QPointF fillPoint(60 - 28, 30);  // inside the box, left of the text
  EXPECT_NEAR(box().width(), 64.4, 1e-6);
  EXPECT_EQ(fillAt(fillPoint), QColor::fromRgba(0xFF242428));

  tester_.press(centre);
  tester_.pump(200ms);
  EXPECT_EQ(fillAt(fillPoint), QColor::fromRgba(0xFF1E1E22));
  EXPECT_NEAR(box().width(), 64.4 * 0.96, 0.01);

  tester_.moveTo({118, 58});  // beyond the tap slop
  tester_.pump(400ms);
  tester_.release();
  tester_.pump(400ms);
  EXPECT_EQ(taps_, 0);
  EXPECT_NEAR(box().width(), 64.4, 1e-6);
  EXPECT_EQ(fillAt(fillPoint), QColor::fromRgba(0xFF242428)) << "neither pressed nor hovered";

  tester_.tap(centre);
  tester_.pump(200ms);
  EXPECT_EQ(taps_, 1);
}

TEST_F(OpenCapsuleTest, HoverLightensItAndShowsTheClickingHand) {
  tester_.hover({60, 30});
  tester_.pump(200ms);
  EXPECT_EQ(fillAt({32, 30}), QColor::fromRgba(0xFF323238));
  EXPECT_EQ(tester_.cursor(), Qt::PointingHandCursor);
}

// Assistive technology gets the full "Open Zoom" while the eye gets "Open"; a tap through
// semantics reaches the same callback as a pointer.
TEST_F(OpenCapsuleTest, ItIsOneButtonNamingTheAppWhileShowingOnlyOpen) {
  EXPECT_EQ(tester_.semanticsLabels(), std::vector<QString>{"Open Zoom"});
  ASSERT_TRUE(tester_.findSemantics("Open Zoom"));
  EXPECT_TRUE(tester_.findSemantics("Open Zoom")->isButton);
  EXPECT_TRUE(tester_.hasText("Open"));
  EXPECT_FALSE(tester_.hasText("Open Zoom"));
  EXPECT_TRUE(tester_.tapSemantics("Open Zoom"));
  EXPECT_EQ(taps_, 1);
}

// The setting changes with the capsule already mounted. The box keeps its 64.4 width, and the
// pressed red of 0x1E, which is 30, comes to about 25 at 84 %.
TEST_F(OpenCapsuleTest, ReducedMotionDimsInsteadOfScaling) {
  tk::MotionSettings::setReduceMotion(true);
  tester_.pump(16ms);
  tester_.press({60, 30});
  tester_.pump(200ms);
  EXPECT_NEAR(box().width(), 64.4, 1e-6);
  const QColor dimmed = fillAt({32, 30});
  EXPECT_LT(dimmed.red(), 0x1E) << "the pressed fill at 84 % over a clear window";
  tester_.release();
  tester_.pump(200ms);
  EXPECT_EQ(taps_, 1);
}

}  // namespace
}  // namespace ui

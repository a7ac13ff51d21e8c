/*
 * Runs an AnimationController through forward, reverse, repeat, animateTo, setValue and dispose,
 * and checks its value, status, run futures and demand for frames. Tests move time with advanceMs,
 * and a value read afterwards is that of the last frame, not of the exact instant. Checks in
 * mid-run therefore use ranges, while checks at the end wait a little longer than the run and
 * compare exactly. Status changes are gathered in the fixture's list, so their order can be
 * compared too.
 */
#include "toolkit/motion/animation_controller.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "toolkit/frame_clock_fixture.h"

namespace tk {
namespace {

using S = AnimationStatus;

class AnimationControllerTest : public FrameClockTest {
 protected:
  // Records only from the moment it is attached: a test that first positions its controller does
  // so before this call, to keep that change out of the list.
  void recordStatuses(AnimationController& c) {
    c.addStatusListener([this](S s) { statuses_.push_back(s); });
  }
  std::vector<S> statuses_;
};

TEST_F(AnimationControllerTest, StartsDismissedAtTheLowerBound) {
  AnimationController c(milliseconds(100));
  EXPECT_EQ(c.value(), 0.0);
  EXPECT_EQ(c.status(), S::dismissed);
  // A controller created at its upper bound counts as completed from the start, without any run or
  // frame.
  AnimationController atEnd(
      {.duration = milliseconds(100), .reverseDuration = {}, .value = 1.0, .lowerBound = 0.0, .upperBound = 1.0});
  EXPECT_EQ(atEnd.status(), S::completed);
  EXPECT_FALSE(frameRequested());
}

TEST_F(AnimationControllerTest, ForwardRunsToTheUpperBoundOverItsDuration) {
  AnimationController c(milliseconds(100));
  recordStatuses(c);
  c.forward();
  EXPECT_EQ(c.status(), S::forward);
  EXPECT_TRUE(frameRequested());
  advanceMs(50);
  // Linear motion would be at 0.5 after 50 of 100 ms. The last frame may lie earlier but not
  // later, hence the inclusive upper limit.
  EXPECT_GT(c.value(), 0.25);
  EXPECT_LE(c.value(), 0.5);
  EXPECT_EQ(c.status(), S::forward);
  advanceMs(70);
  EXPECT_EQ(c.value(), 1.0);
  EXPECT_EQ(c.status(), S::completed);
  EXPECT_EQ(statuses_, (std::vector<S>{S::forward, S::completed}));
}

TEST_F(AnimationControllerTest, ReverseUsesTheReverseDuration) {
  // The two durations are far apart on purpose: 120 ms is only about a third of 340 ms, so
  // reaching 0 by then proves that the 100 ms were used.
  AnimationController c(milliseconds(340), milliseconds(100));
  c.setValue(1.0);
  recordStatuses(c);
  c.reverse();
  EXPECT_EQ(c.status(), S::reverse);
  advanceMs(120);
  EXPECT_EQ(c.value(), 0.0);
  EXPECT_EQ(statuses_, (std::vector<S>{S::reverse, S::dismissed}));
}

TEST_F(AnimationControllerTest, ARunFromPartWayTakesItsShareOfTheDuration) {
  AnimationController c(milliseconds(200));
  c.forward(0.5);
  advanceMs(80);
  EXPECT_EQ(c.status(), S::forward);
  advanceMs(40);  // 100 ms of 200 cover the remaining half
  EXPECT_EQ(c.status(), S::completed);
}

TEST_F(AnimationControllerTest, TurningRoundMidRunKeepsTheValue) {
  AnimationController c(milliseconds(100));
  c.forward();
  advanceMs(50);
  const double reached = c.value();
  c.reverse();
  EXPECT_EQ(c.value(), reached);
  EXPECT_EQ(c.status(), S::reverse);
  // At most half the range was covered, so the way back takes at most 50 of the 100 ms.
  advanceMs(60);
  EXPECT_EQ(c.value(), 0.0);
  EXPECT_EQ(c.status(), S::dismissed);
}

TEST_F(AnimationControllerTest, AnimateToFollowsItsCurveAndEndsCompleted) {
  AnimationController c(milliseconds(1000));
  c.animateTo(0.5, milliseconds(100), Curves::easeIn);
  advanceMs(40);
  EXPECT_LT(c.value(), 0.5 * 0.4);  // ease-in lags behind linear
  advanceMs(80);
  EXPECT_EQ(c.value(), 0.5);
  // The run ends completed although 0.5 is not the upper bound: arriving at the target is what
  // counts.
  EXPECT_EQ(c.status(), S::completed);
  EXPECT_FALSE(frameRequested());
}

TEST_F(AnimationControllerTest, AZeroLengthRunArrivesAtOnce) {
  AnimationController c(Duration(0));
  recordStatuses(c);
  const auto done = c.forward();
  EXPECT_EQ(c.value(), 1.0);
  EXPECT_EQ(c.status(), S::completed);
  EXPECT_TRUE(done.isComplete());
  EXPECT_FALSE(frameRequested());
  // A run without length skips the forward status, so listeners hear of the arrival alone.
  EXPECT_EQ(statuses_, (std::vector<S>{S::completed}));
}

TEST_F(AnimationControllerTest, RepeatWithReverseSwingsUntilStopped) {
  AnimationController c(milliseconds(100));
  recordStatuses(c);
  c.repeat(true);
  // At 90 ms the first lap is near 0.9. At 150 ms the second is about halfway back, near 0.5, so
  // 0.7 separates the two.
  advanceMs(90);
  EXPECT_GT(c.value(), 0.7);
  EXPECT_EQ(c.status(), S::forward);
  advanceMs(60);  // into the second lap, running back
  EXPECT_EQ(c.status(), S::reverse);
  EXPECT_LT(c.value(), 0.7);
  advanceMs(1000);
  EXPECT_TRUE(c.isRunning());
  c.stop();
  EXPECT_FALSE(c.isRunning());
  advanceMs(20);  // a frame already requested may still come, empty
  const auto framesAtStop = frames();
  advanceMs(500);
  EXPECT_EQ(frames(), framesAtStop);
  EXPECT_FALSE(frameRequested());
}

TEST_F(AnimationControllerTest, NoFrameIsProducedOnceTheRunEnds) {
  AnimationController c(milliseconds(50));
  c.forward();
  advanceMs(100);
  const auto framesAfterRun = frames();
  EXPECT_GT(framesAfterRun, 0u);
  advanceMs(1000);
  EXPECT_EQ(frames(), framesAfterRun);
  // An idle controller must leave no timer behind either, or it would go on waking the program.
  EXPECT_EQ(clock_.pendingTimerCount(), 0u);
}

TEST_F(AnimationControllerTest, SetValueClampsAndStopsTheRun) {
  AnimationController c(milliseconds(100));
  c.forward();
  c.setValue(2.0);
  EXPECT_EQ(c.value(), 1.0);
  EXPECT_EQ(c.status(), S::completed);
  EXPECT_FALSE(c.isRunning());
  // NaN has no place in the range and is ignored, so the value stays at 1.0.
  c.setValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(c.value(), 1.0);
  c.setValue(-1.0);
  EXPECT_EQ(c.status(), S::dismissed);
}

TEST_F(AnimationControllerTest, RunFuturesReportArrivalOrCancellation) {
  AnimationController c(milliseconds(100));
  const auto cancelled = c.forward();
  advanceMs(30);
  // Starting a new run ends the one in progress: its future completes at once, but with a failure.
  const auto arrived = c.reverse();
  EXPECT_TRUE(cancelled.isComplete());
  EXPECT_FALSE(cancelled.peek()->ok());
  advanceMs(100);
  ASSERT_TRUE(arrived.isComplete());
  EXPECT_TRUE(arrived.peek()->ok());
}

TEST_F(AnimationControllerTest, ListenersMayRemoveThemselvesAndOthersWhileCalled) {
  AnimationController c(milliseconds(100));
  int first = 0;
  int second = 0;
  // Both ids are declared before the lambdas, which capture them by reference and read them only
  // when setValue notifies, after both are assigned.
  ListenerId secondId = 0;
  ListenerId firstId = 0;
  firstId = c.addListener([&] {
    ++first;
    c.removeListener(firstId);
    c.removeListener(secondId);
  });
  secondId = c.addListener([&] { ++second; });
  c.setValue(0.5);
  c.setValue(0.6);
  EXPECT_EQ(first, 1);
  // Removal takes effect within the notification under way: the second listener is gone before its
  // turn comes.
  EXPECT_EQ(second, 0);
}

TEST_F(AnimationControllerTest, AStatusListenerMayStartTheNextRun) {
  AnimationController c(milliseconds(50));
  int completions = 0;
  c.addStatusListener([&](S s) {
    // Only the first completion turns the run round. The new run starts inside the status callback
    // of the one that just ended.
    if (s == S::completed && ++completions == 1) c.reverse();
  });
  c.forward();
  advanceMs(60);
  EXPECT_EQ(c.status(), S::reverse);
  advanceMs(60);
  EXPECT_EQ(c.status(), S::dismissed);
  EXPECT_EQ(completions, 1);
}

TEST_F(AnimationControllerTest, DisposeStopsAndSilences) {
  AnimationController c(milliseconds(100));
  int calls = 0;
  c.addListener([&] { ++calls; });
  c.forward();
  advanceMs(20);
  const int before = calls;
  c.dispose();
  advanceMs(200);
  // A run asked for after dispose must neither call listeners nor request a frame.
  c.forward();
  EXPECT_EQ(calls, before);
  EXPECT_FALSE(frameRequested());
}

TEST_F(AnimationControllerTest, ControllerDestroyedByItsOwnListenerEndsQuietly) {
  auto c = AnimationController::create(milliseconds(100));
  // The listener captures the pointer by reference, so it keeps nothing alive itself. Clearing it
  // releases the controller in the middle of its own notification, which must then touch no member
  // again.
  c->addListener([&] { c = nullptr; });
  c->forward();
  advanceMs(50);
  EXPECT_EQ(c, nullptr);
  advanceMs(100);
  EXPECT_FALSE(frameRequested());
}

}  // namespace
}  // namespace tk

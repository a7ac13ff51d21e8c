/*
 * Starts, mutes, stops and destroys tickers under a controlled clock, and checks both the ticks
 * received and whether frames are still being requested. An active, unmuted ticker keeps frames
 * coming; once it is stopped, muted or destroyed, the requests have to cease. The last test checks
 * that the shared frame scheduler recovers when the clock it was using goes away.
 */
#include "toolkit/scheduling/ticker.h"

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/frame_clock_fixture.h"

namespace tk {
namespace {

class TickerTest : public FrameClockTest {
 protected:
  std::vector<Duration> ticks_;
  // Declared after ticks_, so the vector its callback writes to is built first and destroyed last.
  Ticker ticker_{[this](Duration elapsed) { ticks_.push_back(elapsed); }};
};

TEST_F(TickerTest, RequestsNoFrameUntilStarted) {
  advanceMs(100);
  EXPECT_FALSE(frameRequested());
  EXPECT_EQ(frames(), 0u);
  EXPECT_TRUE(ticks_.empty());
}

TEST_F(TickerTest, TicksOncePerFrameWithTimeSinceStart) {
  // Time before the start must not count: the last tick is at most 100 ms, not 107.
  advanceMs(7);
  ticker_.start();
  advanceMs(100);
  ASSERT_GE(ticks_.size(), 5u);
  for (std::size_t i = 1; i < ticks_.size(); ++i) EXPECT_GT(ticks_[i], ticks_[i - 1]);
  EXPECT_LE(ticks_.back(), milliseconds(100));
  EXPECT_GT(ticks_.back(), milliseconds(100) - FrameScheduler::kFrameInterval);
}

TEST_F(TickerTest, StoppingEndsTheFrames) {
  ticker_.start();
  advanceMs(50);
  ticker_.stop();
  const auto count = ticks_.size();
  advanceMs(20);  // a frame already requested may still come, empty
  const auto framesAfterStop = frames();
  advanceMs(200);
  EXPECT_EQ(ticks_.size(), count);
  EXPECT_EQ(frames(), framesAfterStop);
  EXPECT_FALSE(frameRequested());
  EXPECT_FALSE(ticker_.isActive());
}

TEST_F(TickerTest, AMutedTickerKeepsItsTimeButRequestsNoFrames) {
  ticker_.start();
  advanceMs(20);
  ticker_.setMuted(true);
  const auto count = ticks_.size();
  advanceMs(100);
  EXPECT_EQ(ticks_.size(), count);
  EXPECT_FALSE(frameRequested());
  EXPECT_TRUE(ticker_.isActive());
  ticker_.setMuted(false);
  advanceMs(20);
  ASSERT_GT(ticks_.size(), count);
  // 20 + 100 + 20 ms have passed since the start. A value above 120 is possible only if the muted
  // 100 ms were counted.
  EXPECT_GT(ticks_.back(), milliseconds(120));
}

TEST_F(TickerTest, StopFromInsideTheCallbackEndsTheRun) {
  Ticker* self = nullptr;
  int calls = 0;
  Ticker ticker([&](Duration) {
    ++calls;
    self->stop(false);
  });
  // Set before start(), so the callback finds a valid pointer when its first tick arrives.
  self = &ticker;
  const auto run = ticker.start();
  advanceMs(100);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(run.isComplete());
  EXPECT_TRUE(run.peek()->ok());
}

TEST_F(TickerTest, DestroyingAnActiveTickerCancelsItsTicks) {
  int calls = 0;
  {
    Ticker ticker([&](Duration) { ++calls; });
    ticker.start();
  }
  advanceMs(50);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(frameRequested());
}

TEST(FrameSchedulerTest, AFrameLeftOnAGoneSchedulerNeitherCrashesNorBlocksTheNext) {
  FrameScheduler& frames = FrameScheduler::instance();
  frames.reset();
  {
    // A test that ends with a frame still pending and its clock destroyed.
    ManualScheduler gone;
    ScopedScheduler scope(gone);
    frames.scheduleFrame();
  }
  ManualScheduler clock;
  ScopedScheduler scope(clock);
  const auto before = frames.frameCount();
  // The request left behind on the destroyed clock must not pass for this one, or no frame would
  // be scheduled on the new clock and the count would not rise.
  frames.scheduleFrame();
  clock.advance(milliseconds(20));
  EXPECT_EQ(frames.frameCount(), before + 1);
  frames.scheduleFrame();
  frames.reset();  // the pending frame is dropped, not run
  clock.advance(milliseconds(20));
  // The reset also sets the frame count back to zero, so this compares with 0 and not with the
  // earlier count.
  EXPECT_EQ(frames.frameCount(), 0u);
}

}  // namespace
}  // namespace tk

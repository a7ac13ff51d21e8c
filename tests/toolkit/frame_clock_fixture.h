#pragma once

#include <gtest/gtest.h>

#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"

namespace tk {

// Runs a test on the manual clock with a fresh frame scheduler, so frames
// come only from what the test starts and `advance` plays them.
class FrameClockTest : public ::testing::Test {
 protected:
  FrameClockTest() { FrameScheduler::instance().reset(); }
  ~FrameClockTest() override { FrameScheduler::instance().reset(); }

  void advance(Duration d) { clock_.advance(d); }
  void advanceMs(std::int64_t ms) { clock_.advance(milliseconds(ms)); }
  bool frameRequested() const { return FrameScheduler::instance().hasScheduledFrame(); }
  std::uint64_t frames() const { return FrameScheduler::instance().frameCount(); }

  ManualScheduler clock_;
  ScopedScheduler scope_{clock_};
};

}  // namespace tk

/*
 * Checks that NowPlayingVisibilityGate calls back once after 60 s of pause, however often the
 * pause is repeated, and that playing or a reset ends the expired state.
 */
#include <gtest/gtest.h>

#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/now_playing/now_playing_visibility_gate.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

TEST(NowPlayingVisibilityGateTest, OneTimerForRepeatedPausesAndExpiredUntilPlayingOrReset) {
  tk::ManualScheduler scheduler;
  int expiries = 0;
  NowPlayingVisibilityGate gate(60s, [&expiries] { ++expiries; }, scheduler);
  gate.update(false);
  scheduler.advance(30s);
  gate.update(false);  // does not restart the count
  scheduler.advance(30s);
  EXPECT_EQ(expiries, 1);
  EXPECT_TRUE(gate.expired());
  gate.update(false);  // the fired timer stays held
  scheduler.advance(120s);
  EXPECT_EQ(expiries, 1);
  EXPECT_TRUE(gate.expired());

  gate.update(true);
  EXPECT_FALSE(gate.expired());
  gate.update(false);
  // Playing cleared the old count, so this pause needs its own full 60 s.
  scheduler.advance(60s);
  EXPECT_EQ(expiries, 2);
  gate.reset();
  EXPECT_FALSE(gate.expired());

  gate.update(false);
  // Disposed while a pause is being counted: twice the limit passes and the callback stays silent.
  gate.dispose();
  scheduler.advance(120s);
  EXPECT_EQ(expiries, 2);
}

}  // namespace
}  // namespace ui

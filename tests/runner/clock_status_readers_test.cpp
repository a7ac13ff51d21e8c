#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "channels/battery_keys.h"
#include "clock_channel_fixture.h"
#include "macos/Runner/BatteryStreamHandler.h"
#include "status_stream_fixture.h"
#include "ui/providers/clock_awareness_provider.h"
#include "ui/providers/status_providers.h"
#include "ui/ui_messenger.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using Clock = platform::SimulatedClockApp;

// The host's Clock source on the simulated Clock app and the UI layer's reader
// on one bus: what the host encodes arrives as records.
class ClockReaderEndToEndTest : public testing_support::ClockChannelFixture {
 protected:
  ClockReaderEndToEndTest() { ui::setUiMessenger(&bus.ui()); }
  ~ClockReaderEndToEndTest() override {
    records_.cancel();
    ui::setUiMessenger(nullptr);
  }

  tk::Subscription records_;
  std::vector<ui::ClockAwarenessSnapshot> seen_;
};

TEST_F(ClockReaderEndToEndTest, ARingingTimerArrivesAsARecord) {
  clock.setTimers({{"tea", "Tea", 180, nowSeconds() + 1.5, 0}});
  records_ = ui::ClockAwarenessProvider::updates().listen(
      [this](const ui::ClockAwarenessSnapshot& snapshot) { seen_.push_back(snapshot); });
  // The listen's own snapshot and one from each ringing watcher's look-back.
  ASSERT_TRUE(scheduler.runUntil([&] { return seen_.size() >= 3; }, 5s));
  ASSERT_EQ(seen_.front().timers.size(), 1u);
  EXPECT_EQ(seen_.front().timers[0].title, "Tea");
  EXPECT_EQ(seen_.front().timers[0].duration, 180s);

  // The timer fires: it leaves the store and its tone plays, which the
  // watcher reports only for lines logged after it started.
  clock.setTimers({});
  const auto ringing = [&] { return !seen_.empty() && seen_.back().isRinging; };
  for (int i = 0; i < 100 && !ringing(); ++i) {
    clock.logTone(Clock::Tone::timer, true);
    scheduler.runUntil(ringing, 100ms);
  }
  ASSERT_TRUE(ringing());
  const ui::ClockAwarenessSnapshot& last = seen_.back();
  ASSERT_NE(last.soonest(), nullptr);
  EXPECT_EQ(last.soonest()->title, "Tea");
  EXPECT_EQ(last.soonest()->receivedAt, scheduler.now());
}

// The host's battery source on simulated power sources and the UI layer's
// reader on one bus.
class BatteryReaderEndToEndTest : public testing_support::StatusStreamTest {
 protected:
  BatteryReaderEndToEndTest() {
    serve(ui::battery::kUpdatesChannel, handler_);
    ui::setUiMessenger(&bus.ui());
  }
  ~BatteryReaderEndToEndTest() override { ui::setUiMessenger(nullptr); }

  platform::SimulatedPowerSources sources_;
  BatteryStreamHandler handler_{sources_};
};

TEST_F(BatteryReaderEndToEndTest, ABatteryChangeArrivesAsARecordAndNoSourceAsNothing) {
  std::vector<ui::BatterySnapshot> seen;
  tk::Subscription records =
      ui::BatteryProvider::updates().listen([&](const ui::BatterySnapshot& b) { seen.push_back(b); });
  scheduler.runPending();
  EXPECT_TRUE(seen.empty()) << "a machine without a power source sends only its error";

  sources_.setDescription(platform::SimulatedPowerSources::battery(64, false, false));
  scheduler.runPending();
  sources_.setDescription(platform::SimulatedPowerSources::battery(65, true, true));
  scheduler.runPending();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].percentageRounded(), 64);
  EXPECT_EQ(ui::batteryStateWord(seen[0]), "On battery");
  EXPECT_EQ(seen[1].percentageRounded(), 65);
  EXPECT_TRUE(seen[1].isCharging);
  EXPECT_EQ(ui::batteryColor(seen[1]), 0xFF30D158u);
}

}  // namespace
}  // namespace runner

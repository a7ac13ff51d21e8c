/*
 * Feeds simulated clock and battery data into the host's sources and checks the records that the
 * UI layer's providers hand out. Those providers talk over the messenger given to setUiMessenger,
 * so each fixture sets it in its constructor and clears it in its destructor. A test changes the
 * simulated source, moves the scheduler on and then looks at the snapshots collected so far. One
 * clock test listens through the provider; the other takes the raw events and decodes them itself
 * with fromEvent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "channels/battery_keys.h"
#include "runner/clock_channel_fixture.h"
#include "macos/Runner/status/BatteryStreamHandler.h"
#include "runner/status_stream_fixture.h"
#include "ui/providers/clock/clock_awareness_provider.h"
#include "ui/providers/status/status_providers.h"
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
    // Cancelled while the messenger is still set and seen_ still exists. Members are destroyed in
    // reverse order, so without this seen_ would go before records_, and the callback writes to
    // seen_.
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
  // A tone logged before the watcher has started is not reported, so it is logged again each
  // round. A hundred rounds of at most 100 ms bound the wait at about 10 s.
  for (int i = 0; i < 100 && !ringing(); ++i) {
    clock.logTone(Clock::Tone::timer, true);
    scheduler.runUntil(ringing, 100ms);
  }
  ASSERT_TRUE(ringing());
  const ui::ClockAwarenessSnapshot& last = seen_.back();
  // The store was emptied before the tone, so Tea can only come from what was read while the timer
  // was still listed.
  ASSERT_NE(last.soonest(), nullptr);
  EXPECT_EQ(last.soonest()->title, "Tea");
  EXPECT_EQ(last.soonest()->receivedAt, scheduler.now());
}

// Whether every real in `value`, at any depth, is finite.
bool allFinite(const tk::Value& value) {
  if (const auto d = value.toDouble(); d && value.isDouble()) return std::isfinite(*d);
  // An empty list or map counts as finite, since all_of is true when there is nothing to check.
  // Map keys are not looked at.
  if (const auto* list = value.toList()) return std::all_of(list->begin(), list->end(), allFinite);
  if (const auto* map = value.toMap()) {
    return std::all_of(map->begin(), map->end(), [](const auto& entry) { return allFinite(entry.second); });
  }
  return true;
}

TEST_F(ClockReaderEndToEndTest, AnOutlandishRecordHidesOnlyItself) {
  useMissingTool();
  listen();
  struct Case {
    const char* name;
    std::vector<Clock::Timer> extraTimers;
    std::optional<Clock::Stopwatch> stopwatch;
  };
  const double now = nowSeconds();
  // Each number here is a finite double on its own. Two of 1.7e308 add up to 3.4e308, past the
  // largest double of about 1.8e308, and even 1e20 is beyond a 64-bit integer's 9.2e18.
  const Case cases[] = {
      {"a stopwatch offset of 1e20 s", {}, Clock::Stopwatch{"sw", now - 10, 1e20, 0, {}}},
      {"an offset and laps past the largest double", {}, Clock::Stopwatch{"sw", now - 10, 1.7e308, 1.7e308, {}}},
      {"a lap of 1e300 s", {}, Clock::Stopwatch{"sw", now - 10, 0, 0, {12.5, 1e300}}},
      {"a timer of 1e300 s", {{"long", "Long", 1e300, now + 60, 0}}, std::nullopt},
      {"a timer firing 1e300 s away", {{"far", "Far", 60, now + 1e300, 0}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Clock::Timer> timers = c.extraTimers;
    // The ordinary timer goes in after the odd ones, and must survive them. The time is read again
    // because every round moves it on by a second.
    timers.push_back({"tea", "Tea", 180, nowSeconds() + 90, 0});
    clock.setTimers(timers);
    clock.setStopwatch(c.stopwatch);
    // Emptied before time moves, so the snapshot read below belongs to this case and not to the
    // one before.
    snapshots.clear();
    scheduler.advance(1s);
    ASSERT_FALSE(snapshots.empty());
    EXPECT_TRUE(allFinite(snapshots.back()));
    const auto read = ui::ClockAwarenessSnapshot::fromEvent(snapshots.back(), scheduler.now());
    ASSERT_TRUE(read.has_value()) << "the UI layer refused the snapshot";
    ASSERT_EQ(read->timers.size(), 1u);
    EXPECT_EQ(read->timers[0].title, "Tea");
    EXPECT_FALSE(read->stopwatch.has_value());
  }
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

  // Declared before the handler that is built on it, so it also outlives the handler.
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
  // Runs before the next change is made, so 64 and 65 percent are delivered separately.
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

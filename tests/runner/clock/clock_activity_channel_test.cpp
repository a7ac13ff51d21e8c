/*
 * Checks the stream of clock snapshots that the interface receives, from the simulated clock's
 * store and log to the decoded channel values. A snapshot joins two sources: timers, stopwatch and
 * alarms come from the store, and the two ringing flags come from watchers of the system log.
 * Snapshots are sent on listening, once a second, and when a watcher reports, so the tests follow
 * both their number and their content. Several tests first wait for three snapshots, so that late
 * reports from starting up are not taken for the effect of a later step. The last test reaches the
 * same channels through a complete host.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "runner/clock_channel_fixture.h"
#include "runner/simulated_host.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
namespace keys = ui::clock;
using Clock = platform::SimulatedClockApp;

// Builds a complete snapshot with its five keys, so that comparing with it also catches a missing
// or an extra key. The defaults describe an idle clock: empty lists and a null stopwatch.
tk::Value snapshot(bool ringing, bool alarmRinging, tk::ValueList timers = {}, tk::Value stopwatch = {},
                   tk::ValueList alarms = {}) {
  return tk::ValueMap{{tk::Value(keys::kIsRinging), tk::Value(ringing)},
                      {tk::Value(keys::kIsScheduledAlarmRinging), tk::Value(alarmRinging)},
                      {tk::Value(keys::kTimers), tk::Value(std::move(timers))},
                      {tk::Value(keys::kStopwatch), std::move(stopwatch)},
                      {tk::Value(keys::kAlarms), tk::Value(std::move(alarms))}};
}

const tk::Value& field(const tk::Value& map, std::string_view key) {
  // Static, because the function returns a reference that must outlive the call. An absent key
  // therefore looks the same as a null value.
  static const tk::Value kMissing;
  const tk::Value* value = map.find(key);
  return value ? *value : kMissing;
}

// The ids of a snapshot's "timers".
std::vector<std::string> timerIds(const tk::Value& snapshot) {
  std::vector<std::string> ids;
  // A "timers" entry that is absent or not a list gives no ids, just like an empty list.
  if (const auto* timers = field(snapshot, keys::kTimers).toList())
    for (const tk::Value& timer : *timers) ids.push_back(*field(timer, keys::kId).toString());
  return ids;
}

class ClockActivityChannelTest : public testing_support::ClockChannelFixture {
 protected:
  // A tone line, logged until the live log has reported it (it shows only
  // what comes after it started); earlier lines may still be on their way.
  bool toneUntilReported(Clock::Tone tone, bool playing) {
    // Snapshots already received do not count. One of them may carry the wanted flag from before
    // the tone was logged.
    const std::size_t before = snapshots.size();
    // The timer tone and the alarm tone are reported under different keys, so the wait looks at
    // the flag of the tone it logs.
    const auto key = tone == Clock::Tone::timer ? keys::kIsRinging : keys::kIsScheduledAlarmRinging;
    const auto reported = [&] {
      return snapshots.size() > before && field(snapshots.back(), key) == tk::Value(playing);
    };
    // The line is logged again until it shows up, as a line from before the log stream started
    // would be missed. With 100 tries of up to 100 ms, the wait ends after about 10 s.
    for (int i = 0; i < 100; ++i) {
      clock.logTone(tone, playing);
      if (scheduler.runUntil(reported, 100ms)) {
        // Let the repeats arrive before the test looks on.
        scheduler.runUntil([] { return false; }, 150ms);
        return true;
      }
    }
    return false;
  }
};

TEST_F(ClockActivityChannelTest, EmptySnapshotAtListenEverySecondAndPerWatcherReport) {
  useMissingTool();
  listen();
  // Each watcher reports false (its tool cannot start), then the listen's own.
  const tk::Value empty = snapshot(false, false, {}, tk::Value(), {});
  // Three snapshots: one for each of the two watchers and one for the listen itself.
  EXPECT_EQ(snapshots, std::vector<tk::Value>(3, empty));
  scheduler.advance(1s);
  EXPECT_EQ(snapshots.size(), 4u);
  // At 2 s both watchers retry and report false again: unchanged, still sent.
  scheduler.advance(1s);
  // The seven are the first three, one tick at 1 s, and at 2 s a tick plus the two watchers'
  // reports.
  EXPECT_EQ(snapshots, std::vector<tk::Value>(7, empty));

  cancel();
  // Cancelling must remove the tick as well as the watchers' retry timers. A timer left behind
  // would raise the count during the next 10 s.
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  scheduler.advance(10s);
  EXPECT_EQ(snapshots.size(), 7u);
}

TEST_F(ClockActivityChannelTest, FullSnapshotHasTheKeysAndKinds) {
  useMissingTool();
  const double now = nowSeconds();
  // The store holds end times, not remaining seconds, so these are set relative to now. Halves and
  // quarters have exact binary forms, which lets the snapshot be compared for equality.
  clock.setTimers({{"tea", "Tea", 300, now + 42.5, 0}, {"eggs", "", 360, now + 12.25, 0}});
  // The running part began 10 s ago. With the 5 s before it and the 20 s of the two laps (12.5 +
  // 7.5), the elapsed time is 35 s.
  clock.setStopwatch(Clock::Stopwatch{"sw", now - 10, 5, 20, {12.5, 7.5}});
  clock.setAlarms({{"wake", "Wake up", 7, 30, true, 31}, {"late", "", 23, 5, false, 0}});
  listen();
  ASSERT_FALSE(snapshots.empty());
  // Eggs, with 12.25 s left, is expected before tea with 42.5 s, although tea was set first. The
  // alarms keep the order in which they were set.
  const tk::Value expected = snapshot(false, false,
                                      {tk::ValueMap{{tk::Value("id"), tk::Value("eggs")},
                                                    {tk::Value("remainingSeconds"), tk::Value(12.25)},
                                                    {tk::Value("title"), tk::Value("")},
                                                    {tk::Value("durationSeconds"), tk::Value(360.0)}},
                                       tk::ValueMap{{tk::Value("id"), tk::Value("tea")},
                                                    {tk::Value("remainingSeconds"), tk::Value(42.5)},
                                                    {tk::Value("title"), tk::Value("Tea")},
                                                    {tk::Value("durationSeconds"), tk::Value(300.0)}}},
                                      tk::ValueMap{{tk::Value("id"), tk::Value("sw")},
                                                   {tk::Value("elapsedSeconds"), tk::Value(35.0)},
                                                   {tk::Value("laps"), tk::ValueList{tk::Value(12.5), tk::Value(7.5)}}},
                                      {tk::ValueMap{{tk::Value("id"), tk::Value("wake")},
                                                    {tk::Value("title"), tk::Value("Wake up")},
                                                    {tk::Value("hour"), tk::Value(std::int64_t{7})},
                                                    {tk::Value("minute"), tk::Value(std::int64_t{30})},
                                                    {tk::Value("enabled"), tk::Value(true)},
                                                    {tk::Value("repeatSchedule"), tk::Value(std::int64_t{31})}},
                                       tk::ValueMap{{tk::Value("id"), tk::Value("late")},
                                                    {tk::Value("title"), tk::Value("")},
                                                    {tk::Value("hour"), tk::Value(std::int64_t{23})},
                                                    {tk::Value("minute"), tk::Value(std::int64_t{5})},
                                                    {tk::Value("enabled"), tk::Value(false)},
                                                    {tk::Value("repeatSchedule"), tk::Value(std::int64_t{0})}}});
  EXPECT_EQ(snapshots.back(), expected);
  // Through the codec: hours stay integers, seconds reals.
  const tk::Value& alarm = field(snapshots.back(), keys::kAlarms).toList()->front();
  EXPECT_TRUE(field(alarm, keys::kHour).isInt());
  EXPECT_TRUE(field(alarm, keys::kRepeatSchedule).isInt());
  const tk::Value& timer = field(snapshots.back(), keys::kTimers).toList()->front();
  EXPECT_TRUE(field(timer, keys::kRemainingSeconds).isDouble());
  EXPECT_TRUE(field(field(snapshots.back(), keys::kStopwatch), keys::kLaps).toList()->front().isDouble());

  // A second later the timers have a second less, the stopwatch one more.
  scheduler.advance(1s);
  // Eggs is still in front, now with 12.25 - 1 = 11.25 s left.
  const tk::Value& later = field(snapshots.back(), keys::kTimers).toList()->front();
  EXPECT_EQ(field(later, keys::kRemainingSeconds), tk::Value(11.25));
  EXPECT_EQ(field(field(snapshots.back(), keys::kStopwatch), keys::kElapsedSeconds), tk::Value(36.0));
}

// A timer leaves the store when it fires, so the ringing snapshot would have nothing to show. The
// last map read is kept for that moment and is dropped when the ring ends.
TEST_F(ClockActivityChannelTest, RingingTimerKeepsItsLastMapUntilTheRingStops) {
  const double now = nowSeconds();
  clock.setTimers({{"tea", "Tea", 300, now + 1.5, 0}});
  listen();
  ASSERT_TRUE(waitForSnapshots(3));  // the listen's own and both look-backs
  // A copy, not a reference: later snapshots make the vector grow, which may move its elements.
  const tk::Value lastSeen = field(snapshots.back(), keys::kTimers).toList()->front();

  // The timer fires and leaves the store; its tone is reported before the next reading.
  clock.setTimers({});
  // The clock has not been advanced, so no tick has read the empty store yet. The kept map is
  // still there when the ring is reported.
  ASSERT_TRUE(toneUntilReported(Clock::Tone::timer, true));
  EXPECT_EQ(field(snapshots.back(), keys::kIsRinging), tk::Value(true));
  EXPECT_EQ(field(snapshots.back(), keys::kTimers), tk::Value(tk::ValueList{lastSeen}));
  // A tick during the ring reads the empty store as well, but must go on sending the same map,
  // with its remaining seconds unchanged.
  scheduler.advance(1s);
  EXPECT_EQ(field(snapshots.back(), keys::kTimers), tk::Value(tk::ValueList{lastSeen}));

  // The ring stops: the next snapshot has no timer.
  ASSERT_TRUE(toneUntilReported(Clock::Tone::timer, false));
  EXPECT_EQ(snapshots.back(), snapshot(false, false));
  scheduler.advance(1s);
  EXPECT_EQ(snapshots.back(), snapshot(false, false));
}

TEST_F(ClockActivityChannelTest, ReadingBetweenLeavingAndRingingDropsTheKeptMap) {
  const double now = nowSeconds();
  clock.setTimers({{"tea", "Tea", 300, now + 1.5, 0}});
  listen();
  ASSERT_TRUE(waitForSnapshots(3));
  clock.setTimers({});
  // This tick finds the store empty while nothing rings, so the kept map is given up. The ring
  // that follows sets the flag but has no timer to show.
  scheduler.advance(1s);
  EXPECT_TRUE(timerIds(snapshots.back()).empty());
  ASSERT_TRUE(toneUntilReported(Clock::Tone::timer, true));
  EXPECT_EQ(field(snapshots.back(), keys::kIsRinging), tk::Value(true));
  EXPECT_TRUE(timerIds(snapshots.back()).empty());
}

// The kept map fills in only for an empty list. Eggs has fired, but tea is still in the store, so
// just tea is shown, both during the ring and after it.
TEST_F(ClockActivityChannelTest, RingWhileAnotherTimerRunsShowsTheRunningOne) {
  const double now = nowSeconds();
  clock.setTimers({{"eggs", "Eggs", 60, now + 1.5, 0}, {"tea", "Tea", 300, now + 200, 0}});
  listen();
  ASSERT_TRUE(waitForSnapshots(3));
  EXPECT_EQ(timerIds(snapshots.back()), (std::vector<std::string>{"eggs", "tea"}));
  clock.setTimers({{"tea", "Tea", 300, now + 200, 0}});
  ASSERT_TRUE(toneUntilReported(Clock::Tone::timer, true));
  EXPECT_EQ(timerIds(snapshots.back()), std::vector<std::string>{"tea"});
  ASSERT_TRUE(toneUntilReported(Clock::Tone::timer, false));
  EXPECT_EQ(timerIds(snapshots.back()), std::vector<std::string>{"tea"});
}

// Comparing whole snapshots shows that an alarm's tone leaves the timer flag false.
TEST_F(ClockActivityChannelTest, AlarmToneSetsItsOwnFlag) {
  listen();
  ASSERT_TRUE(waitForSnapshots(3));
  ASSERT_TRUE(toneUntilReported(Clock::Tone::alarm, true));
  EXPECT_EQ(snapshots.back(), snapshot(false, true));
  ASSERT_TRUE(toneUntilReported(Clock::Tone::alarm, false));
  EXPECT_EQ(snapshots.back(), snapshot(false, false));
}

TEST_F(ClockActivityChannelTest, ListeningAgainSendsTheOldFlagsUntilTheLookBacksReport) {
  // Logged before listening, so the ring is found by the watcher looking back in the log and not
  // by the live stream.
  clock.logTone(Clock::Tone::timer, true);
  listen();
  ASSERT_TRUE(scheduler.runUntil(
      [&] { return !snapshots.empty() && field(snapshots.back(), keys::kIsRinging) == tk::Value(true); }, 10s));
  cancel();
  EXPECT_FALSE(channel->ringingWatcher().isStarted());
  EXPECT_FALSE(channel->alarmRingingWatcher().isStarted());
  // Later checks start from this number: nothing may be added while cancelled, and the first
  // snapshot after listening again has this index.
  const std::size_t afterCancel = snapshots.size();
  scheduler.advance(5s);
  EXPECT_EQ(snapshots.size(), afterCancel);

  // The ring has stopped meanwhile.
  ASSERT_TRUE(systemLog.feed.clear());
  listen();
  ASSERT_GT(snapshots.size(), afterCancel);
  // The flags outlive the cancel, so the first snapshot still says ringing although the log is now
  // empty. The look-back then corrects it.
  EXPECT_EQ(field(snapshots[afterCancel], keys::kIsRinging), tk::Value(true));
  ASSERT_TRUE(scheduler.runUntil([&] { return field(snapshots.back(), keys::kIsRinging) == tk::Value(false); }, 10s));
  // The tick runs again (once the other look-back has reported too).
  scheduler.runUntil([] { return false; }, 200ms);
  const std::size_t beforeTick = snapshots.size();
  scheduler.advance(1s);
  // Exactly one more shows that listening again left a single tick running; a second one from the
  // first listen would add two.
  EXPECT_EQ(snapshots.size(), beforeTick + 1);
}

TEST_F(ClockActivityChannelTest, UnreadableStoreSendsEmptyListsAndTheFlags) {
  useMissingTool();
  clock.setTimers({{"tea", "Tea", 300, nowSeconds() + 30, 0}});
  // The timer set above stays in the store, so the expected empty list shows that a failed read
  // still sends a snapshot with its usual keys.
  store.setUnreadable(true);
  listen();
  EXPECT_EQ(snapshots.back(), snapshot(false, false));
}

// The panel registers both channels at start-up, on the engine's messenger.
TEST(ClockInHostTest, TheStartedHostServesBothClockChannels) {
  // No fixture here: the clock writes to the host's own preferences, accessibility and log, and
  // the test reaches the channels by name through the host's messenger.
  SimulatedHost host;
  host.start();
  Clock clock(host.preferences, host.accessibility, &host.systemLog.feed, host.scheduler);
  clock.setAlarms({{"wake", "Wake up", 7, 30, true, 0}});
  std::vector<tk::Value> snapshots;
  tk::Subscription subscription = tk::EventChannel(host.uiMessenger(), std::string(keys::kUpdatesChannel))
                                      .receiveBroadcastStream()
                                      .listen([&](const tk::Value& snapshot) { snapshots.push_back(snapshot); });
  host.scheduler.runPending();
  ASSERT_FALSE(snapshots.empty());
  EXPECT_EQ(field(snapshots.front(), keys::kAlarms).toList()->size(), 1u);

  const auto reply = tk::MethodChannel(host.uiMessenger(), std::string(keys::kControlChannel)).invokeMethod("lap");
  host.scheduler.runPending();
  // The reply arrives while the scheduler runs, so it is checked before it is read. Here "lap" is
  // answered with false, and accessibility permission has been asked for once.
  ASSERT_TRUE(reply.peek());
  EXPECT_EQ(reply.peek()->value(), tk::Value(false));
  EXPECT_EQ(host.accessibility.promptCount(), 1);
  // Cancels and runs the pending work while the host is still alive, since the listener writes to
  // the local snapshots.
  subscription.cancel();
  host.scheduler.runPending();
}

}  // namespace
}  // namespace runner

/*
 * Covers three things: decoding a raw clock event into a snapshot, deriving live times from that
 * snapshot, and the two channels that bring events in and carry control calls out. Small builders
 * produce valid maps, and the decoding tests then remove or replace single keys, so a failing row
 * points at one key. Decoding and time tests pass explicit instants, while the channel tests put a
 * fake host on the bus. Calls and events there are queued, so each test drains the scheduler
 * before it looks at results.
 */
#include "ui/providers/clock/clock_awareness_provider.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <functional>
#include <limits>

#include "channels/clock_keys.h"
#include "toolkit/channels/method_channel.h"
#include "ui/channel_host_fixture.h"

namespace ui {
namespace {

using std::chrono::milliseconds;
using tk::Value;
using tk::ValueList;
using tk::ValueMap;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A wall-clock time built from a local date, so the tests hold in any zone.
tk::WallTime localTime(int hour, int minute, int second = 0) {
  QDateTime at(QDate(2026, 3, 14), QTime(hour, minute, second));
  return tk::WallTime(milliseconds(at.toMSecsSinceEpoch()));
}

// The two times are Values rather than doubles so that a case can put text, NaN or infinity where
// a number belongs.
ValueMap timer(const char* id = "t1", Value remaining = 90.0, Value duration = 300.0, const char* title = "Tea") {
  return tk::mapOf({{"id", id}, {"remainingSeconds", remaining}, {"title", title}, {"durationSeconds", duration}});
}

// The laps mix a real and an integer on purpose: 10.0 and 12 must both be read as seconds, giving
// 10 000 ms and 12 000 ms.
ValueMap stopwatch() {
  return tk::mapOf({{"id", "sw"}, {"elapsedSeconds", 42.5}, {"laps", ValueList{Value(10.0), Value(12)}}});
}

// Hour and minute are Values so that a case can pass the real 7.0, which must be refused. The
// repeatSchedule entry has no counterpart in the decoded alarm that the tests compare against.
ValueMap alarm(Value hour = 7, Value minute = 0, const char* id = "a1") {
  return tk::mapOf(
      {{"id", id}, {"title", "Gym"}, {"hour", hour}, {"minute", minute}, {"enabled", true}, {"repeatSchedule", 31}});
}

// Holds just the two keys an event cannot do without; the flaw table below shows that losing
// either one drops the event.
ValueMap minimal() { return tk::mapOf({{"isRinging", false}, {"timers", ValueList{}}}); }

// isRinging stays false here, so a true isScheduledAlarmRinging in the snapshot must have come
// from its own key.
ValueMap full() {
  ValueMap m = minimal();
  m = with(m, "timers", ValueList{Value(timer())});
  m = with(m, "stopwatch", stopwatch());
  m = with(m, "alarms", ValueList{Value(alarm())});
  return with(m, "isScheduledAlarmRinging", true);
}

// Fixes the receive time at 09:00, which lets tests write the expected stamps by hand. A refused
// event comes back as an empty optional, so callers assert on it before they dereference.
std::optional<ClockAwarenessSnapshot> decode(const ValueMap& event) {
  return ClockAwarenessSnapshot::fromEvent(Value(event), localTime(9, 0));
}

TEST(ClockDecoding, AMinimalEventHasNothingRunning) {
  auto snapshot = decode(minimal());
  ASSERT_TRUE(snapshot);
  EXPECT_FALSE(snapshot->isRinging);
  EXPECT_TRUE(snapshot->timers.empty());
  EXPECT_FALSE(snapshot->stopwatch);
  EXPECT_TRUE(snapshot->alarms.empty());
  EXPECT_FALSE(snapshot->isScheduledAlarmRinging);
  EXPECT_EQ(snapshot->soonest(), nullptr);
  // The count leaves out one timer, as five give four others, so the empty list is the edge where
  // an unsigned "size minus one" would wrap to a huge number.
  EXPECT_EQ(snapshot->otherTimerCount(), 0u);
}

// The unknown key "extra" must not cost the event. The timer and the stopwatch must both carry the
// instant handed to the decoder, so their live values count from the same moment.
TEST(ClockDecoding, ReadsEveryPartWithOneReceiveTime) {
  auto snapshot = decode(with(full(), "extra", "ignored"));
  ASSERT_TRUE(snapshot);
  const tk::WallTime at = localTime(9, 0);
  EXPECT_EQ(snapshot->timers, (std::vector<ClockRunningTimer>{{"t1", milliseconds(90'000), "Tea", milliseconds(300'000), at}}));
  ASSERT_TRUE(snapshot->stopwatch);
  EXPECT_EQ(*snapshot->stopwatch,
            (ClockRunningStopwatch{milliseconds(42'500), {milliseconds(10'000), milliseconds(12'000)}, at}));
  EXPECT_EQ(snapshot->alarms, (std::vector<ClockAlarm>{{"a1", "Gym", 7, 0, true}}));
  EXPECT_TRUE(snapshot->isScheduledAlarmRinging);
}

// Decoding is all or nothing for these flaws: a bad second timer or a single NaN lap discards the
// valid parts too, so no half-read snapshot gets out.
TEST(ClockDecoding, DropsTheWholeEventOnAnyFlaw) {
  struct Case {
    const char* name;
    Value event;
  };
  // From the second row on, each case spoils one thing in an otherwise valid event. The 1e13 s
  // duration is 1e16 ms, which fits 64 bits, but 1e19 microseconds is above the limit of about
  // 9.22e18. Hours are stricter than seconds: 7.0 is refused, while a seconds field takes both 12
  // and 12.0.
  const Case cases[] = {
      {"not a map", Value(ValueList{})},
      {"isRinging missing", without(minimal(), "isRinging")},
      {"isRinging a number", with(minimal(), "isRinging", 0)},
      {"timers missing", without(minimal(), "timers")},
      {"timers null", with(minimal(), "timers", Value())},
      {"timers a map", with(minimal(), "timers", timer())},
      {"timer without id", with(minimal(), "timers", ValueList{Value(without(timer(), "id"))})},
      {"timer without title", with(minimal(), "timers", ValueList{Value(without(timer(), "title"))})},
      {"timer remaining text", with(minimal(), "timers", ValueList{Value(timer("t", "90"))})},
      {"timer remaining NaN", with(minimal(), "timers", ValueList{Value(timer("t", kNaN))})},
      {"timer remaining infinite", with(minimal(), "timers", ValueList{Value(timer("t", kInf))})},
      {"timer duration 1e300", with(minimal(), "timers", ValueList{Value(timer("t", 1.0, 1e300))})},
      {"timer duration too long for microseconds", with(minimal(), "timers", ValueList{Value(timer("t", 1.0, 1e13))})},
      {"second timer bad", with(minimal(), "timers", ValueList{Value(timer()), Value("x")})},
      {"stopwatch without id", with(minimal(), "stopwatch", without(stopwatch(), "id"))},
      {"stopwatch without elapsed", with(minimal(), "stopwatch", without(stopwatch(), "elapsedSeconds"))},
      {"stopwatch a list", with(minimal(), "stopwatch", ValueList{})},
      {"laps a number", with(minimal(), "stopwatch", with(stopwatch(), "laps", 3))},
      {"a lap NaN", with(minimal(), "stopwatch", with(stopwatch(), "laps", ValueList{Value(kNaN)}))},
      {"alarms a map", with(minimal(), "alarms", alarm())},
      {"hour as 7.0", with(minimal(), "alarms", ValueList{Value(alarm(7.0))})},
      {"minute missing", with(minimal(), "alarms", ValueList{Value(without(alarm(), "minute"))})},
      {"enabled missing", with(minimal(), "alarms", ValueList{Value(without(alarm(), "enabled"))})},
      {"alarm title null", with(minimal(), "alarms", ValueList{Value(with(alarm(), "title", Value()))})},
      {"alarm ringing a text", with(minimal(), "isScheduledAlarmRinging", "true")},
  };
  // The rows share one expectation, so the streamed name is what tells them apart in a failure.
  for (const Case& c : cases) EXPECT_FALSE(ClockAwarenessSnapshot::fromEvent(c.event, localTime(9, 0))) << c.name;
}

// A null in one of the optional parts counts as absent. That differs from timers, where a null
// drops the whole event.
TEST(ClockDecoding, LenientPartsTakeTheirNeutralValue) {
  auto nullParts = decode(with(with(with(minimal(), "stopwatch", Value()), "alarms", Value()), "isScheduledAlarmRinging",
                               Value()));
  ASSERT_TRUE(nullParts);
  EXPECT_FALSE(nullParts->stopwatch);
  EXPECT_TRUE(nullParts->alarms.empty());
  EXPECT_FALSE(nullParts->isScheduledAlarmRinging);

  auto noLaps = decode(with(minimal(), "stopwatch", with(stopwatch(), "laps", Value())));
  // Both levels are checked before the next line reaches through them: the snapshot itself and the
  // stopwatch inside it.
  ASSERT_TRUE(noLaps && noLaps->stopwatch);
  EXPECT_TRUE(noLaps->stopwatch->laps.empty());

  // The wrong kind of value in repeatSchedule must not cost the alarm, unlike a wrong kind in hour
  // or title.
  auto otherSchedule = decode(with(minimal(), "alarms", ValueList{Value(with(alarm(), "repeatSchedule", "weird"))}));
  ASSERT_TRUE(otherSchedule);
  EXPECT_EQ(otherSchedule->alarms.size(), 1u);
}

// 90.0004 s is 90 000.4 ms and drops to 90 000, while 0.0005 s is exactly half a millisecond and
// goes up to 1. The decoder also accepts a remaining time longer than the duration, which
// progressFraction has to cope with later.
TEST(ClockDecoding, SecondsBecomeWholeMillisecondsHalvesAwayFromZero) {
  auto snapshot = decode(with(minimal(), "timers", ValueList{Value(timer("a", 90.0004, 0.0005))}));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->timers[0].remaining, milliseconds(90'000));
  EXPECT_EQ(snapshot->timers[0].duration, milliseconds(1));
}

// An integer out of range is milder than a value of the wrong kind: it removes that one alarm and
// leaves the event alone. The inputs sit right at the edges, with hour 24, minute 60 and hour -1
// refused and 23:59 kept.
TEST(ClockDecoding, AnAlarmOutsideTheDayIsLeftOutAndTheRestStands) {
  auto snapshot = decode(with(with(minimal(), "timers", ValueList{Value(timer())}), "alarms",
                              ValueList{Value(alarm(24, 0, "late")), Value(alarm(6, 60, "over")),
                                        Value(alarm(-1, 0, "early")), Value(alarm(23, 59, "kept"))}));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->timers.size(), 1u);
  // Asserted rather than expected, because the next line indexes the first alarm.
  ASSERT_EQ(snapshot->alarms.size(), 1u);
  EXPECT_EQ(snapshot->alarms[0].id, "kept");
}

// The ids run backwards from "e" to "a", so sorting by id would show up. All five have the same 90
// s left, and soonest() must then give the first one in event order.
TEST(ClockDecoding, FiveTimersGiveFourOthersAndKeepTheirOrder) {
  const ValueList timers = {Value(timer("e")), Value(timer("d")), Value(timer("c")), Value(timer("b")),
                            Value(timer("a"))};
  auto snapshot = decode(with(minimal(), "timers", timers));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->otherTimerCount(), 4u);
  EXPECT_EQ(snapshot->soonest()->id, "e");
}

// The remaining time is the received value less the time since receipt, held between zero and the
// received value. With 3000 ms received, 1250 ms later leaves 1750, 5000 ms later leaves 0, and a
// clock set back by 10 s still gives 3000.
TEST(ClockTimes, TimersCountDownToZeroFromTheirReceiveTime) {
  const tk::WallTime at = localTime(9, 0);
  const ClockRunningTimer running{"t", milliseconds(3'000), "", milliseconds(12'000), at};
  EXPECT_EQ(running.currentRemaining(at), milliseconds(3'000));
  EXPECT_EQ(running.currentRemaining(at + milliseconds(1'250)), milliseconds(1'750));
  EXPECT_EQ(running.currentRemaining(at + milliseconds(5'000)), milliseconds(0));
  EXPECT_EQ(running.currentRemaining(at - milliseconds(10'000)), milliseconds(3'000)) << "clock set back";
  // The fraction is the share still left, not the share elapsed: 3000 of 12 000 ms is 0.25, and it
  // falls to 0 as the timer runs out.
  EXPECT_DOUBLE_EQ(running.progressFraction(at), 0.25);
  EXPECT_DOUBLE_EQ(running.progressFraction(at + milliseconds(9'000)), 0.0);

  // Without a receive time there is nothing to count from, so the timer keeps its received value.
  ClockRunningTimer frozen = running;
  frozen.receivedAt.reset();
  EXPECT_EQ(frozen.currentRemaining(at + milliseconds(2'000)), milliseconds(3'000));

  // A zero duration must give 0 instead of a division by zero, and 30 s left of 10 s is capped at
  // 1.
  const ClockRunningTimer zeroLength{"z", milliseconds(3'000), "", milliseconds(0), at};
  EXPECT_EQ(zeroLength.progressFraction(at), 0.0);
  const ClockRunningTimer overLength{"o", milliseconds(30'000), "", milliseconds(10'000), at};
  EXPECT_EQ(overLength.progressFraction(at), 1.0);
}

// Calls without an argument take the scheduler's time. After an advance of 1000 ms the timer falls
// from 3000 to 2000 and the stopwatch rises from 500 to 1500.
TEST(ClockTimes, TheCurrentTimeComesFromTheScheduler) {
  tk::ManualScheduler scheduler;
  // Declared after the scheduler it refers to, so it is destroyed first.
  tk::ScopedScheduler scoped(scheduler);
  const tk::WallTime at = scheduler.now();
  const ClockRunningTimer running{"t", milliseconds(3'000), "", milliseconds(3'000), at};
  const ClockRunningStopwatch stopwatch{milliseconds(500), {}, at};
  scheduler.advance(milliseconds(1'000));
  EXPECT_EQ(running.currentRemaining(), milliseconds(2'000));
  EXPECT_EQ(stopwatch.currentElapsed(), milliseconds(1'500));
}

// Thirty hours shows that nothing wraps at a day. A clock set back by 1 ms leaves the received 500
// ms as the floor.
TEST(ClockTimes, StopwatchesGrowWithoutBound) {
  const tk::WallTime at = localTime(9, 0);
  const ClockRunningStopwatch stopwatch{milliseconds(500), {}, at};
  EXPECT_EQ(stopwatch.currentElapsed(at + std::chrono::hours(30)), std::chrono::hours(30) + milliseconds(500));
  EXPECT_EQ(stopwatch.currentElapsed(at - milliseconds(1)), milliseconds(500));
}

// Hours 0 and 12 both read as 12 and differ only in AM or PM. The hour is not padded but the
// minute is, as in 1:01 AM.
TEST(ClockTimes, AlarmsReadOnATwelveHourDial) {
  struct Case {
    int hour, minute;
    const char* text;
  };
  const Case cases[] = {{0, 5, "12:05 AM"}, {12, 0, "12:00 PM"}, {19, 30, "7:30 PM"}, {11, 59, "11:59 AM"},
                        {23, 0, "11:00 PM"}, {1, 1, "1:01 AM"}};
  for (const Case& c : cases) EXPECT_EQ((ClockAlarm{"a", "", c.hour, c.minute, true}.formattedTime()), c.text);
}

class ClockChannelsTest : public ChannelHostTest {};

// Four things are sent but two snapshots arrive: the map without isRinging and the error are both
// passed over, and neither ends the stream for the events after them.
TEST_F(ClockChannelsTest, TheStreamStampsEachEventAndSkipsBadOnes) {
  RecordingStreamHandler handler;
  tk::EventChannel host(bus_.host(), std::string(clock::kUpdatesChannel));
  host.setStreamHandler(&handler);
  std::vector<ClockAwarenessSnapshot> seen;
  tk::Subscription sub = ClockAwarenessProvider::updates().listen(
      [&](const ClockAwarenessSnapshot& s) { seen.push_back(s); });
  scheduler_.runPending();
  ASSERT_EQ(handler.listens, 1);

  handler.sink.success(without(full(), "isRinging"));
  handler.sink.error("boom", "failed");
  handler.sink.success(full());
  // Moving the clock between the two good events makes their stamps differ by exactly this amount.
  scheduler_.advance(milliseconds(1'000));
  handler.sink.success(full());
  scheduler_.runPending();

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].timers[0].receivedAt.value() - seen[0].timers[0].receivedAt.value(), milliseconds(1'000));
  EXPECT_EQ(seen[1].stopwatch->receivedAt, seen[1].timers[0].receivedAt);
  sub.cancel();
  // The cancel reaches the host through the queue, so it is counted after another drain.
  scheduler_.runPending();
  EXPECT_EQ(handler.cancels, 1);
  host.setStreamHandler(nullptr);
}

TEST_F(ClockChannelsTest, EachControlReachesItsMethodWithOnlyTheRingingArgument) {
  tk::MethodChannel host(bus_.host(), std::string(clock::kControlChannel));
  std::vector<tk::MethodCall> calls;
  host.setMethodCallHandler([&](const tk::MethodCall& call, tk::MethodResult result) {
    calls.push_back(call);
    result.success(true);
  });
  // A braced list is evaluated from left to right, so the calls go out in this order and can be
  // matched by index with the names below.
  std::vector<tk::Future<bool>> answers = {ClockAwarenessControl::pauseTimer(), ClockAwarenessControl::cancelTimer(),
                                           ClockAwarenessControl::stop(), ClockAwarenessControl::lap(),
                                           ClockAwarenessControl::ringingAction("snooze")};
  scheduler_.runPending();
  ASSERT_EQ(calls.size(), 5u);
  const char* names[] = {"pauseTimer", "cancelTimer", "stop", "lap", "ringingAction"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(calls[i].method, names[i]);
    // Only the last call, ringingAction, carries a map; the other four must arrive with a null
    // argument.
    EXPECT_EQ(calls[i].arguments, i == 4 ? Value(tk::mapOf({{"action", "snooze"}})) : Value()) << names[i];
    // The reply must be present and successful before value() is read on the next line.
    ASSERT_TRUE(answers[i].peek() && answers[i].peek()->ok()) << names[i];
    EXPECT_TRUE(answers[i].peek()->value()) << names[i];
  }
  // The handler captures the local vector by reference, so it is removed before that vector goes
  // away.
  host.setMethodCallHandler(nullptr);
}

// A null reply counts as false, but the number 1 is not taken for true: it fails the future with a
// codec error.
TEST_F(ClockChannelsTest, RepliesBecomeABooleanOrAFailedFuture) {
  tk::MethodChannel host(bus_.host(), std::string(clock::kControlChannel));
  struct Case {
    const char* name;
    std::function<void(tk::MethodResult)> reply;
    std::optional<bool> value;  // none: the future fails
    // Compared only in rows without a value; successful rows leave it at its default.
    tk::ErrorKind kind;
  };
  const Case cases[] = {
      {"true", [](tk::MethodResult r) { r.success(true); }, true, {}},
      {"false", [](tk::MethodResult r) { r.success(false); }, false, {}},
      {"null", [](tk::MethodResult r) { r.success(); }, false, {}},
      {"error", [](tk::MethodResult r) { r.error("ax", "Not trusted"); }, std::nullopt, tk::ErrorKind::platform},
      {"not implemented", [](tk::MethodResult r) { r.notImplemented(); }, std::nullopt, tk::ErrorKind::notImplemented},
      {"the number 1", [](tk::MethodResult r) { r.success(Value(1)); }, std::nullopt, tk::ErrorKind::codec},
  };
  for (const Case& c : cases) {
    // The handler captures the current row by reference. Draining the queue in the same pass makes
    // it run while that row is the one under test.
    host.setMethodCallHandler([&](const tk::MethodCall&, tk::MethodResult result) { c.reply(result); });
    auto answer = ClockAwarenessControl::lap();
    scheduler_.runPending();
    ASSERT_TRUE(answer.peek()) << c.name;
    // Tests whether the row has a value, not what it is, so the "false" and "null" rows take this
    // branch as well.
    if (c.value) {
      ASSERT_TRUE(answer.peek()->ok()) << c.name;
      EXPECT_EQ(answer.peek()->value(), *c.value) << c.name;
    } else {
      ASSERT_FALSE(answer.peek()->ok()) << c.name;
      EXPECT_EQ(answer.peek()->error().kind, c.kind) << c.name;
    }
  }
  host.setMethodCallHandler(nullptr);
}

}  // namespace
}  // namespace ui

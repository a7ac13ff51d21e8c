/*
 * Checks how timers, alarms and the stopwatch are read from the property-list values in the Clock
 * app's preferences domain. Small builders make the nested records, tables pair stored values with
 * the expected result, and `readFrom` puts a value into a fresh simulated store and runs one read
 * function on it. The tables pin down a policy: a malformed field falls back to a default where
 * the record still makes sense without it, and otherwise that record is dropped while its
 * neighbours stay. Times are relative to one fixed moment, so results do not depend on when the
 * tests run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "macos/Runner/clock/ClockPreferencesReader.h"
#include "platform/preferences/preferences_store.h"

namespace runner {
namespace {

using platform::PlistArray;
using platform::PlistDate;
using platform::PlistDictionary;
using platform::PlistValue;
using Timer = ClockPreferencesReader::RunningTimer;
using Alarm = ClockPreferencesReader::Alarm;
using Stopwatch = ClockPreferencesReader::RunningStopwatch;

// The same moment as `kNow`, as a plain number for building stored dates, while `kNow` is what the
// reader is given. The two must be changed together, or every remaining and elapsed time shifts.
constexpr double kNowSeconds = 1'800'000'000;
const tk::WallTime kNow{std::chrono::seconds(1'800'000'000)};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What `read` makes of a store whose Clock domain holds `value` under `key`.
template <typename Read>
auto readFrom(const char* key, PlistValue value, Read read) {
  // A new store for each call keeps cases apart. It dies on return, so `read` has to hand back a
  // result that does not refer into it.
  platform::SimulatedPreferencesStore store;
  store.setValue(ClockPreferencesReader::kDomain, key, std::move(value));
  return read(store);
}

// A collection as the app keeps it: the elements under the key, twice.
PlistValue nested(const char* key, PlistArray elements) { return PlistDictionary{{key, std::move(elements)}}; }

// Takes any value as the date, so that a case can put a bare number or a NaN date in the right
// place and test the value apart from the nesting.
PlistValue fireTime(PlistValue date) {
  return PlistDictionary{{"$MTTimerDate", PlistDictionary{{"MTTimerTimeDate", std::move(date)}}}};
}

// A timer element firing `inSeconds` from now, with the fields given added.
PlistValue timer(const char* id, double inSeconds, PlistDictionary more = {}) {
  // `emplace` leaves a key alone that is already there, so fields passed in `more` win over the
  // ones added here.
  more.emplace("MTTimerID", id);
  more.emplace("MTTimerFireTime", fireTime(PlistDate{kNowSeconds + inSeconds}));
  return PlistDictionary{{"$MTTimer", std::move(more)}};
}

// Holds the complete value stored under the outer key, not just the elements, because some cases
// need a collection of the wrong shape.
struct TimerCase {
  std::string what;
  PlistValue collection;
  // Id, seconds remaining, title and duration, in the order in which the reader is to return the
  // timers.
  std::vector<Timer> expected;
};

// A timer counts when its fire date lies strictly after now, and the soonest comes first. Without
// a usable duration the remaining time is taken: timer("a", 90) stores none and is expected with
// 90 for both. A bad title or duration costs just that field, a bad id or fire date the timer, and
// a collection of the wrong shape gives an empty list.
TEST(ClockPreferencesReaderTest, RunningTimers) {
  const std::vector<TimerCase> cases{
      {"ahead by half a second runs; now and past do not",
       nested("MTTimers", {timer("soon", 0.5, {{"MTTimerDuration", 60.0}}), timer("now", 0), timer("past", -10)}),
       {{"soon", 0.5, "", 60}}},
      {"soonest first, equal ones in store order",
       nested("MTTimers", {timer("a", 90), timer("b", 30), timer("c", 30)}),
       {{"b", 30, "", 30}, {"c", 30, "", 30}, {"a", 90, "", 90}}},
      {"title and duration as stored",
       nested("MTTimers", {timer("tea", 120, {{"MTTimerTitle", "Tea"}, {"MTTimerDuration", std::int64_t{300}}})}),
       {{"tea", 120, "Tea", 300}}},
      {"duration as a boolean counts as a number",
       nested("MTTimers", {timer("b", 10, {{"MTTimerDuration", true}})}),
       {{"b", 10, "", 1}}},
      {"duration text, NaN or infinite: the remaining time stands in",
       nested("MTTimers", {timer("t", 10, {{"MTTimerDuration", "300"}}), timer("n", 20, {{"MTTimerDuration", kNaN}}),
                           timer("i", 30, {{"MTTimerDuration", kInfinity}})}),
       {{"t", 10, "", 10}, {"n", 20, "", 20}, {"i", 30, "", 30}}},
      {"a title that is no text is empty",
       nested("MTTimers", {timer("t", 10, {{"MTTimerTitle", 5}})}),
       {{"t", 10, "", 10}}},
      {"an id that is a number drops only that timer",
       nested(
           "MTTimers",
           {PlistDictionary{{"$MTTimer", PlistDictionary{{"MTTimerID", 7},
                                                         {"MTTimerFireTime", fireTime(PlistDate{kNowSeconds + 5})}}}},
            timer("ok", 6)}),
       {{"ok", 6, "", 6}}},
      {"a fire date that is no date, not finite or not nested drops the timer",
       nested("MTTimers",
              {PlistDictionary{{"$MTTimer", PlistDictionary{{"MTTimerID", "number"},
                                                            {"MTTimerFireTime", fireTime(kNowSeconds + 5)}}}},
               PlistDictionary{
                   {"$MTTimer", PlistDictionary{{"MTTimerID", "nan"}, {"MTTimerFireTime", fireTime(PlistDate{kNaN})}}}},
               PlistDictionary{{"$MTTimer", PlistDictionary{{"MTTimerID", "flat"},
                                                            {"MTTimerFireTime", PlistDate{kNowSeconds + 5}}}}},
               PlistDictionary{{"$MTTimer", PlistDictionary{{"MTTimerID", "none"}}}}, timer("ok", 6)}),
       {{"ok", 6, "", 6}}},
      {"an element that is no map, or holds no record map, is skipped",
       nested("MTTimers",
              {PlistValue("text"), PlistDictionary{{"$MTTimer", "text"}}, PlistDictionary{}, timer("ok", 6)}),
       {{"ok", 6, "", 6}}},
      {"the collection is a list", PlistArray{timer("a", 5)}, {}},
      {"the inner key is missing", PlistDictionary{{"Other", PlistArray{timer("a", 5)}}}, {}},
      {"the inner value is a map", PlistDictionary{{"MTTimers", PlistDictionary{{"a", timer("a", 5)}}}}, {}},
  };
  for (const auto& c : cases) {
    // Whole lists are compared, so order and number count as well. That is what shows "b" staying
    // ahead of "c" when both fire in 30 s.
    EXPECT_EQ(readFrom("MTTimers", c.collection,
                       [](const auto& store) { return ClockPreferencesReader::runningTimers(store, kNow); }),
              c.expected)
        << c.what;
  }
}

PlistValue alarm(const char* id, PlistDictionary more) {
  more.emplace("MTAlarmID", id);
  return PlistDictionary{{"$MTAlarm", std::move(more)}};
}

// Takes property-list values instead of integers, so that cases can pass reals, NaN or text as
// hour or minute.
PlistDictionary at(PlistValue hour, PlistValue minute) { return {{"MTAlarmHour", hour}, {"MTAlarmMinute", minute}}; }

// Replaces a field that is already there, unlike the `emplace` in the builders. It works on its
// own copy and returns it, so calls can be nested to set several fields.
PlistDictionary with(PlistDictionary fields, const char* key, PlistValue value) {
  fields.insert_or_assign(key, std::move(value));
  return fields;
}

// Just the elements; the test wraps them in the outer map, so the shape of the collection is not
// varied here.
struct AlarmCase {
  std::string what;
  std::vector<PlistValue> elements;
  std::vector<Alarm> expected;
};

TEST(ClockPreferencesReaderTest, Alarms) {
  const std::vector<AlarmCase> cases{
      {"as stored, in store order, disabled ones too",
       {alarm("b",
              with(with(with(at(7, 30), "MTAlarmTitle", "Wake"), "MTAlarmEnabled", true), "MTAlarmRepeatSchedule", 31)),
        alarm("a", with(at(22, 0), "MTAlarmEnabled", false))},
       {{"b", "Wake", 7, 30, true, 31}, {"a", "", 22, 0, false, 0}}},
      {"enabled only when present and not zero",
       {alarm("missing", at(1, 0)), alarm("zero", with(at(1, 0), "MTAlarmEnabled", 0.0)),
        alarm("one", with(at(1, 0), "MTAlarmEnabled", 1)), alarm("half", with(at(1, 0), "MTAlarmEnabled", 0.5)),
        alarm("text", with(at(1, 0), "MTAlarmEnabled", "yes")), alarm("nan", with(at(1, 0), "MTAlarmEnabled", kNaN))},
       {{"missing", "", 1, 0, false, 0},
        {"zero", "", 1, 0, false, 0},
        {"one", "", 1, 0, true, 0},
        {"half", "", 1, 0, true, 0},
        {"text", "", 1, 0, false, 0},
        {"nan", "", 1, 0, false, 0}}},
      {"reals truncate toward zero",
       {alarm("r", with(at(7.9, -0.5), "MTAlarmRepeatSchedule", 2.99))},
       {{"r", "", 7, 0, false, 2}}},
      {"no minute, an hour of NaN or 1e300, a minute of text: the alarm is left out",
       {alarm("no minute", {{"MTAlarmHour", 7}}), alarm("nan", at(kNaN, 0)), alarm("huge", at(1e300, 0)),
        alarm("text", at(7, "30")), alarm("ok", at(6, 15))},
       {{"ok", "", 6, 15, false, 0}}},
      {"a repeat of -inf, NaN or text is 0",
       {alarm("inf", with(at(1, 2), "MTAlarmRepeatSchedule", -kInfinity)),
        alarm("nan", with(at(1, 2), "MTAlarmRepeatSchedule", kNaN)),
        alarm("text", with(at(1, 2), "MTAlarmRepeatSchedule", "daily"))},
       {{"inf", "", 1, 2, false, 0}, {"nan", "", 1, 2, false, 0}, {"text", "", 1, 2, false, 0}}},
      {"an id that is no text, an element that is no map",
       {PlistDictionary{{"$MTAlarm", at(1, 2)}}, PlistDictionary{{"$MTAlarm", with(at(1, 2), "MTAlarmID", 4)}},
        PlistValue(3), alarm("ok", at(1, 2))},
       {{"ok", "", 1, 2, false, 0}}},
  };
  for (const auto& c : cases) {
    // Alarms are read without a current time, since hour and minute are returned as stored.
    EXPECT_EQ(readFrom("MTAlarms", nested("MTAlarms", c.elements),
                       [](const auto& store) { return ClockPreferencesReader::alarms(store); }),
              c.expected)
        << c.what;
  }
}

PlistValue stopwatch(PlistDictionary fields) { return PlistDictionary{{"$MTStopwatch", std::move(fields)}}; }

// The start date lies `seconds` before now, so with no further fields the expected elapsed time is
// `seconds` itself.
PlistDictionary runningFor(double seconds, PlistDictionary more = {}) {
  more.emplace("MTStopwatchIdentifier", "sw");
  more.emplace("MTStopwatchStartDate", PlistDate{kNowSeconds - seconds});
  return more;
}

struct StopwatchCase {
  std::string what;
  std::vector<PlistValue> elements;
  // Empty when no stopwatch is running, which is how a paused one reads even if it has an offset
  // stored.
  std::optional<Stopwatch> expected;
};

// Elapsed time is the time since the start plus the offset plus the total of previous laps: 10 + 5
// + 20 = 35. An addend that is infinite or text counts as 0, so 4 stays 4. Laps are taken together
// or not at all: one bad entry empties the list but keeps the stopwatch. Among several, store
// order decides, so "second" at 2 s wins over the later one at 8 s.
TEST(ClockPreferencesReaderTest, RunningStopwatch) {
  const std::vector<StopwatchCase> cases{
      {"started 10 s ago with offset 5 and previous laps 20",
       {stopwatch(runningFor(10, {{"MTStopwatchOffset", 5}, {"MTStopwatchPreviousLapsTotalInterval", 20.0}}))},
       Stopwatch{"sw", 35, {}}},
      {"laps as stored, booleans as numbers",
       {stopwatch(runningFor(1, {{"MTStopwatchLaps", PlistArray{1.5, std::int64_t{2}, true}}}))},
       Stopwatch{"sw", 1, {1.5, 2, 1}}},
      {"laps holding text: no laps",
       {stopwatch(runningFor(1, {{"MTStopwatchLaps", PlistArray{1.5, "2"}}}))},
       Stopwatch{"sw", 1, {}}},
      {"a NaN lap", {stopwatch(runningFor(1, {{"MTStopwatchLaps", PlistArray{kNaN}}}))}, Stopwatch{"sw", 1, {}}},
      {"laps that are text", {stopwatch(runningFor(1, {{"MTStopwatchLaps", "1.5"}}))}, Stopwatch{"sw", 1, {}}},
      {"an offset that is not finite or no number counts as 0",
       {stopwatch(runningFor(4, {{"MTStopwatchOffset", kInfinity}, {"MTStopwatchPreviousLapsTotalInterval", "9"}}))},
       Stopwatch{"sw", 4, {}}},
      {"paused (no start date): none",
       {stopwatch({{"MTStopwatchIdentifier", "sw"}, {"MTStopwatchOffset", 50}})},
       std::nullopt},
      {"the first running one after skipped ones",
       {PlistValue("text"), stopwatch({}), stopwatch({{"MTStopwatchIdentifier", "paused"}}),
        stopwatch(with(runningFor(3), "MTStopwatchIdentifier", 9)),
        stopwatch(with(runningFor(3), "MTStopwatchStartDate", kNowSeconds)),
        stopwatch(with(runningFor(2), "MTStopwatchIdentifier", "second")), stopwatch(runningFor(8))},
       Stopwatch{"second", 2, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readFrom("MTStopwatches", nested("MTStopwatches", c.elements),
                       [](const auto& store) { return ClockPreferencesReader::runningStopwatch(store, kNow); }),
              c.expected)
        << c.what;
  }
}

TEST(ClockPreferencesReaderTest, MissingOrUnreadableStoreGivesNothing) {
  platform::SimulatedPreferencesStore store;
  // Captures the store by reference, so each call sees it as it is by then: first without the
  // domain, then filled but unreadable, and at last with another domain only.
  const auto expectNothing = [&](const char* what) {
    EXPECT_TRUE(ClockPreferencesReader::runningTimers(store, kNow).empty()) << what;
    EXPECT_TRUE(ClockPreferencesReader::alarms(store).empty()) << what;
    EXPECT_FALSE(ClockPreferencesReader::runningStopwatch(store, kNow)) << what;
  };
  expectNothing("no domain");
  // These three entries would each give a result if they could be read: a timer 5 s ahead, a
  // complete alarm and a running stopwatch. The empty answers below are therefore due to the
  // unreadable store and not to the data.
  store.setValue(ClockPreferencesReader::kDomain, "MTTimers", nested("MTTimers", {timer("a", 5)}));
  store.setValue(ClockPreferencesReader::kDomain, "MTAlarms", nested("MTAlarms", {alarm("a", at(1, 2))}));
  store.setValue(ClockPreferencesReader::kDomain, "MTStopwatches", nested("MTStopwatches", {stopwatch(runningFor(1))}));
  store.setUnreadable(true);
  expectNothing("unreadable");
  // Made readable again, or the last check would pass without the domain playing a part.
  store.setUnreadable(false);
  // Another app's domain is not the Clock app's.
  store.removeDomain(ClockPreferencesReader::kDomain);
  // Key and value are the same as before, so the domain is the one thing that keeps this timer
  // out.
  store.setValue("com.example.other", "MTTimers", nested("MTTimers", {timer("a", 5)}));
  expectNothing("other domain");
}

}  // namespace
}  // namespace runner

/*
 * Turns one stored preference value per call into plain records. A reader gets its element array
 * from dictArray, unwraps each element with record, then pulls typed fields with text, number and
 * date, whose empty answers make the loop skip that element or use a default instead of failing
 * the call. Timers and the stopwatch turn stored instants into seconds relative to `now` and pass
 * the results through fitsTheWire before keeping them. Nothing is kept between calls, so their
 * order does not matter.
 */
#include "macos/Runner/clock/ClockPreferencesReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "channels/clock_keys.h"

namespace runner {

namespace {

using platform::PlistArray;
using platform::PlistDate;
using platform::PlistDictionary;
using platform::PlistValue;

// Same scale as a stored PlistDate, fractions kept, so the two can be subtracted directly.
double secondsSince1970(tk::WallTime time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

// A text entry of a record; none when absent or of another type.
const std::string* text(const PlistValue& record, std::string_view key) {
  const PlistValue* value = record.find(key);
  // The pointer leads into `record`, so it is good only while the array the record came from is
  // alive; callers copy the string into their result.
  return value ? value->get<std::string>() : nullptr;
}

// A finite date entry, in seconds since 1970.
std::optional<double> date(const PlistValue* value) {
  const PlistDate* stored = value ? value->get<PlistDate>() : nullptr;
  if (!stored || !std::isfinite(stored->secondsSince1970)) return std::nullopt;
  return stored->secondsSince1970;
}

// The record an element wraps under `elementKey`; none when the element or
// the record is not a dictionary.
const PlistValue* record(const PlistValue& element, std::string_view elementKey) {
  const PlistValue* found = element.find(elementKey);
  return found && found->get<PlistDictionary>() ? found : nullptr;
}

// Whether a number of seconds can go in a snapshot: the UI layer refuses the
// whole snapshot for one it cannot hold, so a record with such a number (an
// outlandish stored value, or a sum of sane-looking ones) is left out alone.
bool fitsTheWire(double seconds) { return std::isfinite(seconds) && std::abs(seconds) <= ui::clock::kLargestSeconds; }

// The app stores small whole numbers; anything outside the integer range
// would make the truncation undefined, so it counts as absent.
std::optional<std::int64_t> integer(std::optional<double> number) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!number) return std::nullopt;
  const double whole = std::trunc(*number);
  // Written as a negated range so that NaN fails too. The upper end is exclusive because 2^63
  // itself does not fit, while -2^63 does. A stored 7.9 becomes 7. The largest 64-bit integer,
  // once it has passed through number, has been rounded up to 2^63 and so gives none.
  if (!(whole >= -kLimit && whole < kLimit)) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

}  // namespace

std::vector<ClockPreferencesReader::RunningTimer> ClockPreferencesReader::runningTimers(
    const platform::PreferencesStore& store, tk::WallTime now) {
  // 1.
  const auto elements = dictArray(store, "MTTimers", "MTTimers");
  // `timer`, `id` and `title` below all point into `elements`, which therefore has to stay in
  // scope and unchanged for the whole loop.
  if (!elements) return {};
  const double nowSeconds = secondsSince1970(now);
  std::vector<RunningTimer> timers;
  for (const PlistValue& element : *elements) {
    // 2.
    const PlistValue* timer = record(element, "$MTTimer");
    if (!timer) continue;
    const std::string* id = text(*timer, "MTTimerID");
    const auto fires = fireDate(*timer);
    if (!id || !fires) continue;
    // 3.
    const double remaining = *fires - nowSeconds;
    // A timer due exactly at `now` has 0 seconds left and is dropped like one already past.
    if (!(remaining > 0)) continue;
    // 4.
    const std::string* title = text(*timer, "MTTimerTitle");
    // Without a usable stored duration the remaining time stands in: a timer with 90 seconds left
    // then reports a duration of 90, never less than what remains.
    const double duration = number(timer->find("MTTimerDuration")).value_or(remaining);
    if (!fitsTheWire(remaining) || !fitsTheWire(duration)) continue;
    timers.push_back({*id, remaining, title ? *title : std::string(), duration});
  }
  // 5.
  std::stable_sort(timers.begin(), timers.end(), [](const RunningTimer& a, const RunningTimer& b) {
    // Strictly less, as the sort requires: 30, 10, 30 comes out as 10 followed by the two 30s in
    // the order they were stored.
    return a.remainingSeconds < b.remainingSeconds;
  });
  return timers;
}

std::vector<ClockPreferencesReader::Alarm> ClockPreferencesReader::alarms(const platform::PreferencesStore& store) {
  // 1.
  const auto elements = dictArray(store, "MTAlarms", "MTAlarms");
  if (!elements) return {};
  std::vector<Alarm> alarms;
  for (const PlistValue& element : *elements) {
    // 2.
    const PlistValue* alarm = record(element, "$MTAlarm");
    if (!alarm) continue;
    const std::string* id = text(*alarm, "MTAlarmID");
    const auto hour = integer(number(alarm->find("MTAlarmHour")));
    const auto minute = integer(number(alarm->find("MTAlarmMinute")));
    // These test presence, not value, so an alarm at hour 0, minute 0 is kept.
    if (!id || !hour || !minute) continue;
    // 3. and 4.
    const std::string* title = text(*alarm, "MTAlarmTitle");
    // A missing or mistyped flag reads as disabled. number accepts a boolean as well as a number,
    // so true and 1 both enable the alarm.
    const auto enabled = number(alarm->find("MTAlarmEnabled"));
    alarms.push_back({*id, title ? *title : std::string(), *hour, *minute, enabled && *enabled != 0,
                      integer(number(alarm->find("MTAlarmRepeatSchedule"))).value_or(0)});
  }
  // 5. Store order.
  return alarms;
}

std::optional<ClockPreferencesReader::RunningStopwatch> ClockPreferencesReader::runningStopwatch(
    const platform::PreferencesStore& store, tk::WallTime now) {
  // 1.
  const auto elements = dictArray(store, "MTStopwatches", "MTStopwatches");
  if (!elements) return std::nullopt;
  // 2.
  for (const PlistValue& element : *elements) {
    const PlistValue* stopwatch = record(element, "$MTStopwatch");
    // The get cannot be null here, since record only returns dictionaries. An empty one is passed
    // over and the search goes on with the next element.
    if (!stopwatch || stopwatch->get<PlistDictionary>()->empty()) continue;
    const std::string* id = text(*stopwatch, "MTStopwatchIdentifier");
    const auto started = date(stopwatch->find("MTStopwatchStartDate"));
    if (!id || !started) continue;
    // 3.
    RunningStopwatch found{*id, 0, {}};
    // Three parts add up, and a missing offset or lap total counts as 0: an offset of 5, previous
    // laps of 60 and a start 10 seconds before `now` give 75.
    found.elapsedSeconds = number(stopwatch->find("MTStopwatchOffset")).value_or(0) +
                           number(stopwatch->find("MTStopwatchPreviousLapsTotalInterval")).value_or(0) +
                           (secondsSince1970(now) - *started);
    // Laps are optional: without an array the list stays empty and the stopwatch is still
    // returned.
    if (const PlistValue* laps = stopwatch->find("MTStopwatchLaps"); laps && laps->get<PlistArray>()) {
      for (const PlistValue& lap : *laps->get<PlistArray>()) {
        const auto seconds = number(&lap);
        // One lap that is not a number makes the list not one of numbers.
        if (!seconds) {
          // Laps already gathered go too, so 12.5, 14, "x" yields an empty list, not a shortened
          // one that would look complete.
          found.laps.clear();
          break;
        }
        found.laps.push_back(*seconds);
      }
    }
    // Tested after the sum, since parts that each fit can add up to one that does not. A single
    // lap out of range rejects this stopwatch, and the loop tries the next.
    if (!fitsTheWire(found.elapsedSeconds) || !std::all_of(found.laps.begin(), found.laps.end(), fitsTheWire)) {
      continue;
    }
    return found;
  }
  // 4.
  return std::nullopt;
}

std::optional<platform::PlistArray> ClockPreferencesReader::dictArray(const platform::PreferencesStore& store,
                                                                      std::string_view key, std::string_view innerKey) {
  auto outer = store.value(kDomain, key);
  if (!outer) return std::nullopt;
  auto* dictionary = std::get_if<PlistDictionary>(&outer->storage);
  if (!dictionary) return std::nullopt;
  const auto inner = dictionary->find(innerKey);
  if (inner == dictionary->end()) return std::nullopt;
  auto* elements = std::get_if<PlistArray>(&inner->second.storage);
  if (!elements) return std::nullopt;
  // Moves the array out of the value fetched above, which is about to go away, instead of copying
  // every element.
  return std::move(*elements);
}

std::optional<double> ClockPreferencesReader::fireDate(const platform::PlistValue& timer) {
  // The date sits two levels down; a gap at either one hands null to date, which answers none, and
  // runningTimers then skips the timer.
  const PlistValue* fireTime = timer.find("MTTimerFireTime");
  const PlistValue* wrapped = fireTime ? fireTime->find("$MTTimerDate") : nullptr;
  return date(wrapped ? wrapped->find("MTTimerTimeDate") : nullptr);
}

std::optional<double> ClockPreferencesReader::number(const platform::PlistValue* value) {
  if (!value) return std::nullopt;
  if (const bool* flag = value->get<bool>()) return *flag ? 1.0 : 0.0;
  // Whole numbers beyond 2^53 may be rounded to the nearest double.
  if (const std::int64_t* whole = value->get<std::int64_t>()) return static_cast<double>(*whole);
  if (const double* real = value->get<double>(); real && std::isfinite(*real)) return *real;
  return std::nullopt;
}

}  // namespace runner

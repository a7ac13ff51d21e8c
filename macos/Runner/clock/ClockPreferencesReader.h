#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preferences/preferences_store.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// Reads the Clock app's own preferences store into plain lists: the running
// timers, the alarms and the running stopwatch. Stateless: every call reads
// the store afresh at the time it is given, and it never writes. A missing or
// mistyped level or field drops only its record (or gives an empty list or
// none), and so does a record whose seconds, or their sums, are not finite or
// lie beyond ui::clock::kLargestSeconds; nothing throws. Safe on any thread
// the store is.
class ClockPreferencesReader final {
 public:
  static constexpr std::string_view kDomain = "com.apple.mobiletimerd";

  struct RunningTimer {
    std::string id;
    double remainingSeconds{0};
    std::string title;
    double durationSeconds{0};
    bool operator==(const RunningTimer&) const = default;
  };

  struct Alarm {
    std::string id;
    std::string title;
    std::int64_t hour{0};
    std::int64_t minute{0};
    bool enabled{false};
    std::int64_t repeatSchedule{0};
    bool operator==(const Alarm&) const = default;
  };

  struct RunningStopwatch {
    std::string id;
    double elapsedSeconds{0};
    std::vector<double> laps;
    bool operator==(const RunningStopwatch&) const = default;
  };

  ClockPreferencesReader() = delete;

  // The timers whose fire date lies after `now`, soonest first (equal ones in
  // store order).
  static std::vector<RunningTimer> runningTimers(const platform::PreferencesStore& store, tk::WallTime now);
  // Every alarm with an id, an hour and a minute, in store order, disabled ones too.
  static std::vector<Alarm> alarms(const platform::PreferencesStore& store);
  // The first stopwatch that runs (has a start date) and fits a snapshot;
  // none when none does.
  static std::optional<RunningStopwatch> runningStopwatch(const platform::PreferencesStore& store, tk::WallTime now);

 private:
  // The element array stored under `key`, then `innerKey` again; none when
  // missing or either level has another type.
  static std::optional<platform::PlistArray> dictArray(const platform::PreferencesStore& store, std::string_view key,
                                                       std::string_view innerKey);
  // The timer's fire date, in seconds since 1970.
  static std::optional<double> fireDate(const platform::PlistValue& timer);
  // A stored number (a boolean counts) as a double; none for another type or
  // a number that is not finite.
  static std::optional<double> number(const platform::PlistValue* value);
};

}  // namespace runner

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/foundation/future.h"
#include "toolkit/foundation/stream.h"
#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace ui {

// The Clock app as the host reports it. Plain immutable values with
// millisecond durations; the shell copies them freely (filtered snapshots,
// frozen timers without a receive time).

struct ClockRunningTimer {
  std::string id;
  tk::Duration remaining{0};  // left at the moment of decoding
  std::string title;          // may be empty
  tk::Duration duration{0};   // the timer's full length
  // Wall-clock time of decoding; none in a frozen copy of a paused timer.
  std::optional<tk::WallTime> receivedAt;

  // `remaining` less the time since `receivedAt`, never below zero; unchanged
  // without a receive time or with one in the future (the clock went back).
  tk::Duration currentRemaining(tk::WallTime now = tk::Scheduler::instance().now()) const;
  // The share still to run, 1 at the start and 0 at the end, in whole
  // milliseconds; 0 for a timer without a positive duration.
  double progressFraction(tk::WallTime now = tk::Scheduler::instance().now()) const;

  friend bool operator==(const ClockRunningTimer&, const ClockRunningTimer&) = default;
};

struct ClockRunningStopwatch {
  tk::Duration elapsed{0};           // at the moment of decoding
  std::vector<tk::Duration> laps;    // completed laps, oldest first
  tk::WallTime receivedAt{};

  // `elapsed` plus the time since `receivedAt`, without bound; unchanged when
  // the receive time lies in the future.
  tk::Duration currentElapsed(tk::WallTime now = tk::Scheduler::instance().now()) const;

  friend bool operator==(const ClockRunningStopwatch&, const ClockRunningStopwatch&) = default;
};

struct ClockAlarm {
  std::string id;
  std::string title;  // may be empty
  int hour{0};        // 0 to 23, local time
  int minute{0};      // 0 to 59
  bool enabled{false};

  // "7:30 PM": the hour on a 12-hour dial (0 shows as 12), two-digit minutes.
  std::string formattedTime() const;

  friend bool operator==(const ClockAlarm&, const ClockAlarm&) = default;
};

// "7:30 PM" for a time of day; what formattedTime() shows.
std::string twelveHourTime(int hour, int minute);

struct ClockAwarenessSnapshot {
  bool isRinging{false};                  // a timer tone plays
  std::vector<ClockRunningTimer> timers;  // least remaining first, as the host sends them
  std::optional<ClockRunningStopwatch> stopwatch;
  std::vector<ClockAlarm> alarms;
  bool isScheduledAlarmRinging{false};  // an alarm tone plays

  // The first timer, the soonest to end; none without timers.
  const ClockRunningTimer* soonest() const { return timers.empty() ? nullptr : &timers.front(); }
  // Timers besides the soonest; 0 without timers.
  std::size_t otherTimerCount() const { return timers.empty() ? 0 : timers.size() - 1; }

  // Reads one event of the clock stream, all or nothing; `receivedAt` of every
  // timer and of the stopwatch is `now`. An alarm whose hour or minute lies
  // outside the day is left out and the rest stands.
  static std::optional<ClockAwarenessSnapshot> fromEvent(const tk::Value& event, tk::WallTime now);

  friend bool operator==(const ClockAwarenessSnapshot&, const ClockAwarenessSnapshot&) = default;
};

class ClockAwarenessProvider final {
 public:
  ClockAwarenessProvider() = delete;
  // A new broadcast stream of snapshots over the clock stream, each event
  // decoded at the scheduler's wall-clock time of its arrival. Malformed
  // events and error events are dropped; the stream goes on.
  static tk::Stream<ClockAwarenessSnapshot> updates();
};

// The Clock app's controls on the host. Each future carries the host's answer:
// true when the press was made, false for false or a null reply. An error
// reply, the not-implemented reply and a reply of any other kind fail the
// future with that error; nothing throws. No call names a timer.
class ClockAwarenessControl final {
 public:
  ClockAwarenessControl() = delete;
  // Presses Pause, or Resume when that shows: pausing and resuming are one call.
  static tk::Future<bool> pauseTimer();
  static tk::Future<bool> cancelTimer();
  static tk::Future<bool> stop();
  static tk::Future<bool> lap();
  // "stop", "snooze" or "repeat" on the ringing banner.
  static tk::Future<bool> ringingAction(std::string_view action);
};

}  // namespace ui

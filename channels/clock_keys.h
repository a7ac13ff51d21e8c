#pragma once

// Names, keys and values of the two Clock-app channels, shared by the UI
// reader and control sender and the host encoder so both sides spell them
// once. Plain constants only: the host includes this file, so it must not
// pull in any UI code.

#include <string_view>

namespace ui::clock {

// The event stream of snapshots: one at listen, one a second, one per ringing change.
inline constexpr std::string_view kUpdatesChannel = "marovell/clock-activity/updates";
// The method channel the UI layer operates the Clock app's controls on.
inline constexpr std::string_view kControlChannel = "marovell/clock-awareness/control";

// Keys of one snapshot. "stopwatch" is always present: null when none runs.
inline constexpr std::string_view kIsRinging = "isRinging";
inline constexpr std::string_view kIsScheduledAlarmRinging = "isScheduledAlarmRinging";
inline constexpr std::string_view kTimers = "timers";
inline constexpr std::string_view kStopwatch = "stopwatch";
inline constexpr std::string_view kAlarms = "alarms";

// The most seconds, either way, that any number of a snapshot may hold: the
// UI layer keeps them as whole milliseconds of a 64-bit microsecond duration.
// The host leaves out a record with a number beyond it, or one not finite.
inline constexpr double kLargestSeconds = 9'223'372'036'854.0;

// Keys of a timer map; seconds are reals.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kTitle = "title";
inline constexpr std::string_view kRemainingSeconds = "remainingSeconds";
inline constexpr std::string_view kDurationSeconds = "durationSeconds";

// Keys of the stopwatch map ("id" as above); laps are reals, oldest first.
inline constexpr std::string_view kElapsedSeconds = "elapsedSeconds";
inline constexpr std::string_view kLaps = "laps";

// Keys of an alarm map ("id" and "title" as above); hour, minute and the
// repeat schedule are integers.
inline constexpr std::string_view kHour = "hour";
inline constexpr std::string_view kMinute = "minute";
inline constexpr std::string_view kEnabled = "enabled";
inline constexpr std::string_view kRepeatSchedule = "repeatSchedule";

// Control methods; each replies a boolean, never an error. None takes a timer id.
inline constexpr std::string_view kLapMethod = "lap";
inline constexpr std::string_view kStopMethod = "stop";
inline constexpr std::string_view kCancelTimerMethod = "cancelTimer";
inline constexpr std::string_view kPauseTimerMethod = "pauseTimer";
// Takes the map {"action": one of the values below}.
inline constexpr std::string_view kRingingActionMethod = "ringingAction";
inline constexpr std::string_view kRingingActionArgument = "action";

// Values of "action".
inline constexpr std::string_view kActionStop = "stop";
inline constexpr std::string_view kActionSnooze = "snooze";
inline constexpr std::string_view kActionRepeat = "repeat";

}  // namespace ui::clock

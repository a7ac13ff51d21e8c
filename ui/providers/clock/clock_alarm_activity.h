#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ui/engine/activity.h"
#include "ui/providers/clock/clock_awareness_provider.h"

namespace ui {

// What changed in an alarm.
enum class AlarmChangeKind { created, deleted, edited, enabled, disabled };

// "timer-ringing" at `ringingEvent`, without lifetime: the ringing card of the
// soonest timer ("Timer" without one or without a title), with Dismiss and a
// warm Repeat. The shell registers it again on every ringing snapshot.
Activity buildTimerRingingActivity(const ClockAwarenessSnapshot& snapshot, std::function<void()> dismiss,
                                   std::function<void()> repeat);

// "alarm-ringing" at `ringingEvent`, without lifetime: the alarm's time (or
// the local time of `now` without an alarm) and its trimmed title unless that
// is empty or "Alarm", with Snooze and a red Stop.
Activity buildAlarmRingingActivity(const std::optional<ClockAlarm>& alarm, tk::WallTime now,
                                   std::function<void()> snooze, std::function<void()> stop);

// "alarm-alert-" + a process-wide count raised before use (the first ends in
// 1), at `alert` for 3 s: "Alarm Gym Set For 7:00 AM" and the like.
Activity buildAlarmAlertActivity(const ClockAlarm& alarm, AlarmChangeKind kind);

// The text an alarm change shows, and the one it speaks (the kind's words
// lowered, a final full stop).
QString alarmChangeText(const ClockAlarm& alarm, AlarmChangeKind kind);
QString alarmChangeSpokenText(const ClockAlarm& alarm, AlarmChangeKind kind);

}  // namespace ui

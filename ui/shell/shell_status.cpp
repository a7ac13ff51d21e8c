/*
 * Turns each feed's report into a dashboard change, a stack activity or both. Battery lists,
 * alarms and weather are swapped into a remembered value and compared with the one before, so a
 * first report only sets the baseline. Ringing cards follow the flags of each clock snapshot
 * instead, and disaster alerts are filtered by the ids already seen.
 */
#include "ui/shell/shell_status.h"

#include <algorithm>
#include <utility>

#include "channels/clock_keys.h"
#include "ui/providers/clock/clock_alarm_activity.h"
#include "ui/providers/common/local_time.h"
#include "ui/providers/status/status_activities.h"

namespace ui {
namespace {

// The alarm with `id` in a list of alarms, or the list's end.
auto findAlarm(const std::vector<ClockAlarm>& alarms, const std::string& id) {
  // The iterator points into the caller's list, so that list must outlive it.
  return std::ranges::find(alarms, id, &ClockAlarm::id);
}

bool hasAlarm(const std::vector<ClockAlarm>& alarms, const std::string& id) {
  return findAlarm(alarms, id) != alarms.end();
}

bool hasName(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

ShellStatus::ShellStatus(ActivityStack& stack, tk::Scheduler& scheduler, UpdateDashboard updateDashboard)
    : stack_(stack), scheduler_(scheduler), updateDashboard_(std::move(updateDashboard)) {}

void ShellStatus::updateDashboard(DashboardData::Change change) {
  if (!updateDashboard_) return;
  // The change travels inside the function, so it is applied to whatever data the shell holds when
  // it calls it.
  updateDashboard_([change = std::move(change)](DashboardData data) { return data.copyWith(change); });
}

void ShellStatus::handleBattery(const BatterySnapshot& battery) {
  if (disposed_) return;
  updateDashboard({.battery = battery});
}

void ShellStatus::handleBluetoothBatteries(const std::vector<BluetoothDeviceBattery>& devices) {
  if (disposed_) return;
  updateDashboard({.bluetooth = sortedByBatteryAscending(devices)});
  // Gets the feed's own order, not the sorted one, because that order decides which of several new
  // devices is announced.
  detectBluetoothConnectionChanges(devices);
}

void ShellStatus::detectBluetoothConnectionChanges(const std::vector<BluetoothDeviceBattery>& devices) {
  // 1. The first list is the baseline.
  std::vector<std::string> names;
  for (const auto& device : devices) {
    // Each name is kept once, so two devices sharing a name count as one.
    if (!hasName(names, device.name)) names.push_back(device.name);
  }
  // Stored before any return, so the next list is compared with this one even when only one change
  // was told. Going from A, B to B, C announces that A left; C is then known and gets no later
  // notice.
  const auto previous = std::exchange(knownBluetoothNames_, names);
  if (!previous) return;
  // 2. A device gone outweighs one arrived: one notice per list.
  for (const std::string& name : *previous) {
    if (!hasName(names, name)) {
      stack_.registerActivity(buildBluetoothConnectionActivity(false, name));
      return;
    }
  }
  // 3.
  for (const std::string& name : names) {
    if (hasName(*previous, name)) continue;
    // The search cannot fail, since every name was taken from this list; with a shared name the
    // first device gives the battery level.
    const auto device = std::ranges::find(devices, name, &BluetoothDeviceBattery::name);
    stack_.registerActivity(buildBluetoothConnectionActivity(true, name, device->batteryPercent));
    return;
  }
}

// The event itself states the change, so nothing is compared and the known names stay as they are.
void ShellStatus::handleBluetoothClassic(const BluetoothClassicEvent& event) {
  if (disposed_) return;
  stack_.registerActivity(buildBluetoothConnectionActivity(event.connected, event.name, event.batteryPercent));
}

void ShellStatus::handleClock(const ClockAwarenessSnapshot& clock) {
  if (disposed_) return;
  refreshRingingTimerActivity(clock);
  detectAlarmChanges(clock.alarms);
  const std::optional<ClockAlarm> next = nextAlarmFrom(clock.alarms, scheduler_.now());
  // With no alarm ahead the clear flag goes along with the empty value, to tell "no next alarm"
  // from a field left unset.
  updateDashboard({.nextAlarm = next, .clearNextAlarm = !next});
}

void ShellStatus::refreshRingingTimerActivity(const ClockAwarenessSnapshot& clock) {
  // Registering again on every snapshot refreshes a card in place.
  // 1.
  if (clock.isRinging) {
    stack_.registerActivity(
        buildTimerRingingActivity(clock, ringingAction(clock::kActionStop), ringingAction(clock::kActionRepeat)));
  } else {
    stack_.remove(kTimerRingingActivityId);
  }
  // 2.
  if (clock.isScheduledAlarmRinging) {
    // The ringing flag alone decides whether the card shows; the alarm passed in may be none when
    // no listed time is near now.
    stack_.registerActivity(buildAlarmRingingActivity(alarmFiringNow(clock.alarms), scheduler_.now(),
                                                      ringingAction(clock::kActionSnooze),
                                                      ringingAction(clock::kActionStop)));
  } else {
    stack_.remove(kAlarmRingingActivityId);
  }
}

std::function<void()> ShellStatus::ringingAction(std::string_view action) const {
  // The card may be tapped after the shell has gone; the host's answer
  // changes nothing here, so it is not awaited.
  return [this, weak = alive_.handle(), action = std::string(action)] {
    // The handle is tested first because disposed_ belongs to this object and may not be read once
    // it is gone. The action is held as a string of its own, since the view passed in may not last
    // until the tap.
    if (weak.expired() || disposed_) return;
    (void)ClockAwarenessControl::ringingAction(action);
  };
}

std::optional<ClockAlarm> ShellStatus::alarmFiringNow(const std::vector<ClockAlarm>& alarms) const {
  // Enabled or not: a one-time alarm may be switched off while it rings.
  const auto firing = std::ranges::find_if(alarms, [this](const ClockAlarm& alarm) { return isAtAlarmTime(alarm); });
  if (firing == alarms.end()) return std::nullopt;
  return *firing;
}

// Raises at most one alert per snapshot, by returning at the first match in the order below. An
// alarm both moved and switched on is therefore told only as edited. The new list is stored before
// the comparisons, so changes passed over are not told later.
void ShellStatus::detectAlarmChanges(const std::vector<ClockAlarm>& alarms) {
  // 1. One alarm per id, at its first place, with the last of its values.
  std::vector<ClockAlarm> current;
  for (const ClockAlarm& alarm : alarms) {
    // Without this merging, a repeated id could be compared by an outdated entry, as findAlarm
    // stops at the first match.
    if (auto kept = std::ranges::find(current, alarm.id, &ClockAlarm::id); kept != current.end()) {
      *kept = alarm;
    } else {
      current.push_back(alarm);
    }
  }
  const auto previous = std::exchange(knownAlarms_, current);
  if (!previous) return;
  const auto alert = [this](const ClockAlarm& alarm, AlarmChangeKind kind) {
    stack_.registerActivity(buildAlarmAlertActivity(alarm, kind));
  };
  // 2. Deleted.
  for (const ClockAlarm& before : *previous) {
    if (!hasAlarm(current, before.id)) return alert(before, AlarmChangeKind::deleted);
  }
  // 3. Edited.
  for (const ClockAlarm& alarm : current) {
    const auto before = findAlarm(*previous, alarm.id);
    // Ids without an earlier entry are left to the last step.
    if (before == previous->end()) continue;
    // Only the time of day counts as an edit here; other differing fields give no edited alert.
    if (before->hour != alarm.hour || before->minute != alarm.minute) return alert(alarm, AlarmChangeKind::edited);
  }
  // 4. Enabled or disabled; the Clock app's own switch-off after ringing is no news.
  for (const ClockAlarm& alarm : current) {
    const auto before = findAlarm(*previous, alarm.id);
    if (before == previous->end() || before->enabled == alarm.enabled) continue;
    if (alarm.enabled) return alert(alarm, AlarmChangeKind::enabled);
    // A switch-off close to the alarm's time is passed over without ending the loop, so another
    // alarm changed in the same snapshot can still be told.
    if (!looksLikeAutoDisable(alarm)) return alert(alarm, AlarmChangeKind::disabled);
  }
  // 5. Created.
  for (const ClockAlarm& alarm : current) {
    if (!hasAlarm(*previous, alarm.id)) return alert(alarm, AlarmChangeKind::created);
  }
}

bool ShellStatus::looksLikeAutoDisable(const ClockAlarm& alarm) const { return isAtAlarmTime(alarm); }

bool ShellStatus::isAtAlarmTime(const ClockAlarm& alarm) const {
  const tk::WallTime now = scheduler_.now();
  // At 23:59:20 an alarm for 00:00 is matched with the coming midnight, 40 s away, and counts as
  // now. A distance of exactly 60 s still counts.
  const tk::WallTime at = nearestAt(now, alarm.hour, alarm.minute);
  return (at < now ? now - at : at - now) <= kAlarmMoment;
}

void ShellStatus::handleWiFi(const WiFiConnectionEvent& event) {
  if (disposed_) return;
  updateDashboard({.wifi = DashboardWiFi{event.name, event.connected}});
  // The state found at listening only seeds the dashboard.
  if (!event.baseline) stack_.registerActivity(buildWiFiConnectionActivity(event.connected, event.name));
}

void ShellStatus::handleWeather(const WeatherSnapshot& weather) {
  if (disposed_) return;
  updateDashboard({.weather = weather});
  // Stored on every snapshot, so calm to severe alerts, severe to severe stays quiet, and a return
  // to severe after a calm snapshot alerts again.
  const std::optional<bool> wasSevere = std::exchange(wasSevere_, weather.isSevere);
  if (weather.isSevere && wasSevere && !*wasSevere) {
    stack_.registerActivity(buildSevereWeatherAlertActivity(weather));
  }
}

void ShellStatus::handleCalamity(const CalamityAlert& alert) {
  if (disposed_) return;
  // insert reports true only for a new id, so a later alert with the same id is dropped even if
  // its content differs.
  if (seenCalamities_.insert(alert.id).second) stack_.registerActivity(buildCalamityAlertActivity(alert));
}

}  // namespace ui

#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/clock/clock_awareness_provider.h"
#include "ui/providers/dashboard/dashboard_tasks.h"
#include "ui/providers/status/status_providers.h"

namespace ui {

// The shell's rules for the status and Clock-app feeds: what each battery,
// Bluetooth, Wi-Fi, weather, disaster and clock report changes on the
// dashboard, which notices and ringing cards it registers, and what the
// previous reports were, since most notices tell a change. Borrows the stack
// and the scheduler, which must outlive it. Loop-thread only; not copyable.
class ShellStatus final {
 public:
  // Applies a change to the shell's dashboard data.
  using DashboardChange = std::function<DashboardData(DashboardData)>;
  using UpdateDashboard = std::function<void(const DashboardChange&)>;

  // A time of day this close to now counts as now: the alarm rings, or the
  // Clock app switched off an alarm that just rang.
  static constexpr tk::Duration kAlarmMoment = tk::seconds(60);

  ShellStatus(ActivityStack& stack, tk::Scheduler& scheduler, UpdateDashboard updateDashboard);
  ShellStatus(const ShellStatus&) = delete;
  ShellStatus& operator=(const ShellStatus&) = delete;

  // One report of each feed.
  void handleBattery(const BatterySnapshot& battery);
  // The first list only sets what is known: it raises no notice.
  void handleBluetoothBatteries(const std::vector<BluetoothDeviceBattery>& devices);
  void handleBluetoothClassic(const BluetoothClassicEvent& event);
  // The ringing cards, the alarm-change notice and the dashboard's next alarm.
  // The caller keeps the snapshot itself and refreshes the task list.
  void handleClock(const ClockAwarenessSnapshot& clock);
  void handleWiFi(const WiFiConnectionEvent& event);
  // Notices only a change to severe, never the first snapshot.
  void handleWeather(const WeatherSnapshot& weather);
  // Each alert id is shown once per run.
  void handleCalamity(const CalamityAlert& alert);

  // After it, no handler and no ringing card's button changes anything.
  void dispose() { disposed_ = true; }

 private:
  void detectBluetoothConnectionChanges(const std::vector<BluetoothDeviceBattery>& devices);
  void refreshRingingTimerActivity(const ClockAwarenessSnapshot& clock);
  std::optional<ClockAlarm> alarmFiringNow(const std::vector<ClockAlarm>& alarms) const;
  void detectAlarmChanges(const std::vector<ClockAlarm>& alarms);
  bool looksLikeAutoDisable(const ClockAlarm& alarm) const;
  // The alarm's time of day lies within kAlarmMoment of now, taken on the
  // day that brings it nearest, so that midnight splits nothing.
  bool isAtAlarmTime(const ClockAlarm& alarm) const;
  // Hands `change` to the shell's dashboard.
  void updateDashboard(DashboardData::Change change);
  // A ringing card's button: sends `action` unless this is gone or disposed.
  std::function<void()> ringingAction(std::string_view action) const;

  ActivityStack& stack_;
  tk::Scheduler& scheduler_;
  UpdateDashboard updateDashboard_;

  // Names of the last Bluetooth list, in its order; none before the first.
  std::optional<std::vector<std::string>> knownBluetoothNames_;
  // Alarms of the last clock snapshot, one per id, in its order; none before the first.
  std::optional<std::vector<ClockAlarm>> knownAlarms_;
  std::optional<bool> wasSevere_;
  std::set<std::string> seenCalamities_;
  bool disposed_{false};
  tk::LifeGuard alive_;
};

}  // namespace ui

#include "ui/providers/dashboard/dashboard_tasks.h"

#include <algorithm>

#include "ui/providers/common/local_time.h"

namespace ui {

const std::shared_ptr<const DashboardActions>& DashboardActions::none() {
  static const auto shared = std::make_shared<const DashboardActions>(DashboardActions{
      .startAutoCollapse = [] {},
      .pauseTimer = [](const TimerTask&) {},
      .resumeTimer = [](const TimerTask&) {},
      .cancelTimer = [](const TimerTask&) {},
      .hoverDone = [](const DownloadDoneTask&, bool) {},
      .dismissDone = [](const DownloadDoneTask&) {},
      .focusTask = [](const DashboardTask&, QRectF) {},
      .callTileAction = [](const CallTask&, CallAction) {},
  });
  return shared;
}

DashboardData DashboardData::copyWith(const Change& change) const {
  DashboardData next = *this;
  if (change.battery) next.battery = change.battery;
  if (change.weather) next.weather = change.weather;
  if (change.wifi) next.wifi = change.wifi;
  if (change.bluetooth) next.bluetooth = *change.bluetooth;
  if (change.clearNextAlarm) {
    next.nextAlarm.reset();
  } else if (change.nextAlarm) {
    next.nextAlarm = change.nextAlarm;
  }
  if (change.tasks) next.tasks = *change.tasks;
  if (change.actions) next.actions = change.actions;
  return next;
}

bool DashboardData::isEmpty() const {
  return !battery && !weather && !wifi && !nextAlarm && bluetooth.empty() && tasks.empty();
}

const DashboardActionsPtr& DashboardData::actionsOrNone() const { return actions ? actions : DashboardActions::none(); }

std::optional<ClockAlarm> nextAlarmFrom(const std::vector<ClockAlarm>& alarms, tk::WallTime now) {
  std::optional<ClockAlarm> best;
  tk::Duration bestDistance{};
  for (const auto& alarm : alarms) {
    // 1. Only enabled alarms ring.
    if (!alarm.enabled) continue;
    // 2. Today at its time, or the next calendar day at its time when that
    //    has passed (equal counts as passed). Not 24 hours on: the night the
    //    clocks go back that would ring an hour early on the wall clock and
    //    pass over an alarm later this evening.
    auto next = todayAt(now, alarm.hour, alarm.minute);
    if (next <= now) next = tomorrowAt(now, alarm.hour, alarm.minute);
    // 3. The soonest wins; the earlier in the list keeps a tie.
    const auto distance = next - now;
    if (!best || distance < bestDistance) {
      best = alarm;
      bestDistance = distance;
    }
  }
  return best;
}

DashboardTasks sortTasks(const DashboardTasks& tasks, tk::WallTime now) {
  struct Ranked {
    int rank;
    DashboardTaskPtr task;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(tasks.size());
  for (const auto& task : tasks) ranked.push_back({task->rank(now), task});
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.task->seen > b.task->seen;
  });
  DashboardTasks sorted;
  sorted.reserve(ranked.size());
  for (auto& entry : ranked) sorted.push_back(std::move(entry.task));
  return sorted;
}

}  // namespace ui

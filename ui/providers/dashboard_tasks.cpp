/*
 * Provides a shared set of callbacks that do nothing, and orders dashboard tasks by pairing each
 * one with its rank, sorting the pairs and unpacking them into a new list.
 */
#include "ui/providers/dashboard_tasks.h"

#include <algorithm>

namespace ui {

const std::shared_ptr<const DashboardActions>& DashboardActions::none() {
  // Each of the eight callbacks is filled in, so a holder of this instance can call them without
  // testing for an empty std::function, which throws when called.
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

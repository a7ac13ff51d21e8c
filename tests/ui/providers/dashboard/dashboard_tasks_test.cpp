/*
 * Checks how dashboard tasks are put in order and which of them count as time-bound. Fake tasks
 * with a chosen kind and time go through sortTasks, and idsOf reduces the result to ids so that
 * one comparison covers the whole order.
 */
#include "ui/providers/dashboard/dashboard_tasks.h"

#include <gtest/gtest.h>

#include "ui/dashboard_test_tasks.h"

namespace ui {
namespace {

using dashboard_test::fakeTask;
using Kind = DashboardTaskKind;

std::vector<std::string> idsOf(const DashboardTasks& tasks) {
  std::vector<std::string> ids;
  for (const auto& task : tasks) ids.push_back(task->id());
  return ids;
}

TEST(SortTasksTest, OrdersByRankThenNewestFirst) {
  const DashboardTasks tasks{
      fakeTask("now-playing", Kind::nowPlaying, 50),  fakeTask("call:a", Kind::call, 10),
      fakeTask("download:b", Kind::download, 30),     fakeTask("download-done:1", Kind::downloadDone, 20),
      fakeTask("stopwatch", Kind::stopwatch, 5),
  };
  // Now-playing carries the largest time, 50, and still ends up last, so kind outweighs time. The
  // other four come out by falling time: 30, 20, 10, 5.
  const auto sorted = sortTasks(tasks);
  EXPECT_EQ(idsOf(sorted), (std::vector<std::string>{"download:b", "download-done:1", "call:a", "stopwatch",
                                                     "now-playing"}));
  // The argument keeps its order.
  EXPECT_EQ(tasks.front()->id(), "now-playing");
}

// With kind and time equal, only a stable sort keeps the input order.
TEST(SortTasksTest, FullTiesKeepTheGivenOrder) {
  const DashboardTasks tasks{fakeTask("download:1", Kind::download, 7), fakeTask("download:2", Kind::download, 7),
                             fakeTask("download:3", Kind::download, 7)};
  EXPECT_EQ(idsOf(sortTasks(tasks)), (std::vector<std::string>{"download:1", "download:2", "download:3"}));
}

TEST(DashboardTaskTest, OnlyNowPlayingIsNotTimeBound) {
  EXPECT_FALSE(fakeTask("now-playing", Kind::nowPlaying)->isTimeBound());
  EXPECT_TRUE(CallTask(tk::WallTime{}, CallEvent{.id = "7"}).isTimeBound());
  EXPECT_EQ(CallTask(tk::WallTime{}, CallEvent{.id = "7"}).id(), "call:7");
}

}  // namespace
}  // namespace ui

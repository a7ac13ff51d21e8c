/*
 * Checks the pure layout functions, which turn a task list and a page number into rectangles for
 * the expanded dashboard and into a row of chips for the collapsed one. The first task keeps the
 * top slot while paging goes through the rest in the second slot. No views or clock are involved,
 * so the expected values are exact coordinates in a 348 by 124 area. The last test checks that the
 * glyph names used for tasks and cards exist in their fonts.
 */
#include "ui/providers/dashboard/dashboard_layout.h"

#include <gtest/gtest.h>

#include "ui/dashboard_test_tasks.h"

namespace ui {
namespace {

using dashboard_test::fakeTask;
using Kind = DashboardTaskKind;

// Builds a rectangle from its four edges. QRectF's constructor from four numbers takes a width and
// a height instead.
QRectF edges(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

DashboardTasks tasksOf(int count) {
  DashboardTasks tasks;
  for (int i = 0; i < count; ++i) tasks.push_back(fakeTask("t" + std::to_string(i), Kind::download, i));
  return tasks;
}

TEST(DashboardLayoutTest, NoTasksLeaveTheDashboardIdle) {
  const auto layout = layoutExpanded({}, 0);
  EXPECT_EQ(layout.mode, DashboardMode::idle);
  EXPECT_TRUE(layout.placements.empty());
  EXPECT_FALSE(layout.switcher);
}

TEST(DashboardLayoutTest, PlacesOneOrTwoTasksWithoutSwitcher) {
  const auto call = fakeTask("call:1", Kind::call);
  const auto timer = fakeTask("timer:1", Kind::timer);
  const auto nowPlaying = fakeTask("now-playing", Kind::nowPlaying);
  // The header takes the top 26. A full tile is 98 high; two tiles share that as 52 and 40 with a
  // gap of 6, as 52 + 6 + 40 = 98.
  const struct {
    const char* name;
    DashboardTasks tasks;
    DashboardMode mode;
    std::vector<std::pair<QRectF, TileSize>> expected;
  } cases[] = {
      {"a call alone is full below the header", {call}, DashboardMode::tasks, {{edges(0, 26, 348, 124), TileSize::full}}},
      {"now playing alone takes the bottom 40 pt",
       {nowPlaying},
       DashboardMode::nowPlayingOnly,
       {{edges(0, 84, 348, 124), TileSize::secondary}}},
      {"two tasks span the full width",
       {timer, call},
       DashboardMode::tasks,
       {{edges(0, 26, 348, 78), TileSize::primary}, {edges(0, 84, 348, 124), TileSize::secondary}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout = layoutExpanded(c.tasks, 0);
    EXPECT_EQ(layout.mode, c.mode);
    EXPECT_FALSE(layout.switcher);
    ASSERT_EQ(layout.placements.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // Placements come in the order of the tasks, without any sorting here.
      EXPECT_EQ(layout.placements[i].task, c.tasks[i]);
      EXPECT_EQ(layout.placements[i].rect, c.expected[i].first);
      EXPECT_EQ(layout.placements[i].size, c.expected[i].second);
      // Ties tileHeight() to the rectangles, so the two can't drift apart.
      EXPECT_EQ(layout.placements[i].rect.height(), tileHeight(c.expected[i].second));
    }
  }
}

TEST(DashboardLayoutTest, ThreeTasksShowTheSwitcherBesideANarrowSecondSlot) {
  const DashboardTasks tasks{fakeTask("timer:1", Kind::timer), fakeTask("call:1", Kind::call),
                             fakeTask("download:1", Kind::download)};
  const auto layout = layoutExpanded(tasks, 0);
  ASSERT_EQ(layout.placements.size(), 2u);
  EXPECT_EQ(layout.placements[1].task->id(), "call:1");
  // The second slot gives up 70 of its 348: a gap of 6 and the switcher's 64.
  EXPECT_EQ(layout.placements[1].rect, edges(0, 84, 278, 124));
  ASSERT_TRUE(layout.switcher);
  EXPECT_EQ(layout.switcher->rect, edges(284, 84, 348, 124));
  EXPECT_EQ(layout.switcher->hiddenCount, 1);
  EXPECT_EQ(layout.switcher->next->id(), "download:1");
  EXPECT_EQ(layout.switcher->index, 0);
  // There are two pages because only the call and the download take turns; the timer stays on
  // both.
  EXPECT_EQ(layout.switcher->length, 2);
}

TEST(DashboardLayoutTest, PageIndexWrapsInBothDirections) {
  const auto eight = tasksOf(8);
  // The index is the page modulo the number of pages, brought up to 0 or more, since % in C++
  // keeps a negative sign. Four tasks have three pages: -7 gives 2, which shows t3, and 301 gives
  // 1, which shows t2. The task shown is t(index + 1), as t0 stays in the top slot.
  const struct {
    int tasks;
    int page;
    int index;
    const char* shown;
    const char* next;
  } cases[] = {
      {8, 0, 0, "t1", "t2"},
      {8, 5, 5, "t6", "t1"},  // the rest is cut to six: t7 is never shown
      {8, 6, 0, "t1", "t2"},  // six turns of next come back to the first page
      {3, -1, 1, "t2", "t1"},
      {4, -1, 2, "t3", "t1"},  // previous from the first of three pages
      {4, -7, 2, "t3", "t1"},
      {4, 301, 1, "t2", "t3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tasks) + " tasks, page " + std::to_string(c.page));
    const auto tasks = DashboardTasks(eight.begin(), eight.begin() + c.tasks);
    const auto layout = layoutExpanded(tasks, c.page);
    ASSERT_TRUE(layout.switcher);
    EXPECT_EQ(layout.switcher->index, c.index);
    EXPECT_EQ(layout.placements[1].task->id(), c.shown);
    EXPECT_EQ(layout.switcher->next->id(), c.next);
    // Counts every task that is not on screen, including those beyond the sixth page: eight tasks
    // give 6.
    EXPECT_EQ(layout.switcher->hiddenCount, c.tasks - 2);
    EXPECT_EQ(layout.switcher->length, std::min(c.tasks - 1, 6));
  }
}

TEST(DashboardLayoutTest, CollapsedRowKeepsTwoChipsAndNarrowsThePrimary) {
  const auto timer = fakeTask("timer:1", Kind::timer);
  const auto tasks = DashboardTasks{timer, fakeTask("call:1", Kind::call), fakeTask("download:1", Kind::download),
                                    fakeTask("download:2", Kind::download), fakeTask("now-playing", Kind::nowPlaying)};
  // The first chip takes 45 from the primary's 229, the second another 28, and the overflow count
  // 28 more: 229, 184, 156, 128. With five tasks, one primary and two chips leave an overflow of
  // 2.
  const struct {
    int count;
    std::size_t chips;
    int overflow;
    double width;
  } cases[] = {{1, 0, 0, 229}, {2, 1, 0, 184}, {3, 2, 0, 156}, {5, 2, 2, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const auto layout = layoutCollapsed(DashboardTasks(tasks.begin(), tasks.begin() + c.count));
    EXPECT_EQ(layout.primary, timer);
    EXPECT_EQ(layout.chips.size(), c.chips);
    EXPECT_EQ(layout.overflow, c.overflow);
    EXPECT_EQ(layout.primaryWidth(), c.width);
    // Now playing gets its own field only when it is alone. Among five tasks it is simply part of
    // the overflow.
    EXPECT_FALSE(layout.nowPlaying);
  }
}

TEST(DashboardLayoutTest, CollapsedRowOfNowPlayingAloneHasNoPrimary) {
  const auto nowPlaying = fakeTask("now-playing", Kind::nowPlaying);
  const auto layout = layoutCollapsed({nowPlaying});
  EXPECT_FALSE(layout.primary);
  EXPECT_EQ(layout.nowPlaying, nowPlaying);
  EXPECT_TRUE(layout.chips.empty());
  EXPECT_EQ(layout.overflow, 0);

  // An empty list must give an empty row, without reading a first task.
  const auto empty = layoutCollapsed({});
  EXPECT_FALSE(empty.primary);
  EXPECT_FALSE(empty.nowPlaying);
}

TEST(DashboardLayoutTest, EveryTaskGlyphResolvesInItsFont) {
  // The kinds are listed by hand, so a new kind has to be added here to be checked.
  for (const auto kind : {Kind::nowPlaying, Kind::download, Kind::downloadDone, Kind::timer, Kind::stopwatch,
                          Kind::call}) {
    const auto glyph = glyphForTask(kind);
    // The lookup uses the font that comes with the glyph, as a name is only valid within its own
    // font.
    EXPECT_TRUE(tk::iconGlyphExists(glyph.font, glyph.name)) << glyph.name.toStdString();
  }
  // Every other glyph of the dashboard's rows, cards and tiles.
  for (const char* name :
       {"chevron_right", "skip_previous", "skip_next", "play_arrow", "pause", "stop", "close", "cloud_off", "alarm",
        "alarm_off", "bolt", "wifi", "wifi_off", "bluetooth", "battery_full", "battery_charging_full", "copy_all",
        "arrow_upward", "folder_zip", "swap_vert"}) {
    // Glyphs are looked up by string, so the compiler can't catch a misspelt name; this check
    // does.
    EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::material, name)) << name;
  }
}

}  // namespace
}  // namespace ui

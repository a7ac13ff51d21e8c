/*
 * Works out where tasks sit in the expanded and collapsed dashboard and picks the view that shows
 * each one. The two layout functions take a list that is already sorted and trust its order: the
 * front task gets the main place, and nothing is sorted again here. The build functions then
 * switch on a task's kind and pass it to the tile code for that kind. No state is kept between
 * calls, so paging depends only on the index passed in.
 */
#include "ui/providers/dashboard/dashboard_layout.h"

#include <algorithm>

#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "ui/providers/dashboard/tiles/dashboard_tile_call.h"
#include "ui/providers/dashboard/tiles/dashboard_tile_clock.h"
#include "ui/providers/dashboard/tiles/dashboard_tile_downloads.h"
#include "ui/providers/dashboard/tiles/dashboard_tile_media.h"

namespace ui {
namespace {

// Limits paging to the six tasks after the first; tasks past that limit still count in the
// switcher's hiddenCount.
constexpr int kMaxPages = 6;
constexpr int kMaxChips = 2;

QRectF edges(double left, double top, double right, double bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// `value` modulo `n` as a number from 0 to n − 1, also for a negative value.
int wrapped(int value, int n) {
  // In C++ the remainder takes the sign of `value`, so −1 with three pages gives −1 and becomes 2.
  // `n` must be positive; layoutExpanded() calls this with at least 2.
  const int r = value % n;
  return r < 0 ? r + n : r;
}

}  // namespace

// These heights have to agree with the rectangles in layoutExpanded(): 124 − 26 = 98, 78 − 26 = 52
// and 124 − 84 = 40. Change both together.
double tileHeight(TileSize size) {
  switch (size) {
    case TileSize::full: return 98;
    case TileSize::primary: return 52;
    case TileSize::secondary: return 40;
  }
  return 40;
}

std::string_view tileSizeName(TileSize size) {
  switch (size) {
    case TileSize::full: return "full";
    case TileSize::primary: return "primary";
    case TileSize::secondary: return "secondary";
  }
  return "secondary";
}

// The primary gives up width as the row fills: 229 with no chips, 184 beside one, 156 beside two,
// and 128 once an overflow count is present.
double CollapsedLayout::primaryWidth() const {
  if (chips.empty() && overflow == 0) return 229;
  if (overflow == 0 && chips.size() < 2) return 184;
  if (overflow == 0) return 156;
  return 128;
}

ExpandedLayout layoutExpanded(const DashboardTasks& sortedTasks, int pageIndex) {
  ExpandedLayout layout;
  if (sortedTasks.empty()) return layout;
  const auto& first = sortedTasks.front();
  if (sortedTasks.size() == 1) {
    // Now playing on its own stays in the bottom slot and sets its own mode; another single task
    // takes both slots as one full tile.
    if (first->kind() == DashboardTaskKind::nowPlaying) {
      layout.mode = DashboardMode::nowPlayingOnly;
      layout.placements.push_back({first, edges(0, 84, 348, 124), TileSize::secondary});
    } else {
      layout.mode = DashboardMode::tasks;
      layout.placements.push_back({first, edges(0, 26, 348, 124), TileSize::full});
    }
    return layout;
  }

  layout.mode = DashboardMode::tasks;
  layout.placements.push_back({first, edges(0, 26, 348, 78), TileSize::primary});
  // Bounding by size() − 1 keeps the end iterator inside a list shorter than the page limit.
  const auto restEnd = sortedTasks.begin() + 1 + std::min<std::ptrdiff_t>(kMaxPages, sortedTasks.size() - 1);
  const DashboardTasks rest(sortedTasks.begin() + 1, restEnd);
  if (sortedTasks.size() == 2) {
    layout.placements.push_back({rest.front(), edges(0, 84, 348, 124), TileSize::secondary});
    return layout;
  }
  const int n = static_cast<int>(rest.size());
  // Wrapping keeps the index valid after the list shrinks: page 5 with three tasks left shows page
  // 2.
  const int i = wrapped(pageIndex, n);
  layout.placements.push_back({rest[i], edges(0, 84, kSecondSlotBesideSwitcher, 124), TileSize::secondary});
  // With nine tasks, hiddenCount is 7 while length is 6, and on the last page, index 5, `next`
  // wraps round to the first.
  layout.switcher = SwitcherPlacement{.rect = edges(284, 84, 348, 124),
                                      .hiddenCount = static_cast<int>(sortedTasks.size()) - 2,
                                      .next = rest[wrapped(i + 1, n)],
                                      .index = i,
                                      .length = n};
  return layout;
}

CollapsedLayout layoutCollapsed(const DashboardTasks& sortedTasks) {
  CollapsedLayout layout;
  if (sortedTasks.empty()) return layout;
  const auto& first = sortedTasks.front();
  // sortTasks() ranks now playing behind the other kinds, so finding it in front means nothing
  // time-bound runs; `primary` then stays null.
  if (!first->isTimeBound()) {
    layout.nowPlaying = first;
    return layout;
  }
  layout.primary = first;
  const int others = static_cast<int>(sortedTasks.size()) - 1;
  // Five tasks leave four others: two become chips and overflow is 2. Taking the minimum also
  // keeps the iterators below within the list.
  const int shown = std::min(others, kMaxChips);
  layout.chips.assign(sortedTasks.begin() + 1, sortedTasks.begin() + 1 + shown);
  layout.overflow = others - shown;
  return layout;
}

QColor accentForTask(DashboardTaskKind kind) {
  switch (kind) {
    case DashboardTaskKind::nowPlaying: return tk::argb(0xFFFFFFFF);
    case DashboardTaskKind::download: return tk::argb(0xFF38BDF8);
    case DashboardTaskKind::downloadDone: return tk::argb(0xFF30D158);
    case DashboardTaskKind::timer: return tk::argb(0xFFFF9F0A);
    case DashboardTaskKind::stopwatch: return tk::argb(0xFFFF6933);
    case DashboardTaskKind::call: return tk::argb(0xFF30D158);
  }
  return tk::argb(0xFFFFFFFF);
}

TaskGlyph glyphForTask(DashboardTaskKind kind) {
  switch (kind) {
    case DashboardTaskKind::nowPlaying: return {tk::IconFont::material, "music_note"};
    case DashboardTaskKind::download: return {tk::IconFont::material, "arrow_downward"};
    case DashboardTaskKind::downloadDone: return {tk::IconFont::material, "check"};
    // The outlined timer; Regular's filled one stands for the stopwatch.
    case DashboardTaskKind::timer: return {tk::IconFont::outline, "timer"};
    case DashboardTaskKind::stopwatch: return {tk::IconFont::material, "timer"};
    case DashboardTaskKind::call: return {tk::IconFont::material, "videocam"};
  }
  return {tk::IconFont::material, "music_note"};
}

tk::ViewPtr buildTaskTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions,
                          double width) {
  if (!task) return nullptr;
  switch (task->kind()) {
    case DashboardTaskKind::call: return callTile(task, size, actions, width);
    case DashboardTaskKind::timer:
    case DashboardTaskKind::stopwatch: return clockTile(task, size, actions, width);
    case DashboardTaskKind::download:
    case DashboardTaskKind::downloadDone: return downloadTile(task, size, actions, width);
    case DashboardTaskKind::nowPlaying: return nowPlayingTile(task, size, actions, width);
  }
  // Reached only by a value outside the enumerators. Without a default case, the compiler can warn
  // when a new kind is not handled.
  return nullptr;
}

tk::ViewPtr buildTaskChip(const DashboardTaskPtr& task, bool wideNowPlaying) {
  if (!task) return nullptr;
  switch (task->kind()) {
    case DashboardTaskKind::call: return callChip(task);
    case DashboardTaskKind::timer:
    case DashboardTaskKind::stopwatch: return clockChip(task);
    case DashboardTaskKind::download:
    case DashboardTaskKind::downloadDone: return downloadChip(task);
    case DashboardTaskKind::nowPlaying: return nowPlayingChip(task, wideNowPlaying);
  }
  return nullptr;
}

tk::ViewPtr buildCollapsedPrimary(const DashboardTaskPtr& task, double width) {
  if (!task) return nullptr;
  switch (task->kind()) {
    case DashboardTaskKind::call: return callCollapsedPrimary(task, width);
    case DashboardTaskKind::timer:
    case DashboardTaskKind::stopwatch: return clockCollapsedPrimary(task, width);
    case DashboardTaskKind::download:
    case DashboardTaskKind::downloadDone: return downloadCollapsedPrimary(task, width);
    // layoutCollapsed() does not make now playing the primary, so this case only returns an empty
    // box of the row's height.
    case DashboardTaskKind::nowPlaying: return tk::make<tk::SizedBox>(width, 41.0);
  }
  return nullptr;
}

}  // namespace ui

#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/views/icon.h"
#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

// The tile sizes of the expanded dashboard, each with its height.
enum class TileSize { full, primary, secondary };
double tileHeight(TileSize size);
// "full", "primary" or "secondary": part of a tile body's identity.
std::string_view tileSizeName(TileSize size);

// What the expanded dashboard shows behind its tiles.
enum class DashboardMode { idle, nowPlayingOnly, tasks };

// Width and height of the expanded dashboard's content box.
inline constexpr double kDashboardWidth = 348;
inline constexpr double kDashboardHeight = 124;
// Width of the second slot when the queue switcher stands beside it.
inline constexpr double kSecondSlotBesideSwitcher = 278;

// One tile of the expanded dashboard, in the content box's coordinates.
struct TilePlacement {
  DashboardTaskPtr task;
  QRectF rect;
  TileSize size{TileSize::full};
};

// The button that pages through the tasks that do not fit.
struct SwitcherPlacement {
  QRectF rect;
  int hiddenCount{0};  // tasks beyond the two on show
  DashboardTaskPtr next;
  int index{0};   // the page shown, 0-based
  int length{0};  // number of pages, at most 6
};

struct ExpandedLayout {
  DashboardMode mode{DashboardMode::idle};
  std::vector<TilePlacement> placements;  // primary first
  std::optional<SwitcherPlacement> switcher;
};

struct CollapsedLayout {
  DashboardTaskPtr primary;  // null when nothing time-bound runs
  DashboardTasks chips;      // at most two
  int overflow{0};
  DashboardTaskPtr nowPlaying;  // null unless now playing is the only task

  // Width of the primary's box in the collapsed row.
  double primaryWidth() const;
};

// Places the sorted tasks on the expanded dashboard showing page `pageIndex`
// of the tasks after the first; any integer is taken modulo the page count.
ExpandedLayout layoutExpanded(const DashboardTasks& sortedTasks, int pageIndex);
// Places the sorted tasks in the collapsed row.
CollapsedLayout layoutCollapsed(const DashboardTasks& sortedTasks);

// The colour and glyph that stand for a kind of task on the queue switcher.
QColor accentForTask(DashboardTaskKind kind);
struct TaskGlyph {
  tk::IconFont font;
  QString name;
};
TaskGlyph glyphForTask(DashboardTaskKind kind);

// The views of a task, from the tile files by the task's class; null for a
// class none of them knows. A tile fills exactly `width` by its size's
// height; a chip and a collapsed primary fit the 41 pt pill row.
tk::ViewPtr buildTaskTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions, double width);
tk::ViewPtr buildTaskChip(const DashboardTaskPtr& task, bool wideNowPlaying = false);
tk::ViewPtr buildCollapsedPrimary(const DashboardTaskPtr& task, double width);

}  // namespace ui

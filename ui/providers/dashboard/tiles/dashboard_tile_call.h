#pragma once

#include <QString>

#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

// The call's tile in the deck: the app's mark, the name, a second line, the
// live dot with the running length and an Open capsule. Any other kind of
// task gives an empty box of the slot.
tk::ViewPtr callTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions, double width);
// The call's chip in the collapsed row: the app's mark in a green-rimmed tile.
tk::ViewPtr callChip(const DashboardTaskPtr& task);
// The call as the collapsed row's primary: mark, name, and the live dot only
// when the row is wider than 190 pt, then the running length.
tk::ViewPtr callCollapsedPrimary(const DashboardTaskPtr& task, double width);

// The trimmed app name, or "Call" without one.
QString callAppLabel(const CallEvent& event);

}  // namespace ui

#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

// A running or just finished transfer's tile in the deck. Any other kind of
// task gives an empty box of the slot.
tk::ViewPtr downloadTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions, double width);
// The transfer's chip in the collapsed row: its progress ring, or a check once done.
tk::ViewPtr downloadChip(const DashboardTaskPtr& task);
// The transfer as the collapsed row's primary line.
tk::ViewPtr downloadCollapsedPrimary(const DashboardTaskPtr& task, double width);

// "Downloaded", "Copied", ... : what a finished transfer did.
QString transferPastTense(TransferOperation operation);
// "1.5 of 3.9 MB": both counts in the unit of the total.
QString compactBytes(std::int64_t done, std::int64_t total);

}  // namespace ui

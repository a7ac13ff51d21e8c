#pragma once

#include <functional>
#include <memory>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

// A Clock timer's or the stopwatch's tile in the deck, counting on its own
// and carrying its controls. Any other kind of task gives an empty box of the slot.
tk::ViewPtr clockTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions, double width);
// The timer's or the stopwatch's chip in the collapsed row.
tk::ViewPtr clockChip(const DashboardTaskPtr& task);
// The timer or the stopwatch as the collapsed row's primary line.
tk::ViewPtr clockCollapsedPrimary(const DashboardTaskPtr& task, double width);

// What a timer tile shows as left: the stored remainder while paused, else
// the remainder now.
tk::Duration timerRemaining(const TimerTask& task, tk::WallTime now);
// The share of the timer still to run, 0 to 1; 0 without a positive duration.
double timerFraction(const TimerTask& task, tk::WallTime now);

// Rebuilds `builder`'s view every `interval` while `enabled`; without that,
// no timer runs and the view stays as last built.
class Ticking final : public tk::StatefulView {
 public:
  using BuildFn = std::function<tk::ViewPtr(tk::BuildContext&)>;
  Ticking(tk::Duration interval, bool enabled, BuildFn builder)
      : interval(interval), enabled(enabled), builder(std::move(builder)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  tk::Duration interval;
  bool enabled;
  BuildFn builder;
};

}  // namespace ui

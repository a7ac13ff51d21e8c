#pragma once

#include <memory>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/text.h"
#include "toolkit/views/view.h"

namespace ui {

// The dashboard's notion of now: the scheduler's wall clock, which the
// helpers of local_time read in the desktop's time zone.
tk::WallTime dashboardClockNow();

// When the dashboard clock next reads the time: 50 ms into the next local minute.
tk::WallTime nextDashboardClockTick(tk::WallTime now);

// The local hour and minute ("09:05"), re-read once a minute on a one-shot
// timer that ends with the view.
class DashboardClock final : public tk::StatefulView {
 public:
  explicit DashboardClock(tk::TextStyle style = defaultStyle()) : style(std::move(style)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  // White, 14 pt, weight 600, tabular figures.
  static tk::TextStyle defaultStyle();

  tk::TextStyle style;
};

}  // namespace ui

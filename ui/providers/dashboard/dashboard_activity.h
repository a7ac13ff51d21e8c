#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "toolkit/views/view.h"
#include "ui/engine/activity.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

inline constexpr const char* kDashboardActivityId = "dashboard";

// The panel's idle face for `data`: the collapsed row and the expanded
// dashboard. Expandable, with the standard hold cue and no lifetime.
Activity buildDashboardActivity(const DashboardData& data);

// What a screen reader hears of the data: with `time`, that time leads and
// the weather is left out. "." when there is nothing to say.
QString dashboardSummary(const DashboardData& data, const std::optional<QString>& time = std::nullopt);

// The expanded dashboard: the information cards or the header strip, and the
// tile deck with its pager over them, in a 348 by 124 box with 6 pt padding.
class DashboardExpanded final : public tk::StatefulView {
 public:
  explicit DashboardExpanded(DashboardData data) : data(std::move(data)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  // How long a page turn's direction lasts.
  static constexpr tk::Duration kDirectionReset = tk::milliseconds(500);

  DashboardData data;
};

// The collapsed dashboard: the task row while something time-bound runs,
// else the clock and the status glyphs.
class DashboardCollapsed final : public tk::StatelessView {
 public:
  explicit DashboardCollapsed(DashboardData data) : data(std::move(data)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  DashboardData data;
};

}  // namespace ui

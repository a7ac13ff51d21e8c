#pragma once

#include <functional>
#include <memory>

#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {

// The tiles of the expanded dashboard over its 348 by 124 box: each follows
// its placement, new tiles enter, departed ones fade as ghosts, a tile that
// moved up pulses its rim, and the second slot pages by swipe when a switcher
// stands beside it.
class TileDeck final : public tk::StatefulView {
 public:
  TileDeck(ExpandedLayout layout, int direction, DashboardActionsPtr actions, std::function<void()> onNext,
           std::function<void()> onPrevious)
      : layout(std::move(layout)),
        direction(direction),
        actions(std::move(actions)),
        onNext(std::move(onNext)),
        onPrevious(std::move(onPrevious)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  ExpandedLayout layout;
  int direction;  // the last page turn: −1, 0 or +1
  DashboardActionsPtr actions;
  std::function<void()> onNext;
  std::function<void()> onPrevious;

  // A swipe over the second slot pages only beyond this speed, in pt/s.
  static constexpr double kSwipeVelocity = 80;
};

}  // namespace ui

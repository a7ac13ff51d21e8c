#pragma once

#include <memory>
#include <optional>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"
#include "ui/engine/activity.h"

namespace ui {

// The thin white line at the bottom of the pill that drains during the last
// moments before the top activity's deadline, and stands full, wider and
// brighter while the pointer holds the pill. Fills its parent; ignores the pointer.
class HoldCue final : public tk::StatefulView {
 public:
  HoldCue(std::optional<tk::WallTime> deadline, bool held, bool compact, std::optional<tk::Duration> span,
          HoldCueStyle style)
      : deadline(deadline), held(held), compact(compact), span(span), style(std::move(style)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  std::optional<tk::WallTime> deadline;  // when the activity ends
  bool held;                             // the pointer rests on the pill
  bool compact;                          // collapsed, hovered or collapsing
  std::optional<tk::Duration> span;      // overrides the style's span
  HoldCueStyle style;
};

}  // namespace ui

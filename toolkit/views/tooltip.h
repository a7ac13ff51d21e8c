#pragma once

#include <QString>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/element.h"

namespace tk {

// Shows `message` in a small dark label once the pointer has rested over
// `child` for `waitDuration`; the label goes when the pointer leaves or
// presses. It is drawn in the root's overlay, centred below the child (above
// it when there is no room below) and kept inside the root's bounds, so it
// needs no window of its own. Timing runs on the scheduler.
class Tooltip final : public StatefulView {
 public:
  Tooltip(QString message, Duration waitDuration, ViewPtr child)
      : message(std::move(message)), waitDuration(waitDuration), child(std::move(child)) {}
  std::unique_ptr<StateBase> createState() const override;

  // The gap between the child and the label, and between the label and the
  // root's edge.
  static constexpr double kGap = 4.0;

  QString message;
  Duration waitDuration;
  ViewPtr child;
};

}  // namespace tk

#pragma once

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "macos/Runner/lock_card/LockScreenCard.h"
#include "toolkit/views/render_box.h"

namespace demo {

// Where a tree shows the node labelled `label` (else, when `orPrefix`, the
// first whose label begins with it): the middle of its rect, in the root's
// coordinates. None when it shows no such node.
std::optional<QPointF> controlCentre(const std::vector<tk::SemanticsNode>& nodes, const QString& label,
                                     bool orPrefix = false);

// Presses and releases the mouse on the lock-screen card's window at the
// control with this label, where the card's tree has it: the path a user's
// click takes. False when the card shows no such control.
bool clickCardControl(runner::LockScreenCard& card, const QString& label);

}  // namespace demo

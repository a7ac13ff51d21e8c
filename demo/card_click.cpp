/*
 * Finds a control by its label among the nodes of a semantics tree and clicks it with a made-up
 * mouse press and release. clickCardControl asks the card for its nodes at each call, has
 * controlCentre turn the label into a point, and sends both events to the card's hosting window.
 */
#include "demo/card_click.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>

#include "toolkit/engine/root_view_widget.h"
#include "toolkit/engine/view_root.h"

namespace demo {

std::optional<QPointF> controlCentre(const std::vector<tk::SemanticsNode>& nodes, const QString& label,
                                     bool orPrefix) {
  auto found = std::find_if(nodes.begin(), nodes.end(), [&](const tk::SemanticsNode& n) { return n.label == label; });
  // The prefix is tried only once no node matches exactly, so a node "Tea" wins even over an
  // earlier "Tea timer".
  if (found == nodes.end() && orPrefix) {
    found = std::find_if(nodes.begin(), nodes.end(),
                         [&](const tk::SemanticsNode& n) { return n.label.startsWith(label); });
  }
  if (found == nodes.end()) return std::nullopt;
  return found->rect.center();
}

bool clickCardControl(runner::LockScreenCard& card, const QString& label) {
  const auto centre = controlCentre(card.root().semantics(), label);
  if (!centre) return false;
  QWidget& window = card.hostingView();
  const QPointF at = *centre;
  const QPointF global = window.mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
  // By the time of the release no button is held any more, hence NoButton for the state.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &release);
  return true;
}

}  // namespace demo

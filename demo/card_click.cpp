#include "demo/card_click.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "toolkit/engine/root_view_widget.h"
#include "toolkit/engine/view_root.h"

namespace demo {

bool clickCardControl(runner::LockScreenCard& card, const QString& label) {
  for (const tk::SemanticsNode& node : card.root().semantics()) {
    if (node.label != label) continue;
    QWidget& window = card.hostingView();
    const QPointF at = node.rect.center();
    const QPointF global = window.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    return true;
  }
  return false;
}

}  // namespace demo

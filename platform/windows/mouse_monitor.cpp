#include "platform/windows/mouse_monitor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "platform/windows/screens.h"
#include "platform/windows/x11_press_feed.h"

namespace platform {

InjectableMouseMonitor::InjectableMouseMonitor(std::function<bool(QPointF)> isOnOwnWindow)
    : isOnOwnWindow_(std::move(isOnOwnWindow)) {}

Subscription InjectableMouseMonitor::addGlobalPressMonitor(std::function<void()> handler) {
  return handlers_.add(std::move(handler));
}

void InjectableMouseMonitor::injectPress(QPointF point, MouseButton button) {
  if (button == MouseButton::other) return;
  if (isOnOwnWindow_ && isOnOwnWindow_(point)) return;
  handlers_.notify();
}

namespace {

bool isOnQtWindow(QPointF bottomLeftPoint) {
  const QPointF qtPoint = toTopLeft(bottomLeftPoint, QtScreens::primaryGeometry());
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && QRectF(widget->frameGeometry()).contains(qtPoint)) return true;
  }
  return false;
}

}  // namespace

QtMouseMonitor::QtMouseMonitor()
    : InjectableMouseMonitor(isOnQtWindow),
      // A raw press has no position. The pointer is read when Qt hands the
      // press over, a moment later; at a person's speed it has not moved.
      feed_(X11PressFeed::start([this](MouseButton button) {
        injectPress(toBottomLeft(QPointF(QCursor::pos()), QtScreens::primaryGeometry()), button);
      })) {}

QtMouseMonitor::~QtMouseMonitor() = default;

}  // namespace platform

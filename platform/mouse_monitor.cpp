/*
 * Reports left and right presses that land outside the program's own windows, taking each press
 * from injectPress() and checking it with a window test given at construction.
 */
#include "platform/mouse_monitor.h"

#include <QApplication>
#include <QWidget>

#include "platform/screens.h"

namespace platform {

InjectableMouseMonitor::InjectableMouseMonitor(std::function<bool(QPointF)> isOnOwnWindow)
    : isOnOwnWindow_(std::move(isOnOwnWindow)) {}

Subscription InjectableMouseMonitor::addGlobalPressMonitor(std::function<void()> handler) {
  return handlers_.add(std::move(handler));
}

void InjectableMouseMonitor::injectPress(QPointF point, MouseButton button) {
  if (button == MouseButton::other) return;
  // Without a window test, every left or right press is reported.
  if (isOnOwnWindow_ && isOnOwnWindow_(point)) return;
  handlers_.notify();
}

namespace {

bool isOnQtWindow(QPointF bottomLeftPoint) {
  // Qt places window frames from the top left, so the point is converted before comparing.
  const QPointF qtPoint = toTopLeft(bottomLeftPoint, QtScreens::primaryGeometry());
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && QRectF(widget->frameGeometry()).contains(qtPoint)) return true;
  }
  return false;
}

}  // namespace

QtMouseMonitor::QtMouseMonitor() : InjectableMouseMonitor(isOnQtWindow) {}

}  // namespace platform

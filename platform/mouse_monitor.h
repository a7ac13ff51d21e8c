#pragma once

#include <QPointF>
#include <functional>

#include "platform/subscription.h"

namespace platform {

enum class MouseButton { left, right, other };

// Watches mouse-button presses that land outside this program's own windows.
// Loop-thread only.
class MouseMonitor {
 public:
  virtual ~MouseMonitor() = default;
  // Calls `handler` for every left- or right-button press outside the
  // program's windows; presses on its own windows are never reported.
  virtual Subscription addGlobalPressMonitor(std::function<void()> handler) = 0;
};

// A monitor fed by injected presses: tests and the demo world say where a press
// lands, and the monitor reports it when it is outside the program's windows.
class InjectableMouseMonitor : public MouseMonitor {
 public:
  // `isOnOwnWindow` tells whether a point (bottom-left coordinates) lies on one
  // of the program's visible windows.
  explicit InjectableMouseMonitor(std::function<bool(QPointF)> isOnOwnWindow);

  Subscription addGlobalPressMonitor(std::function<void()> handler) override;
  // A press of `button` at `point` (bottom-left coordinates).
  void injectPress(QPointF point, MouseButton button = MouseButton::left);

 private:
  std::function<bool(QPointF)> isOnOwnWindow_;
  ListenerList<> handlers_;
};

// The monitor for the real desktop. Most Linux display servers show a program
// only the presses on its own windows, which a global monitor must ignore, so
// presses elsewhere come in through injectPress(); a point is on the program's
// own windows when one of its visible top-level windows covers it.
class QtMouseMonitor final : public InjectableMouseMonitor {
 public:
  QtMouseMonitor();
};

}  // namespace platform

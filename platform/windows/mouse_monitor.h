#pragma once

#include <QPointF>
#include <functional>
#include <memory>

#include "platform/support/subscription.h"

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

class X11PressFeed;

// The monitor for the real desktop. On X11 it hears every press through the
// display server's raw presses and takes the pointer's position as where it
// landed. Other display servers (Wayland, the offscreen platform) show a
// program only the presses on its own windows, which a global monitor must
// ignore; there presses elsewhere come in through injectPress() alone. A point
// is on the program's own windows when one of its visible top-level windows
// covers it. Create after the QApplication.
class QtMouseMonitor final : public InjectableMouseMonitor {
 public:
  QtMouseMonitor();
  ~QtMouseMonitor() override;

  // Whether presses on other programs' windows reach the monitor by themselves.
  bool hearsDisplayServer() const { return feed_ != nullptr; }

 private:
  std::unique_ptr<X11PressFeed> feed_;
};

}  // namespace platform

#pragma once

#include <QPointF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/views/render_box.h"
#include "toolkit/engine/root_view.h"

namespace tk {

// Turns the root's pointer events into the callbacks of the input views under
// the pointer: translucent listeners, mouse regions (enter, exit, hover), the
// innermost tap handler and a horizontal drag. Targets are held weakly, so a
// view removed mid-gesture simply stops receiving. Loop-thread only.
class PointerRouter final {
 public:
  // How far the pointer may travel before a press is no longer a tap, and
  // how far sideways before a horizontal drag takes it over.
  static constexpr double kTapSlop = 18.0;
  static constexpr double kDragSlop = 4.0;

  using HitTester = std::function<HitTestResult(QPointF)>;
  explicit PointerRouter(HitTester hitTester) : hitTest_(std::move(hitTester)) {}

  void handle(const PointerEvent& event);
  // Re-checks the mouse regions under the last pointer position (after a frame).
  void updateMouseRegions();
  std::optional<QPointF> position() const { return position_; }

 private:
  struct Target {
    std::weak_ptr<InputTarget> target;
    QTransform toLocal;
    std::shared_ptr<InputTarget> lock() const { return target.lock(); }
    PointerDetails details(QPointF position, int buttons = 0) const {
      return {position, toLocal.map(position), buttons};
    }
  };
  std::vector<Target> targetsAt(QPointF position) const;
  void setMouseRegions(const std::vector<Target>& regions, QPointF position);
  void down(const PointerEvent& event);
  void move(const PointerEvent& event);
  void finish(const PointerEvent& event, bool cancelled);
  double dragVelocity() const;

  HitTester hitTest_;
  std::optional<QPointF> position_;
  std::vector<Target> hovered_;  // mouse regions holding the pointer, deepest first

  // The press in progress.
  bool pressed_{false};
  QPointF downPosition_;
  std::vector<Target> pressPath_;
  std::optional<Target> tap_;
  std::optional<Target> drag_;
  bool dragging_{false};
  std::vector<std::pair<double, double>> dragSamples_;  // (seconds, x)
};

}  // namespace tk

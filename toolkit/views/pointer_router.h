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
// the pointer: translucent listeners, mouse regions (enter, exit, hover,
// cursor), the innermost tap handler, a horizontal drag or a pan, and the
// innermost scroll handler. Targets are held weakly, so a view removed
// mid-gesture simply stops receiving. Loop-thread only.
class PointerRouter final {
 public:
  // How far the pointer may travel before a press is no longer a tap, how
  // far sideways before a horizontal drag takes it over, and how far in any
  // direction before a pan does.
  static constexpr double kTapSlop = 18.0;
  static constexpr double kDragSlop = 4.0;
  static constexpr double kPanSlop = 4.0;

  using HitTester = std::function<HitTestResult(QPointF)>;
  explicit PointerRouter(HitTester hitTester) : hitTest_(std::move(hitTester)) {}

  void handle(const PointerEvent& event);
  // Re-checks the mouse regions under the last pointer position (after a frame).
  void updateMouseRegions();
  std::optional<QPointF> position() const { return position_; }
  // The cursor of the innermost hovered mouse region that sets one.
  std::optional<Qt::CursorShape> cursor() const;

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
  void scroll(const PointerEvent& event);
  // Starts the drag or pan that the travel so far lets win the press, if any.
  void startDragOrPan(QPointF travel);
  void cancelTap();
  QPointF dragVelocity() const;

  HitTester hitTest_;
  std::optional<QPointF> position_;
  std::vector<Target> hovered_;  // mouse regions holding the pointer, deepest first

  // The press in progress.
  bool pressed_{false};
  QPointF downPosition_;
  std::vector<Target> pressPath_;
  std::optional<Target> tap_;
  // The innermost horizontal drag and pan handlers, with their depth in the
  // press path (0 is the deepest box).
  std::optional<Target> drag_;
  std::optional<Target> pan_;
  std::size_t dragDepth_{0};
  std::size_t panDepth_{0};
  enum class Tracking { none, drag, pan };
  Tracking tracking_{Tracking::none};
  QPointF lastDragPosition_;
  std::vector<std::pair<double, QPointF>> dragSamples_;  // (seconds, position)
};

}  // namespace tk

#pragma once

#include <functional>

#include "toolkit/views/element.h"
#include "toolkit/views/render_box.h"

namespace tk {

using PointerCallback = std::function<void(const PointerDetails&)>;

// Tells when the pointer enters, leaves or moves over its bounds (opaque:
// the whole box counts, whatever its child paints). Enter and exit are
// re-checked after every frame, so content moving under a still pointer
// produces them too.
class MouseRegion final : public SingleChildRenderObjectView {
 public:
  MouseRegion(ViewPtr child, PointerCallback onEnter = {}, PointerCallback onExit = {}, PointerCallback onHover = {})
      : SingleChildRenderObjectView(std::move(child)),
        onEnter(std::move(onEnter)),
        onExit(std::move(onExit)),
        onHover(std::move(onHover)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  PointerCallback onEnter, onExit, onHover;
};

// Sees the raw events of every press that began over its child (or its whole
// box with an opaque behaviour) without taking them from anyone.
class Listener final : public SingleChildRenderObjectView {
 public:
  struct Handlers {
    PointerCallback onPointerDown, onPointerMove, onPointerUp, onPointerCancel;
  };
  Listener(ViewPtr child, Handlers handlers, HitTestBehavior behavior = HitTestBehavior::deferToChild)
      : SingleChildRenderObjectView(std::move(child)), handlers(std::move(handlers)), behavior(behavior) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  Handlers handlers;
  HitTestBehavior behavior;
};

// Recognises taps and horizontal drags over its child. Among nested
// detectors the innermost one with a tap callback takes the press.
class GestureDetector final : public SingleChildRenderObjectView {
 public:
  struct Gestures {
    PointerCallback onTapDown, onTapUp;
    std::function<void()> onTap, onTapCancel;
    PointerCallback onHorizontalDragStart;
    std::function<void(const DragUpdateDetails&)> onHorizontalDragUpdate;
    std::function<void(const DragEndDetails&)> onHorizontalDragEnd;
  };
  GestureDetector(ViewPtr child, Gestures gestures, HitTestBehavior behavior = HitTestBehavior::deferToChild)
      : SingleChildRenderObjectView(std::move(child)), gestures(std::move(gestures)), behavior(behavior) {}
  GestureDetector(ViewPtr child, std::function<void()> onTap, HitTestBehavior behavior = HitTestBehavior::deferToChild)
      : GestureDetector(std::move(child), Gestures{.onTap = std::move(onTap)}, behavior) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  Gestures gestures;
  HitTestBehavior behavior;
};

}  // namespace tk

#pragma once

#include <functional>

#include "toolkit/views/element.h"
#include "toolkit/views/render_box.h"

namespace tk {

using PointerCallback = std::function<void(const PointerDetails&)>;

// Tells when the pointer enters, leaves or moves over its bounds (opaque:
// the whole box counts, whatever its child paints). Enter and exit are
// re-checked after every frame, so content moving under a still pointer
// produces them too. With a `cursor`, the pointer takes that shape while it
// is over the region and no region inside it sets one; without, the choice
// is left to the regions around it.
class MouseRegion final : public SingleChildRenderObjectView {
 public:
  MouseRegion(ViewPtr child, PointerCallback onEnter = {}, PointerCallback onExit = {}, PointerCallback onHover = {},
              std::optional<Qt::CursorShape> cursor = std::nullopt)
      : SingleChildRenderObjectView(std::move(child)),
        onEnter(std::move(onEnter)),
        onExit(std::move(onExit)),
        onHover(std::move(onHover)),
        cursor(cursor) {}
  // A region that only sets the cursor.
  MouseRegion(ViewPtr child, Qt::CursorShape cursor) : MouseRegion(std::move(child), {}, {}, {}, cursor) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  PointerCallback onEnter, onExit, onHover;
  std::optional<Qt::CursorShape> cursor;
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
  bool changesLayout(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  Handlers handlers;
  HitTestBehavior behavior;
};

// Recognises taps, horizontal drags and pans over its child. Among nested
// detectors the innermost one with a tap callback takes the press; the
// innermost horizontal drag (once the pointer moves past the slop sideways)
// or pan (past the slop in any direction) takes it over, the deeper of the
// two winning, and every tap of that press is cancelled. A drag or pan whose
// press is cancelled reports its cancel and never its end.
class GestureDetector final : public SingleChildRenderObjectView {
 public:
  struct Gestures {
    PointerCallback onTapDown, onTapUp;
    std::function<void()> onTap, onTapCancel;
    PointerCallback onHorizontalDragStart;
    std::function<void(const DragUpdateDetails&)> onHorizontalDragUpdate;
    std::function<void(const DragEndDetails&)> onHorizontalDragEnd;
    std::function<void()> onHorizontalDragCancel;
    PointerCallback onPanStart;
    std::function<void(const DragUpdateDetails&)> onPanUpdate;
    std::function<void(const DragEndDetails&)> onPanEnd;
    std::function<void()> onPanCancel;
  };
  GestureDetector(ViewPtr child, Gestures gestures, HitTestBehavior behavior = HitTestBehavior::deferToChild)
      : SingleChildRenderObjectView(std::move(child)), gestures(std::move(gestures)), behavior(behavior) {}
  GestureDetector(ViewPtr child, std::function<void()> onTap, HitTestBehavior behavior = HitTestBehavior::deferToChild)
      : GestureDetector(std::move(child), Gestures{.onTap = std::move(onTap)}, behavior) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  Gestures gestures;
  HitTestBehavior behavior;
};

}  // namespace tk

/*
 * Three input views share one kind of render box, which does no painting or layout of its own here
 * and exposes an InputTarget holding their callbacks. Creation makes the target once; each update
 * then overwrites its fields in place, so whoever holds the target sees the latest callbacks.
 */
#include "toolkit/views/input_views.h"

namespace tk {

namespace {
// A pass-through box that carries the callbacks of an input view.
class RenderInput final : public RenderBox {
 public:
  RenderInput() : target_(std::make_shared<InputTarget>()) {}
  std::shared_ptr<InputTarget> inputTarget() const override { return target_; }
  InputTarget& target() { return *target_; }

 private:
  std::shared_ptr<InputTarget> target_;
};

// The cast is unchecked: it holds only for boxes made by the createRenderBox methods below.
RenderInput& inputOf(RenderBox& box) { return static_cast<RenderInput&>(box); }
}  // namespace

std::unique_ptr<RenderBox> MouseRegion::createRenderBox() const {
  auto box = std::make_unique<RenderInput>();
  // Set once, because this view offers no behaviour option and its update leaves the field alone.
  box->hitTestBehavior = HitTestBehavior::opaque;
  box->target().isMouseRegion = true;
  return box;
}

void MouseRegion::updateRenderBox(RenderBox& box) const {
  InputTarget& t = inputOf(box).target();
  t.onEnter = onEnter;
  t.onExit = onExit;
  t.onHover = onHover;
  t.cursor = cursor;
}

std::unique_ptr<RenderBox> Listener::createRenderBox() const { return std::make_unique<RenderInput>(); }

// Empty handlers are assigned too, which clears callbacks that the previous view had set.
void Listener::updateRenderBox(RenderBox& box) const {
  box.hitTestBehavior = behavior;
  InputTarget& t = inputOf(box).target();
  t.onPointerDown = handlers.onPointerDown;
  t.onPointerMove = handlers.onPointerMove;
  t.onPointerUp = handlers.onPointerUp;
  t.onPointerCancel = handlers.onPointerCancel;
}

std::unique_ptr<RenderBox> GestureDetector::createRenderBox() const { return std::make_unique<RenderInput>(); }

// A detector built with just onTap therefore resets all the drag and pan callbacks to empty.
void GestureDetector::updateRenderBox(RenderBox& box) const {
  box.hitTestBehavior = behavior;
  InputTarget& t = inputOf(box).target();
  t.onTapDown = gestures.onTapDown;
  t.onTapUp = gestures.onTapUp;
  t.onTap = gestures.onTap;
  t.onTapCancel = gestures.onTapCancel;
  t.onHorizontalDragStart = gestures.onHorizontalDragStart;
  t.onHorizontalDragUpdate = gestures.onHorizontalDragUpdate;
  t.onHorizontalDragEnd = gestures.onHorizontalDragEnd;
  t.onHorizontalDragCancel = gestures.onHorizontalDragCancel;
  t.onPanStart = gestures.onPanStart;
  t.onPanUpdate = gestures.onPanUpdate;
  t.onPanEnd = gestures.onPanEnd;
  t.onPanCancel = gestures.onPanCancel;
}

}  // namespace tk

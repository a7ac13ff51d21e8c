#pragma once

#include "toolkit/views/element.h"

namespace tk {

// Paints its child into a layer of its own at the device resolution and
// shows that layer until something inside changes, so a view that moves on
// its own (a timer ring, a spinner) repaints only itself, and the rest of
// the tree around it does not repaint with it. When only boundaries inside
// it changed, moved or resized, the layer is painted again only where they
// were and are. A child that changes at every paint is painted directly,
// without the cost of a layer, until it holds still. The layer covers what
// the child paints, also beyond this box (a shadow, a glow:
// RenderBox::paintBounds()). Under a rotation the child paints directly.
class RepaintBoundary final : public SingleChildRenderObjectView {
 public:
  explicit RepaintBoundary(ViewPtr child, Key key = {}) : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView&) const override { return false; }
};

}  // namespace tk

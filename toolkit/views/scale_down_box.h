#pragma once

#include "toolkit/views/element.h"
#include "toolkit/views/geometry.h"

namespace tk {

// Lays its child out at the child's natural size (unconstrained) and, when
// that does not fit what the parent allows, scales it down uniformly until
// it does, placed by `alignment`. A child that fits is shown at its own
// size, never scaled up. Painting and hit testing follow the scale.
class ScaleDownBox final : public SingleChildRenderObjectView {
 public:
  explicit ScaleDownBox(ViewPtr child, Alignment alignment = Alignment::center())
      : SingleChildRenderObjectView(std::move(child)), alignment(alignment) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;

  Alignment alignment;
};

}  // namespace tk

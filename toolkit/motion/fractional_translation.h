#pragma once

#include <QPointF>

#include "toolkit/views/element.h"

namespace tk {

// Paints and hit-tests its child moved by a share of the child's own size:
// an offset of (0, -0.12) lifts it by 12 % of its height, whatever that
// height turns out to be. Layout is the child's own; only the picture moves.
class FractionalTranslation final : public SingleChildRenderObjectView {
 public:
  FractionalTranslation(QPointF translation, ViewPtr child)
      : SingleChildRenderObjectView(std::move(child)), translation(translation) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesLayout(const RenderObjectView&) const override { return false; }

  QPointF translation;
};

}  // namespace tk

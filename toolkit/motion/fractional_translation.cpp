/*
 * Shifts a child by a share of its own size when it is painted or hit. The render box starts with
 * a zero translation and receives the view's value through updateRenderBox.
 */
#include "toolkit/motion/fractional_translation.h"

#include <cmath>

namespace tk {

namespace {
class RenderFractionalTranslation final : public RenderBox {
 public:
  QPointF translation;

  QTransform childTransform(const RenderBox& child) const override {
    // A share that is NaN or infinite counts as no shift on that axis alone, so it cannot spoil
    // the whole transform.
    const double dx = std::isfinite(translation.x()) ? translation.x() * child.size().width() : 0.0;
    const double dy = std::isfinite(translation.y()) ? translation.y() * child.size().height() : 0.0;
    return QTransform::fromTranslate(child.offset().x() + dx, child.offset().y() + dy);
  }
  bool hitTest(HitTestResult& result, QPointF position) override {
    // The child is hit where it is seen, outside this box's own bounds too.
    const bool hit = hitTestChildren(result, position);
    if (hit) result.add(this);
    return hit;
  }
};
}  // namespace

std::unique_ptr<RenderBox> FractionalTranslation::createRenderBox() const {
  return std::make_unique<RenderFractionalTranslation>();
}
void FractionalTranslation::updateRenderBox(RenderBox& box) const {
  // The unchecked cast relies on box being one that createRenderBox made.
  static_cast<RenderFractionalTranslation&>(box).translation = translation;
}

}  // namespace tk

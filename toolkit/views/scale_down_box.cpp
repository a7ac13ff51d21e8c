/*
 * Lets a child take its natural size, then derives one scale factor, at most 1, from the size this
 * box ends up with. Layout stores the factor and childTransform() reads it, so the mapping is
 * current only after layout.
 */
#include "toolkit/views/scale_down_box.h"

#include <algorithm>

namespace tk {

namespace {

// The child's size within `c` (loosened), shrunk on both axes alike so its
// shape is kept where the constraints allow it.
QSizeF fitWithin(const BoxConstraints& c, QSizeF size) {
  // An empty size has no usable aspect ratio, and a zero height would be a divisor below.
  if (size.isEmpty()) return c.constrain(size);
  const double aspect = size.width() / size.height();
  double w = size.width();
  double h = size.height();
  // The height step can only narrow the width further: 200x100 within 100x40 becomes 100x50, then
  // 80x40.
  if (w > c.maxWidth) {
    w = c.maxWidth;
    h = w / aspect;
  }
  if (h > c.maxHeight) {
    h = c.maxHeight;
    w = h * aspect;
  }
  return c.constrain({w, h});
}

class RenderScaleDownBox final : public RenderBox {
 public:
  Alignment alignment;

  QTransform childTransform(const RenderBox& child) const override {
    const QPointF at = alignment.inscribe(size(), child.size() * scale_);
    // The scale applies first, so the translation is in this box's units.
    return QTransform::fromScale(scale_, scale_) * QTransform::fromTranslate(at.x(), at.y());
  }

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    RenderBox* ch = child();
    scale_ = 1.0;
    if (!ch) return c.smallest();
    ch->layout(BoxConstraints{});
    const QSizeF natural = ch->size();
    const QSizeF size = c.constrain(fitWithin(c.loosen(), natural));
    // Constraints may force a box larger than the scaled child: 200x100 in a tight 100x100 gives
    // min(1, 0.5, 1) = 0.5.
    if (natural.width() > 0) scale_ = std::min(scale_, size.width() / natural.width());
    if (natural.height() > 0) scale_ = std::min(scale_, size.height() / natural.height());
    ch->setOffset({0, 0});
    return size;
  }

 private:
  double scale_{1.0};
};

}  // namespace

std::unique_ptr<RenderBox> ScaleDownBox::createRenderBox() const { return std::make_unique<RenderScaleDownBox>(); }
void ScaleDownBox::updateRenderBox(RenderBox& box) const {
  static_cast<RenderScaleDownBox&>(box).alignment = alignment;
}

}  // namespace tk

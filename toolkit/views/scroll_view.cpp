/*
 * Scrolls a child vertically within a clipped box. The state keeps the offset and passes it down
 * through the view to the render box, which clamps it to the range found in layout. A scroll event
 * travels the other way: the render box changes nothing itself but reports the new offset, which
 * the state stores through setState().
 */
#include "toolkit/views/scroll_view.h"

#include <QPainter>
#include <algorithm>

namespace tk {

namespace {

class RenderScrollViewport final : public RenderBox {
 public:
  RenderScrollViewport() : target_(std::make_shared<InputTarget>()) {
    // The whole box scrolls, gaps between the child's parts included.
    hitTestBehavior = HitTestBehavior::opaque;
    target_->onScroll = [this](const ScrollDetails& details) {
      const double next = std::clamp(offset() + details.delta.y(), 0.0, maxOffset_);
      // At either end the clamped value stays the same and nothing is reported: with a range of
      // 300, a delta of 50 at 280 reports 300, and the next one is dropped.
      if (next != offset() && onOffsetChanged) onOffsetChanged(next);
    };
  }

  double requestedOffset{0};
  std::function<void(double)> onOffsetChanged;

  std::shared_ptr<InputTarget> inputTarget() const override { return target_; }
  QTransform childTransform(const RenderBox& child) const override {
    return QTransform::fromTranslate(child.offset().x(), child.offset().y() - offset());
  }
  // Must agree with the clip in paint(): content scrolled out of view adds no paint area.
  QRectF computePaintBounds() const override { return bounds(); }
  void paint(QPainter& painter) const override {
    painter.save();
    painter.setClipRect(bounds(), Qt::IntersectClip);
    paintChildren(painter);
    painter.restore();
  }

 protected:
  QSizeF performLayout(const BoxConstraints& constraints) override {
    RenderBox* content = child();
    if (!content) {
      maxOffset_ = 0;
      return constraints.smallest();
    }
    // Unbounded height lets the content grow to its full length; what exceeds the box becomes the
    // scroll range, so 500 of content in a box of 200 gives 300.
    content->layout({constraints.minWidth, constraints.maxWidth, 0, kInfinity});
    content->setOffset({0, 0});
    const QSizeF size = constraints.constrain(content->size());
    maxOffset_ = std::max(0.0, content->size().height() - size.height());
    return size;
  }

 private:
  // Hides RenderBox::offset() inside this class. It clamps at each read because requestedOffset
  // can exceed the range after the content shrinks.
  double offset() const { return std::clamp(requestedOffset, 0.0, maxOffset_); }

  std::shared_ptr<InputTarget> target_;
  double maxOffset_{0};
};

class ScrollViewport final : public SingleChildRenderObjectView {
 public:
  ScrollViewport(ViewPtr child, double offset, std::function<void(double)> onOffsetChanged)
      : SingleChildRenderObjectView(std::move(child)), offset(offset), onOffsetChanged(std::move(onOffsetChanged)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderScrollViewport>(); }
  void updateRenderBox(RenderBox& box) const override {
    auto& viewport = static_cast<RenderScrollViewport&>(box);
    viewport.requestedOffset = offset;
    viewport.onOffsetChanged = onOffsetChanged;
  }

  double offset;
  std::function<void(double)> onOffsetChanged;
};

class ScrollViewState final : public State<ScrollView> {
 public:
  ViewPtr build(BuildContext&) override {
    // The viewport clamps as it lays out and scrolls from the clamped value,
    // so the kept offset is only ever one the content allowed.
    return make<ScrollViewport>(view().child, offset_, [this](double next) { setState([&] { offset_ = next; }); });
  }

 private:
  double offset_{0};
};

}  // namespace

std::unique_ptr<StateBase> ScrollView::createState() const { return std::make_unique<ScrollViewState>(); }

}  // namespace tk

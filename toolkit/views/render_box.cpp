#include "toolkit/views/render_box.h"

#include <QPainter>
#include <cmath>

namespace tk {

void RenderBox::layout(const BoxConstraints& constraints) {
  if (!needsLayout_ && laidOut_ && constraints == constraints_) {
    if (!childNeedsLayout_ || !layoutMarkedChildren()) return;
    // A child came out at another size after all: this box places it anew.
  }
  // The marks clear first: a box below that reads other boxes marks itself
  // again for the next layout as it is laid out.
  needsLayout_ = childNeedsLayout_ = false;
  const QSizeF old = size_;
  constraints_ = constraints;
  inLayout_ = true;
  size_ = constraints.constrain(performLayout(constraints));
  inLayout_ = false;
  laidOut_ = true;
  // An unbounded request under unbounded constraints ends up as nothing
  // rather than an infinite box.
  if (!std::isfinite(size_.width())) size_.setWidth(0);
  if (!std::isfinite(size_.height())) size_.setHeight(0);
  if (size_ != old) {
    // What this box paints and the area its parent shows it in both change.
    markNeedsPaint();
    if (parent_) parent_->markNeedsPaint();
  }
  if (readsOtherBoxes()) {
    needsLayout_ = true;
    for (RenderBox* p = parent_; p && !p->childNeedsLayout_; p = p->parent_) p->childNeedsLayout_ = true;
  }
}

bool RenderBox::layoutMarkedChildren() {
  childNeedsLayout_ = false;
  bool resized = false;
  for (RenderBox* c : children_) {
    if (!c->laidOut_ || !(c->needsLayout_ || c->childNeedsLayout_)) continue;
    const QSizeF before = c->size_;
    c->layout(c->constraints_);
    resized = resized || c->size_ != before;
  }
  return resized;
}

void RenderBox::markNeedsLayout() {
  // A box that lays out now (building its children as it does) lays out
  // whatever below it is marked meanwhile.
  if (needsLayout_ || inLayout_) return;
  needsLayout_ = true;
  RenderBox* box = this;
  // A box laid out with tight constraints keeps its size whatever happens
  // inside it: the boxes above need not run their layout again.
  while (box->parent_ && !(box->laidOut_ && box->constraints_.isTight())) {
    box = box->parent_;
    if (box->needsLayout_ || box->inLayout_) return;
    box->needsLayout_ = true;
  }
  for (RenderBox* p = box->parent_; p && !p->needsLayout_ && !p->childNeedsLayout_ && !p->inLayout_; p = p->parent_)
    p->childNeedsLayout_ = true;
}

void RenderBox::setOffset(QPointF offset) {
  if (offset == offset_) return;
  offset_ = offset;
  if (parent_) parent_->markNeedsPaint();
}

void RenderBox::setChildren(std::vector<RenderBox*> children) {
  for (RenderBox* c : children) c->parent_ = this;
  if (children == children_) return;
  children_ = std::move(children);
  markNeedsPaint();
}

void RenderBox::markNeedsPaint() {
  RenderBox* box = this;
  while (!box->isRepaintBoundary() && box->parent_) box = box->parent_;
  box->layerStale_ = true;
  box->damaged_ = true;
  // A layer holds the pixels of the layers inside it, so each one around is
  // painted again too; the damage stays this one's.
  for (RenderBox* outer = box->parent_; outer; outer = outer->parent_)
    if (outer->isRepaintBoundary()) outer->layerStale_ = true;
}

bool RenderBox::takeDamage() {
  const bool damaged = damaged_;
  damaged_ = false;
  return damaged;
}

QSizeF RenderBox::performLayout(const BoxConstraints& constraints) {
  QSizeF result = constraints.smallest();
  bool first = true;
  for (RenderBox* c : children_) {
    c->layout(constraints);
    c->setOffset({0, 0});
    if (first) result = c->size();
    first = false;
  }
  return result;
}

QTransform RenderBox::childTransform(const RenderBox& child) const {
  return QTransform::fromTranslate(child.offset().x(), child.offset().y());
}

void RenderBox::paint(QPainter& painter) const { paintChildren(painter); }

QRectF RenderBox::paintBounds() const {
  QRectF area = bounds();
  for (const RenderBox* c : children_) area |= childTransform(*c).mapRect(c->paintBounds());
  return area;
}

void RenderBox::paintChildren(QPainter& painter) const {
  for (const RenderBox* c : children_) paintChild(painter, *c);
}

void RenderBox::paintChild(QPainter& painter, const RenderBox& child) const {
  const QTransform t = childTransform(child);
  if (t.type() == QTransform::TxTranslate || t.isIdentity()) {
    // The common case: a plain move, cheaper than save/restore.
    painter.translate(t.dx(), t.dy());
    child.paint(painter);
    painter.translate(-t.dx(), -t.dy());
    return;
  }
  painter.save();
  painter.setTransform(t, true);
  child.paint(painter);
  painter.restore();
}

bool RenderBox::hitTest(HitTestResult& result, QPointF position) {
  if (!bounds().contains(position)) return false;
  const bool hit = hitTestChildren(result, position) || hitTestSelf(position) ||
                   hitTestBehavior == HitTestBehavior::opaque;
  if (hit || hitTestBehavior == HitTestBehavior::translucent) result.add(this);
  return hit;
}

bool RenderBox::hitTestChildren(HitTestResult& result, QPointF position) {
  // Topmost first: the last painted child is hit first.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    RenderBox* c = *it;
    bool invertible = false;
    const QTransform toChild = childTransform(*c).inverted(&invertible);
    if (!invertible) continue;  // a child scaled to nothing cannot be hit
    const QTransform saved = result.transform();
    result.setTransform(saved * toChild);
    const bool hit = c->hitTest(result, toChild.map(position));
    result.setTransform(saved);
    if (hit) return true;
  }
  return false;
}

namespace {
std::optional<QRectF> rectWithin(const RenderBox& box, const RenderBox& target, const QTransform& toAncestor) {
  if (&box == &target) return toAncestor.mapRect(box.bounds());
  for (const RenderBox* child : box.children())
    if (auto r = rectWithin(*child, target, box.childTransform(*child) * toAncestor)) return r;
  return std::nullopt;
}
}  // namespace

std::optional<QRectF> rectWithin(const RenderBox& ancestor, const RenderBox& target) {
  return rectWithin(ancestor, target, QTransform());
}

}  // namespace tk

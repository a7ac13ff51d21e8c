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
    // What this box paints and the area its parent shows it in both change;
    // a repaint boundary's own damage covers both.
    markNeedsPaint();
    if (parent_ && !isRepaintBoundary()) parent_->markNeedsPaint();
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
  invalidatePaintBounds();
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
  if (parent_ && isRepaintBoundary()) {
    // The layer moves as it is: the layers around paint again only where
    // it was and where it goes, not all that they hold.
    addLastPaintedToLayersAround();
    offset_ = offset;
    parent_->invalidatePaintBounds();
    moved_ = true;
    markAncestorsHoldMarks();
    return;
  }
  offset_ = offset;
  if (parent_) parent_->markNeedsPaint();
}

void RenderBox::setChildren(std::vector<RenderBox*> children) {
  bool marked = false;
  for (RenderBox* c : children) {
    c->parent_ = this;
    marked = marked || c->damaged_ || c->moved_ || c->marksBelow_;
  }
  // A subtree that comes with marks of its own is collected from here on.
  if (marked && !marksBelow_) {
    marksBelow_ = true;
    markAncestorsHoldMarks();
  }
  if (children == children_) return;
  children_ = std::move(children);
  markNeedsPaint();
}

void RenderBox::markNeedsPaint() {
  invalidatePaintBounds();
  RenderBox* box = this;
  while (!box->isRepaintBoundary() && box->parent_) box = box->parent_;
  box->layerStale_ = true;
  box->layerChanged_ = true;
  if (box->damaged_) return;
  box->damaged_ = true;
  box->markAncestorsHoldMarks();
}

void RenderBox::markAncestorsHoldMarks() {
  for (RenderBox* p = parent_; p && !p->marksBelow_; p = p->parent_) p->marksBelow_ = true;
}

void RenderBox::invalidatePaintBounds() {
  // A box whose bounds are not kept has no box above that kept its own
  // from them: the walk stops there.
  for (RenderBox* b = this; b && b->paintBoundsKnown_; b = b->parent_) b->paintBoundsKnown_ = false;
}

void RenderBox::addLayerDirty(const QRectF& area) const {
  if (area.isEmpty()) return;
  layerDirty_ |= area;
  layerChanged_ = true;
}

void RenderBox::addLastPaintedToLayersAround() {
  QRectF area = lastPaintedArea();
  if (area.isEmpty()) return;
  const RenderBox* box = this;
  for (RenderBox* p = parent_; p; box = p, p = p->parent_) {
    area = p->childTransform(*box).mapRect(area);
    if (p->isRepaintBoundary()) p->addLayerDirty(area);
    if (!p->parent_) p->rootDamage_ |= area;
  }
}

// A layer around the box being collected, with the map from that box's
// coordinates to the layer's; the root's "layer" is the frame's damage.
struct RenderBox::LayerLink {
  const RenderBox* layer{nullptr};
  QRectF* damage{nullptr};  // for the root: where the frame's damage gathers
  QTransform toLayer;
};

void RenderBox::collectPaintMarks(std::vector<LayerLink>& around) {
  // A box other than a repaint boundary is marked only while it has no
  // parent, and its parent is marked as it gains one.
  if (!isRepaintBoundary()) damaged_ = false;
  if (damaged_ || moved_) {
    // What it covers now, and what its last paint covered where it was
    // painted in place (a move added its old place already).
    QRectF area = paintBounds();
    if (damaged_) area |= lastPaintedArea();
    for (const LayerLink& link : around) {
      const QRectF mapped = link.toLayer.mapRect(area);
      if (link.damage) *link.damage |= mapped;
      else link.layer->addLayerDirty(mapped);
    }
    damaged_ = moved_ = false;
  }
  if (!marksBelow_) return;
  marksBelow_ = false;
  if (isRepaintBoundary()) around.push_back({this, nullptr, QTransform()});
  std::vector<LayerLink> inner;
  for (RenderBox* c : children_) {
    if (!(c->damaged_ || c->moved_ || c->marksBelow_)) continue;
    const QTransform t = childTransform(*c);
    inner = around;
    for (LayerLink& link : inner) link.toLayer = t * link.toLayer;
    c->collectPaintMarks(inner);
  }
  if (isRepaintBoundary()) around.pop_back();
}

std::optional<QRectF> RenderBox::takeFrameDamage() {
  // The root marked: something outside every repaint boundary changed, and
  // all of the view repaints.
  const bool whole = std::exchange(damaged_, false);
  moved_ = false;
  std::vector<LayerLink> around{{this, &rootDamage_, QTransform()}};
  collectPaintMarks(around);
  const QRectF damage = std::exchange(rootDamage_, QRectF());
  if (whole) return QRectF();
  if (damage.isEmpty()) return std::nullopt;
  return damage;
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
  if (!paintBoundsKnown_) {
    paintBounds_ = computePaintBounds();
    paintBoundsKnown_ = true;
  }
  return paintBounds_;
}

QRectF RenderBox::computePaintBounds() const {
  QRectF area = bounds();
  for (const RenderBox* c : children_) area |= childTransform(*c).mapRect(c->paintBounds());
  return area;
}

void RenderBox::paintChildren(QPainter& painter) const {
  if (children_.empty()) return;
  if (!painter.hasClipping()) {
    for (const RenderBox* c : children_) paintChild(painter, *c, childTransform(*c));
    return;
  }
  // A child whose ink cannot reach the clip changes no pixel: it is left
  // out. The margin covers antialiasing that rounds outward. A child that
  // claims no area is painted all the same.
  const QRectF clip = painter.clipBoundingRect().adjusted(-1, -1, 1, 1);
  for (const RenderBox* c : children_) {
    const QTransform t = childTransform(*c);
    const QRectF ink = c->paintBounds();
    if (!ink.isEmpty() && !t.mapRect(ink).intersects(clip)) continue;
    paintChild(painter, *c, t);
  }
}

void RenderBox::paintChild(QPainter& painter, const RenderBox& child, const QTransform& t) const {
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

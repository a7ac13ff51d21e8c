#pragma once

#include <QPointF>
#include <QString>
#include <Qt>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/views/geometry.h"

class QPainter;

namespace tk {

class RenderBox;

// What a parent view (Positioned, Expanded) tells its parent's layout about a child.
struct ParentData {
  // Within a Stack; a child with any of these set is positioned.
  std::optional<double> left, top, right, bottom, width, height;
  // Within a Row or Column: flex > 0 shares the free space; a tight fit fills its share.
  int flex{0};
  bool tightFit{true};

  bool isPositioned() const { return left || top || right || bottom || width || height; }
  bool operator==(const ParentData&) const = default;
};

// Pointer details handed to input callbacks: `position` in the root view's
// coordinates, `localPosition` in the handler's own box.
struct PointerDetails {
  QPointF position;
  QPointF localPosition;
  int buttons{0};
};
struct DragUpdateDetails {
  QPointF position;
  QPointF localPosition;
  double primaryDelta{0};  // horizontal movement since the last update (0 for a pan)
  QPointF delta;           // movement since the last update
};
struct DragEndDetails {
  double primaryVelocity{0};  // logical pixels per second, positive rightwards
  QPointF velocity;           // logical pixels per second in both directions
};
// A wheel turn or touchpad swipe over a box: `delta` is how far the content
// should travel, positive downwards and rightwards (towards its end).
struct ScrollDetails {
  QPointF position;
  QPointF localPosition;
  QPointF delta;
};

// The callbacks an input view installs on its render box. Shared so that an
// event in flight finds out, through a weak handle, that its target is gone.
struct InputTarget {
  // Listener: every pointer event whose down landed in the box (translucent).
  std::function<void(const PointerDetails&)> onPointerDown, onPointerMove, onPointerUp, onPointerCancel;
  // Mouse region: enter, exit and hover moves of the pointer over the box.
  bool isMouseRegion{false};
  std::function<void(const PointerDetails&)> onEnter, onExit, onHover;
  // Tap: the innermost box with a tap callback wins the press.
  std::function<void(const PointerDetails&)> onTapDown, onTapUp;
  std::function<void()> onTap, onTapCancel;
  // Horizontal drag: wins the press once the pointer moves past the slop sideways.
  std::function<void(const PointerDetails&)> onHorizontalDragStart;
  std::function<void(const DragUpdateDetails&)> onHorizontalDragUpdate;
  std::function<void(const DragEndDetails&)> onHorizontalDragEnd;
  // A drag that started and then lost its press: never followed by an end.
  std::function<void()> onHorizontalDragCancel;
  // Pan: wins the press once the pointer moves past the slop in any direction.
  std::function<void(const PointerDetails&)> onPanStart;
  std::function<void(const DragUpdateDetails&)> onPanUpdate;
  std::function<void(const DragEndDetails&)> onPanEnd;
  std::function<void()> onPanCancel;
  // Scroll: the innermost box with a scroll handler takes the wheel.
  std::function<void(const ScrollDetails&)> onScroll;
  // Mouse region: the pointer's shape while over it; unset leaves it to the
  // regions around it and, past them, to what lies beneath the view.
  std::optional<Qt::CursorShape> cursor;

  bool hasTap() const { return onTapDown || onTapUp || onTap || onTapCancel; }
  bool hasHorizontalDrag() const {
    return onHorizontalDragStart || onHorizontalDragUpdate || onHorizontalDragEnd || onHorizontalDragCancel;
  }
  bool hasPan() const { return onPanStart || onPanUpdate || onPanEnd || onPanCancel; }
};

// One hit box of a hit test: `toLocal` maps root coordinates to the box's own.
struct HitEntry {
  RenderBox* box{nullptr};
  QTransform toLocal;
};

// The boxes under a point, deepest first.
class HitTestResult final {
 public:
  void add(RenderBox* box) { path_.push_back({box, transform_}); }
  const std::vector<HitEntry>& path() const { return path_; }
  // For boxes that transform their children: the mapping from root coordinates
  // to the current box's coordinates.
  const QTransform& transform() const { return transform_; }
  void setTransform(const QTransform& t) { transform_ = t; }

 private:
  std::vector<HitEntry> path_;
  QTransform transform_;
};

// How a box takes part in hit testing: only where a child is hit; everywhere in
// its bounds, hiding what is beneath; or everywhere in its bounds while letting
// what is beneath be hit too.
enum class HitTestBehavior { deferToChild, opaque, translucent };

// An accessibility node as screen readers would see it.
struct SemanticsNode {
  QString label;
  QString hint;
  bool liveRegion{false};
  bool isText{false};  // contributed by a Text rather than a Semantics view
  QRectF rect;         // in root coordinates
  bool isButton{false};
  std::function<void()> onTap;  // the action a screen reader's activation runs; may be empty
};

// A box in the render tree: it takes constraints from its parent, chooses its
// size, positions its children (setOffset) and paints at its own origin. The
// elements relink a box's children where they changed; boxes are owned by
// their elements, so `children()` are borrowed. A box lays out again only
// when marked (markNeedsLayout) or given other constraints; a marked box
// whose constraints fix its size leaves its parent's layout as it is.
// Loop-thread only.
class RenderBox {
 public:
  RenderBox() = default;
  virtual ~RenderBox() = default;
  RenderBox(const RenderBox&) = delete;
  RenderBox& operator=(const RenderBox&) = delete;

  // Runs performLayout() when this box was marked or the constraints differ
  // from the last ones; otherwise the size stands and only the marked boxes
  // below are laid out again, with the constraints they had.
  void layout(const BoxConstraints& constraints);
  const BoxConstraints& constraints() const { return constraints_; }
  // Something performLayout() reads changed (a field, the children, their
  // parent data): marks this box and, up to the nearest box whose size its
  // constraints fix, the boxes whose layout depends on its size.
  void markNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  QSizeF size() const { return size_; }
  QRectF bounds() const { return QRectF(QPointF(0, 0), size_); }

  // The top-left corner within the parent, before the parent's child transform.
  QPointF offset() const { return offset_; }
  void setOffset(QPointF offset);

  const std::vector<RenderBox*>& children() const { return children_; }
  RenderBox* child() const { return children_.empty() ? nullptr : children_.front(); }
  // The box whose children() hold this one; nullptr for the root.
  RenderBox* parent() const { return parent_; }
  void setChildren(std::vector<RenderBox*> children);

  // Whether this box paints its subtree into a layer of its own, painted
  // again only after something inside it changed (RepaintBoundary).
  virtual bool isRepaintBoundary() const { return false; }
  // Something this box paints changed: marks the layer that holds it (the
  // nearest repaint boundary at or above it, else the root) for a repaint.
  // The layers around that one paint again only where it lies, once the
  // frame's damage is taken. Size and position changes mark themselves
  // during layout.
  void markNeedsPaint();
  // For the root, after layout: collects and clears the paint marks of the
  // tree. Each repaint boundary that changed or moved adds the area it
  // covers, before and after, to the layers around it, which then paint
  // again only there. Returns nothing when nothing is to be repainted, an
  // empty rectangle when all of the view is, else the area to repaint in
  // this box's coordinates.
  std::optional<QRectF> takeFrameDamage();

  // Paints this box and its children; the painter's origin is this box's
  // top-left. Children whose paint bounds miss the painter's clip are left
  // out.
  virtual void paint(QPainter& painter) const;
  // Where this box and its subtree may paint, in its own coordinates: its
  // bounds and its children's, and any ink a box draws beyond itself (a
  // shadow). A box that clips its children returns what it keeps. Kept until
  // this box's layout, paint or children change.
  QRectF paintBounds() const;
  // Maps a child's coordinates to this box's; the default moves by its offset.
  virtual QTransform childTransform(const RenderBox& child) const;

  // Adds the boxes under `position` (local coordinates) to `result`; true when
  // this box was hit and hides what is beneath it.
  virtual bool hitTest(HitTestResult& result, QPointF position);
  HitTestBehavior hitTestBehavior{HitTestBehavior::deferToChild};

  // Adds this box's accessibility nodes; returns false to hide its children.
  virtual bool describeSemantics(std::vector<SemanticsNode>& out, const QTransform& toRoot) const { return true; }
  // The callbacks of an input view, or nullptr.
  virtual std::shared_ptr<InputTarget> inputTarget() const { return nullptr; }

  ParentData parentData;

 protected:
  // Chooses the size for `constraints`; the default passes the constraints to
  // each child and takes the first child's size (or the smallest allowed).
  virtual QSizeF performLayout(const BoxConstraints& constraints);
  // Whether layout reads more than the constraints, the children and this
  // box's fields (where another box lies): such a box is laid out at every
  // layout of the tree.
  virtual bool readsOtherBoxes() const { return false; }
  virtual bool hitTestChildren(HitTestResult& result, QPointF position);
  virtual bool hitTestSelf(QPointF position) const { return false; }
  // What paintBounds() keeps: the default unites the bounds with the
  // children's paint bounds.
  virtual QRectF computePaintBounds() const;
  void paintChildren(QPainter& painter) const;
  void paintChild(QPainter& painter, const RenderBox& child, const QTransform& transform) const;
  // For repaint boundaries, of their layer: whether what it holds changed
  // since it was last painted whole; the parts, in this box's coordinates,
  // to paint again because boundaries inside it changed or moved; and
  // marking it current once painted.
  bool layerStale() const { return layerStale_; }
  const QRectF& layerDirty() const { return layerDirty_; }
  void markLayerFresh() const {
    layerStale_ = false;
    layerDirty_ = QRectF();
  }
  // Whether the layer changed in any way since the last call; clears the mark.
  bool takeLayerChange() const { return std::exchange(layerChanged_, false); }
  // Whether boxes below were marked since the frame's damage was last
  // taken: layerDirty() does not know about them yet.
  bool hasMarksBelow() const { return marksBelow_; }
  // For repaint boundaries: the area, in this box's coordinates, that the
  // last paint covered (what must be cleared when it changes or moves).
  virtual QRectF lastPaintedArea() const { return {}; }

 private:
  struct LayerLink;
  // Lays out again the marked children, each with its last constraints;
  // true when one of them changed its size.
  bool layoutMarkedChildren();
  // Forgets the kept paint bounds of this box and of the boxes above that
  // counted it.
  void invalidatePaintBounds();
  // Tells the boxes above that one below holds a paint mark.
  void markAncestorsHoldMarks();
  // Adds where this repaint boundary last painted, as it lies now, to the
  // layers around it and to the root's damage: it is about to move.
  void addLastPaintedToLayersAround();
  void addLayerDirty(const QRectF& area) const;
  void collectPaintMarks(std::vector<LayerLink>& around);

  BoxConstraints constraints_;
  QSizeF size_;
  QPointF offset_;
  std::vector<RenderBox*> children_;
  RenderBox* parent_{nullptr};
  mutable QRectF paintBounds_;
  mutable QRectF layerDirty_;
  QRectF rootDamage_;  // the root's: what the next frame's damage covers
  mutable bool paintBoundsKnown_{false};
  mutable bool layerStale_{true};
  mutable bool layerChanged_{true};
  // A layer (or the root) marked, and not yet collected into the frame's
  // damage. A new root repaints whole as its view is set.
  bool damaged_{false};
  // A repaint boundary that moved or changed size, not yet collected.
  bool moved_{false};
  // Some box below is damaged or moved, not yet collected.
  bool marksBelow_{false};
  bool needsLayout_{true};
  // Some box below is marked while this one is not.
  bool childNeedsLayout_{false};
  bool inLayout_{false};
  bool laidOut_{false};
};

// Where `target` lies in `ancestor`'s coordinates (through every transform
// between them), or nothing when it is not in `ancestor`'s subtree.
std::optional<QRectF> rectWithin(const RenderBox& ancestor, const RenderBox& target);

}  // namespace tk

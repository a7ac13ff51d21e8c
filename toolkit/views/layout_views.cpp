/*
 * Turns the settings of layout views into box sizes and child offsets. A view creates its render
 * box and copies its fields into it, and the box reads them later, when its parent hands down
 * constraints: it lays out its children, reads their sizes, places them and returns its own size.
 * A child's size is valid only after its layout call, so that call comes before any use of the
 * size. The layout builder differs: its box calls back into its element, which builds the child in
 * the middle of layout.
 */
#include "toolkit/views/layout_views.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

// A box whose only child gets `childConstraints` and which takes the child's
// size (or the smallest allowed without a child).
class RenderConstrained final : public RenderBox {
 public:
  BoxConstraints extra;

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    // The parent's limits win over the box's own: a wanted width of 100 under a parent maximum of
    // 80 gives 80.
    const BoxConstraints enforced = extra.enforce(c);
    if (RenderBox* ch = child()) {
      ch->layout(enforced);
      ch->setOffset({0, 0});
      return ch->size();
    }
    return enforced.constrain({0, 0});
  }
};

class RenderAlign final : public RenderBox {
 public:
  Alignment alignment;
  std::optional<double> widthFactor, heightFactor;

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    // An axis wraps the child when it has a factor, or when it is unbounded and there is no finite
    // extent to fill. A child 50 wide with a factor of 2 asks for 100, and without a factor in
    // unbounded width for 50.
    const bool shrinkW = widthFactor.has_value() || !c.hasBoundedWidth();
    const bool shrinkH = heightFactor.has_value() || !c.hasBoundedHeight();
    RenderBox* ch = child();
    // Infinity stands for "as large as possible": constrain() cuts it to the finite maximum of an
    // axis that does not shrink.
    if (!ch) return c.constrain({shrinkW ? 0 : kInfinity, shrinkH ? 0 : kInfinity});
    // Loosened so that the child may be smaller than this box; under the parent's minimum there
    // could be no room left to align it in.
    ch->layout(c.loosen());
    const QSizeF size = c.constrain({shrinkW ? ch->size().width() * widthFactor.value_or(1.0) : kInfinity,
                                     shrinkH ? ch->size().height() * heightFactor.value_or(1.0) : kInfinity});
    ch->setOffset(alignment.inscribe(size, ch->size()));
    return size;
  }
};

class RenderPadding final : public RenderBox {
 public:
  EdgeInsets padding;

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    RenderBox* ch = child();
    if (!ch) return c.constrain({padding.horizontal(), padding.vertical()});
    ch->layout(c.deflate(padding));
    ch->setOffset({padding.left, padding.top});
    // The insets taken off the constraints are added back here. With 8 on each side and a maximum
    // width of 100, the child gets at most 84, and a child of 84 makes this box 100.
    return {ch->size().width() + padding.horizontal(), ch->size().height() + padding.vertical()};
  }
};

class RenderOverflow final : public RenderBox {
 public:
  OverflowBox::Bounds bounds;
  Alignment alignment;

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    // The size comes from the parent alone, so a child of any size leaves the layout around this
    // box unchanged.
    const QSizeF size = c.biggest();
    if (RenderBox* ch = child()) {
      // Each bound falls back to the parent's separately, so a view can free just one side, such
      // as the maximum height, and keep the rest.
      ch->layout({bounds.minWidth.value_or(c.minWidth), bounds.maxWidth.value_or(c.maxWidth),
                  bounds.minHeight.value_or(c.minHeight), bounds.maxHeight.value_or(c.maxHeight)});
      ch->setOffset(alignment.inscribe(size, ch->size()));
    }
    return size;
  }
};

class RenderStack final : public RenderBox {
 public:
  Alignment alignment;
  StackFit fit{StackFit::loose};

 protected:
  // Runs in two passes, because positioned children are measured against the final size, which the
  // unpositioned ones decide. Positioned children do not affect that size.
  QSizeF performLayout(const BoxConstraints& c) override {
    const BoxConstraints childConstraints = fit == StackFit::expand ? BoxConstraints::tight(c.biggest()) : c.loosen();
    bool sized = false;
    double width = c.minWidth;
    double height = c.minHeight;
    for (RenderBox* ch : children()) {
      if (ch->parentData.isPositioned()) continue;
      ch->layout(childConstraints);
      sized = true;
      width = std::max(width, ch->size().width());
      height = std::max(height, ch->size().height());
    }
    // With nothing but positioned children, or none, there is no child to take a size from, so the
    // stack takes the largest size allowed.
    const QSizeF size = sized ? c.constrain({width, height}) : c.biggest();
    for (RenderBox* ch : children()) {
      const ParentData& d = ch->parentData;
      if (!d.isPositioned()) {
        ch->setOffset(alignment.inscribe(size, ch->size()));
        continue;
      }
      BoxConstraints pc;
      // Two opposite edges fix the extent and win over a given width: in a stack 200 wide, left 10
      // and right 30 give 160. Edges that cross are held at 0 instead of giving a negative width.
      if (d.left && d.right)
        pc = pc.tighten(std::max(0.0, size.width() - *d.right - *d.left));
      else if (d.width)
        pc = pc.tighten(*d.width);
      if (d.top && d.bottom)
        pc = pc.tighten(-1, std::max(0.0, size.height() - *d.bottom - *d.top));
      else if (d.height)
        pc = pc.tighten(-1, *d.height);
      ch->layout(pc);
      const QPointF aligned = alignment.inscribe(size, ch->size());
      // The left edge wins over the right one, and the alignment places the child only on an axis
      // with neither. The right edge needs the child's width, hence the layout first.
      const double x = d.left ? *d.left : d.right ? size.width() - *d.right - ch->size().width() : aligned.x();
      const double y = d.top ? *d.top : d.bottom ? size.height() - *d.bottom - ch->size().height() : aligned.y();
      ch->setOffset({x, y});
    }
    return size;
  }
};

class RenderFlex final : public RenderBox {
 public:
  Flex::Axis direction{Flex::Axis::horizontal};
  MainAxisAlignment mainAlign{MainAxisAlignment::start};
  CrossAxisAlignment crossAlign{CrossAxisAlignment::center};
  MainAxisSize mainSize{MainAxisSize::max};

 protected:
  bool horizontal() const { return direction == Flex::Axis::horizontal; }
  double mainOf(QSizeF s) const { return horizontal() ? s.width() : s.height(); }
  double crossOf(QSizeF s) const { return horizontal() ? s.height() : s.width(); }
  // Maps main and cross limits onto width and height, so that the layout below is written once for
  // both directions.
  BoxConstraints make(double minMain, double maxMain, double minCross, double maxCross) const {
    return horizontal() ? BoxConstraints{minMain, maxMain, minCross, maxCross}
                        : BoxConstraints{minCross, maxCross, minMain, maxMain};
  }

  QSizeF performLayout(const BoxConstraints& c) override {
    const double maxMain = horizontal() ? c.maxWidth : c.maxHeight;
    const double maxCross = horizontal() ? c.maxHeight : c.maxWidth;
    // Stretching to an unbounded cross extent is impossible, so there the children keep their
    // natural cross size and start at 0.
    const bool stretch = crossAlign == CrossAxisAlignment::stretch && maxCross < kInfinity;
    const double minCross = stretch ? maxCross : 0;

    // 1. Children without flex at their natural size.
    int totalFlex = 0;
    double allocated = 0;
    double crossSize = 0;
    for (RenderBox* ch : children()) {
      // In an unbounded main axis there is no rest to share, so flexible children are laid out
      // here like the others and totalFlex stays 0.
      if (ch->parentData.flex > 0 && maxMain < kInfinity) {
        totalFlex += ch->parentData.flex;
        continue;
      }
      ch->layout(make(0, kInfinity, minCross, maxCross));
      allocated += mainOf(ch->size());
      crossSize = std::max(crossSize, crossOf(ch->size()));
    }
    // 2. Flexible children share the rest.
    const double freeSpace = std::max(0.0, (maxMain < kInfinity ? maxMain : 0) - allocated);
    if (totalFlex > 0) {
      // With 300 available and 60 taken, 240 is left: flex 1 and 2 get 80 and 160. If the first
      // fits loosely and uses just 50, the unused 30 is not shared out again but goes to the main
      // alignment below.
      const double perFlex = freeSpace / totalFlex;
      for (RenderBox* ch : children()) {
        // Skips the children already laid out above. A positive totalFlex implies a bounded main
        // axis, so both loops split the children the same way.
        if (ch->parentData.flex <= 0) continue;
        const double share = perFlex * ch->parentData.flex;
        ch->layout(make(ch->parentData.tightFit ? share : 0, share, minCross, maxCross));
        allocated += mainOf(ch->size());
        crossSize = std::max(crossSize, crossOf(ch->size()));
      }
    }
    // 3. Own size.
    const double mainExtent =
        (mainSize == MainAxisSize::max && maxMain < kInfinity) ? maxMain : allocated;
    QSizeF size = c.constrain(horizontal() ? QSizeF(mainExtent, stretch ? maxCross : crossSize)
                                           : QSizeF(stretch ? maxCross : crossSize, mainExtent));
    // Read back from the constrained size, since the parent's limits may have changed what was
    // asked for, and positions must fit the real box.
    const double mainTotal = mainOf(size);
    crossSize = crossOf(size);

    // 4. Positions.
    const double remaining = std::max(0.0, mainTotal - allocated);
    const auto count = static_cast<double>(children().size());
    double leading = 0;
    double between = 0;
    // For a rest of 30 and three children, spaceBetween puts 15 between them, spaceAround 10
    // between and 5 at the ends, and spaceEvenly 7.5 everywhere. A single child under spaceBetween
    // stays at the start, which also avoids a division by zero.
    switch (mainAlign) {
      case MainAxisAlignment::start: break;
      case MainAxisAlignment::end: leading = remaining; break;
      case MainAxisAlignment::center: leading = remaining / 2; break;
      case MainAxisAlignment::spaceBetween: between = count > 1 ? remaining / (count - 1) : 0; break;
      case MainAxisAlignment::spaceAround:
        between = count > 0 ? remaining / count : 0;
        leading = between / 2;
        break;
      case MainAxisAlignment::spaceEvenly:
        between = count > 0 ? remaining / (count + 1) : 0;
        leading = between;
        break;
    }
    double position = leading;
    for (RenderBox* ch : children()) {
      double cross = 0;
      // Start and stretch match neither test below and leave the child at 0.
      const double free = crossSize - crossOf(ch->size());
      if (crossAlign == CrossAxisAlignment::end) cross = free;
      if (crossAlign == CrossAxisAlignment::center) cross = free / 2;
      ch->setOffset(horizontal() ? QPointF(position, cross) : QPointF(cross, position));
      position += mainOf(ch->size()) + between;
    }
    return size;
  }
};

class RenderIgnorePointer final : public RenderBox {
 public:
  bool ignoring{true};
  bool hitTest(HitTestResult& result, QPointF position) override {
    // Returns before the base test, so nothing in this subtree is added to the result.
    return ignoring ? false : RenderBox::hitTest(result, position);
  }
};

// Calls back into its element to build the child with the constraints.
class RenderLayoutBuilder final : public RenderBox {
 public:
  std::function<void(const BoxConstraints&)> rebuild;

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    // Must come before the base layout, which then works on the child just built and not on the
    // previous one.
    if (rebuild) rebuild(c);
    return RenderBox::performLayout(c);
  }
};

class LayoutBuilderElement final : public RenderObjectElement {
 public:
  LayoutBuilderElement(ViewPtr view, std::unique_ptr<RenderBox> box) : RenderObjectElement(std::move(view), std::move(box)) {
    // Goes through box_ because the parameter has been moved from by now. The callback holds a
    // bare pointer to this element, so it must not be called after the element is gone.
    static_cast<RenderLayoutBuilder&>(*box_).rebuild = [this](const BoxConstraints& c) { buildFor(c); };
  }

 protected:
  // A new view or a dependency's change: build again at the next layout,
  // whatever the constraints.
  void performRebuild() override {
    // Builds nothing itself, as the constraints are known only during layout. It leaves a flag for
    // buildFor() and asks for a layout from both the box and the owner.
    clearDirty();
    needsBuild_ = true;
    box_->markNeedsLayout();
    if (owner()) owner()->markNeedsLayout();
  }

 private:
  void buildFor(const BoxConstraints& c) {
    if (!mounted()) return;
    // A layout of the whole tree for some change elsewhere leaves this
    // subtree as it is: rebuilding it would update, and repaint, all below.
    if (!needsBuild_ && c == builtFor_) return;
    // Cleared before the builder runs, so a rebuild requested while it runs sets the flag again
    // and is kept for the next layout.
    needsBuild_ = false;
    builtFor_ = c;
    const auto& view = static_cast<const LayoutBuilder&>(*this->view());
    // A missing builder or a null result leaves the list empty, and the element then has no child.
    ViewPtr built = view.builder ? view.builder(*this, c) : nullptr;
    std::vector<ViewPtr> views;
    if (built) views.push_back(std::move(built));
    updateChildElements(views);
    // The child is laid out next: what the build changed below is linked now.
    if (owner()) owner()->flushRelinks();
  }

  // Starts true so that the first layout builds even when its constraints equal the default value
  // of builtFor_.
  bool needsBuild_{true};
  BoxConstraints builtFor_;
};

}  // namespace

std::unique_ptr<RenderBox> SizedBox::createRenderBox() const { return std::make_unique<RenderConstrained>(); }
void SizedBox::updateRenderBox(RenderBox& box) const {
  // An axis without a value keeps the default limits. A given one has equal minimum and maximum;
  // the infinity from expand() is cut to the parent's maximum at layout.
  BoxConstraints c;
  if (width) c.minWidth = c.maxWidth = *width;
  if (height) c.minHeight = c.maxHeight = *height;
  static_cast<RenderConstrained&>(box).extra = c;
}

// Compares the values that updateRenderBox() copies and layout reads. A field added to the one
// belongs in the other too, or a change to it would not be reported as a layout change.
bool SizedBox::changesLayout(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const SizedBox&>(oldView);
  return old.width != width || old.height != height;
}

std::unique_ptr<RenderBox> ConstrainedBox::createRenderBox() const { return std::make_unique<RenderConstrained>(); }
void ConstrainedBox::updateRenderBox(RenderBox& box) const { static_cast<RenderConstrained&>(box).extra = constraints; }

bool ConstrainedBox::changesLayout(const RenderObjectView& oldView) const {
  return !(static_cast<const ConstrainedBox&>(oldView).constraints == constraints);
}

std::unique_ptr<RenderBox> Align::createRenderBox() const { return std::make_unique<RenderAlign>(); }
void Align::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderAlign&>(box);
  b.alignment = alignment;
  b.widthFactor = widthFactor;
  b.heightFactor = heightFactor;
}

bool Align::changesLayout(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const Align&>(oldView);
  return !(old.alignment == alignment) || old.widthFactor != widthFactor || old.heightFactor != heightFactor;
}

std::unique_ptr<RenderBox> Padding::createRenderBox() const { return std::make_unique<RenderPadding>(); }
void Padding::updateRenderBox(RenderBox& box) const { static_cast<RenderPadding&>(box).padding = padding; }

bool Padding::changesLayout(const RenderObjectView& oldView) const {
  return !(static_cast<const Padding&>(oldView).padding == padding);
}

std::unique_ptr<RenderBox> OverflowBox::createRenderBox() const { return std::make_unique<RenderOverflow>(); }
void OverflowBox::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderOverflow&>(box);
  // Bounds not given are copied as empty and are filled in at each layout from the parent's
  // constraints of that moment.
  b.bounds = bounds;
  b.alignment = alignment;
}

bool OverflowBox::changesLayout(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const OverflowBox&>(oldView);
  // Bounds defines no comparison of its own, so its four members are compared one by one.
  return old.bounds.minWidth != bounds.minWidth || old.bounds.maxWidth != bounds.maxWidth ||
         old.bounds.minHeight != bounds.minHeight || old.bounds.maxHeight != bounds.maxHeight ||
         !(old.alignment == alignment);
}

std::unique_ptr<RenderBox> Stack::createRenderBox() const { return std::make_unique<RenderStack>(); }
void Stack::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderStack&>(box);
  b.alignment = alignment;
  b.fit = fit;
}

bool Stack::changesLayout(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const Stack&>(oldView);
  return !(old.alignment == alignment) || old.fit != fit;
}

// Copies empty values too, so an edge that a new view no longer gives is cleared and does not
// linger from the old one.
void Positioned::applyParentData(ParentData& data) const {
  data.left = edges.left;
  data.top = edges.top;
  data.right = edges.right;
  data.bottom = edges.bottom;
  data.width = edges.width;
  data.height = edges.height;
}

std::unique_ptr<RenderBox> Flex::createRenderBox() const { return std::make_unique<RenderFlex>(); }
// Covers the line's own settings only; a child's flex and fit reach the layout through its parent
// data, written by Flexible.
void Flex::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderFlex&>(box);
  b.direction = direction;
  b.mainAlign = mainAxisAlignment;
  b.crossAlign = crossAxisAlignment;
  b.mainSize = mainAxisSize;
}

bool Flex::changesLayout(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const Flex&>(oldView);
  return old.direction != direction || old.mainAxisAlignment != mainAxisAlignment ||
         old.crossAxisAlignment != crossAxisAlignment || old.mainAxisSize != mainAxisSize;
}

// The tight share from Expanded overrides the zero size along the main axis. In an unbounded line
// there is no share, and the space collapses to 0.
ViewPtr Spacer::build(BuildContext&) const { return std::make_shared<Expanded>(SizedBox::shrink(), flex); }

std::unique_ptr<RenderBox> LayoutBuilder::createRenderBox() const { return std::make_unique<RenderLayoutBuilder>(); }
std::unique_ptr<Element> LayoutBuilder::createElement() const {
  // shared_from_this() requires that the view is already held by a shared_ptr. The element casts
  // its box to RenderLayoutBuilder, so it must be given the box made here.
  return std::make_unique<LayoutBuilderElement>(shared_from_this(), createRenderBox());
}

std::unique_ptr<RenderBox> IgnorePointer::createRenderBox() const { return std::make_unique<RenderIgnorePointer>(); }
// The flag is read at each hit test, so a change takes effect without a new layout or paint.
void IgnorePointer::updateRenderBox(RenderBox& box) const { static_cast<RenderIgnorePointer&>(box).ignoring = ignoring; }

}  // namespace tk

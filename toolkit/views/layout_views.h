#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "toolkit/views/element.h"
#include "toolkit/views/geometry.h"

namespace tk {

// Sizes its child (or itself) to `width` and `height` where given, within the
// parent's constraints.
class SizedBox final : public SingleChildRenderObjectView {
 public:
  SizedBox(std::optional<double> width, std::optional<double> height, ViewPtr child = nullptr)
      : SingleChildRenderObjectView(std::move(child)), width(width), height(height) {}
  // As large as the parent allows.
  static std::shared_ptr<SizedBox> expand(ViewPtr child = nullptr) {
    return std::make_shared<SizedBox>(kInfinity, kInfinity, std::move(child));
  }
  static std::shared_ptr<SizedBox> shrink() { return std::make_shared<SizedBox>(0.0, 0.0); }
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView& oldView) const override;
  void updateRenderBox(RenderBox& box) const override;

  std::optional<double> width, height;
};

// Adds `constraints` to the parent's for its child.
class ConstrainedBox final : public SingleChildRenderObjectView {
 public:
  ConstrainedBox(BoxConstraints constraints, ViewPtr child = nullptr)
      : SingleChildRenderObjectView(std::move(child)), constraints(constraints) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView& oldView) const override;
  void updateRenderBox(RenderBox& box) const override;

  BoxConstraints constraints;
};

// Places its child at `alignment` within itself. It fills the parent's bounds
// where they are finite; a factor sizes it as that multiple of the child.
class Align : public SingleChildRenderObjectView {
 public:
  Align(Alignment alignment, ViewPtr child, std::optional<double> widthFactor = {},
        std::optional<double> heightFactor = {})
      : SingleChildRenderObjectView(std::move(child)),
        alignment(alignment),
        widthFactor(widthFactor),
        heightFactor(heightFactor) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView& oldView) const override;
  void updateRenderBox(RenderBox& box) const override;

  Alignment alignment;
  std::optional<double> widthFactor, heightFactor;
};

class Center final : public Align {
 public:
  explicit Center(ViewPtr child) : Align(Alignment::center(), std::move(child)) {}
};

class Padding final : public SingleChildRenderObjectView {
 public:
  Padding(EdgeInsets padding, ViewPtr child) : SingleChildRenderObjectView(std::move(child)), padding(padding) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView& oldView) const override;
  void updateRenderBox(RenderBox& box) const override;

  EdgeInsets padding;
};

// Lays its child out with constraints of its own (each given bound replaces
// the parent's), takes the parent's biggest size and aligns the child in it;
// the child may overflow.
class OverflowBox final : public SingleChildRenderObjectView {
 public:
  struct Bounds {
    std::optional<double> minWidth, maxWidth, minHeight, maxHeight;
  };
  OverflowBox(Bounds bounds, ViewPtr child, Alignment alignment = Alignment::center())
      : SingleChildRenderObjectView(std::move(child)), bounds(bounds), alignment(alignment) {}
  // Lays the child out at exactly `size`.
  static std::shared_ptr<OverflowBox> exactly(QSizeF size, ViewPtr child, Alignment alignment = Alignment::center()) {
    return std::make_shared<OverflowBox>(Bounds{size.width(), size.width(), size.height(), size.height()},
                                         std::move(child), alignment);
  }
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView& oldView) const override;
  void updateRenderBox(RenderBox& box) const override;

  Bounds bounds;
  Alignment alignment;
};

enum class StackFit { loose, expand };

// Paints its children in order, each over the previous. Unpositioned children
// are aligned by `alignment` and size the stack; Positioned ones are placed by
// their edges within it.
class Stack final : public MultiChildRenderObjectView {
 public:
  explicit Stack(std::vector<ViewPtr> children, Alignment alignment = Alignment::topLeft(),
                 StackFit fit = StackFit::loose)
      : MultiChildRenderObjectView(std::move(children)), alignment(alignment), fit(fit) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView& oldView) const override;
  void updateRenderBox(RenderBox& box) const override;

  Alignment alignment;
  StackFit fit;
};

// Places a child of a Stack by its edges and size.
class Positioned final : public ParentDataView {
 public:
  struct Edges {
    std::optional<double> left, top, right, bottom, width, height;
  };
  Positioned(Edges edges, ViewPtr child) : ParentDataView(std::move(child)), edges(edges) {}
  // Fills the stack, less `insets`.
  static std::shared_ptr<Positioned> fill(ViewPtr child, EdgeInsets insets = {}) {
    return std::make_shared<Positioned>(Edges{insets.left, insets.top, insets.right, insets.bottom, {}, {}}, std::move(child));
  }
  void applyParentData(ParentData& data) const override;

  Edges edges;
};

enum class MainAxisAlignment { start, end, center, spaceBetween, spaceAround, spaceEvenly };
enum class CrossAxisAlignment { start, end, center, stretch };
enum class MainAxisSize { min, max };

// Lays its children out in a line. Children without flex take their natural
// size; Expanded and Flexible ones share what is left by their flex.
class Flex : public MultiChildRenderObjectView {
 public:
  enum class Axis { horizontal, vertical };
  Flex(Axis direction, std::vector<ViewPtr> children, MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start,
       CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center, MainAxisSize mainAxisSize = MainAxisSize::max)
      : MultiChildRenderObjectView(std::move(children)),
        direction(direction),
        mainAxisAlignment(mainAxisAlignment),
        crossAxisAlignment(crossAxisAlignment),
        mainAxisSize(mainAxisSize) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView& oldView) const override;
  void updateRenderBox(RenderBox& box) const override;

  Axis direction;
  MainAxisAlignment mainAxisAlignment;
  CrossAxisAlignment crossAxisAlignment;
  MainAxisSize mainAxisSize;
};

class Row final : public Flex {
 public:
  explicit Row(std::vector<ViewPtr> children, MainAxisAlignment main = MainAxisAlignment::start,
               CrossAxisAlignment cross = CrossAxisAlignment::center, MainAxisSize size = MainAxisSize::max)
      : Flex(Axis::horizontal, std::move(children), main, cross, size) {}
};

class Column final : public Flex {
 public:
  explicit Column(std::vector<ViewPtr> children, MainAxisAlignment main = MainAxisAlignment::start,
                  CrossAxisAlignment cross = CrossAxisAlignment::center, MainAxisSize size = MainAxisSize::max)
      : Flex(Axis::vertical, std::move(children), main, cross, size) {}
};

// A child of a Row or Column that takes `flex` shares of the free space; a
// tight fit fills its share, a loose one may be smaller.
class Flexible : public ParentDataView {
 public:
  explicit Flexible(ViewPtr child, int flex = 1, bool tightFit = false)
      : ParentDataView(std::move(child)), flex(flex), tightFit(tightFit) {}
  void applyParentData(ParentData& data) const override {
    data.flex = flex;
    data.tightFit = tightFit;
  }
  int flex;
  bool tightFit;
};

class Expanded final : public Flexible {
 public:
  explicit Expanded(ViewPtr child, int flex = 1) : Flexible(std::move(child), flex, true) {}
};

// Empty space that takes `flex` shares of a Row or Column.
class Spacer final : public StatelessView {
 public:
  explicit Spacer(int flex = 1) : flex(flex) {}
  ViewPtr build(BuildContext&) const override;
  int flex;
};

// Builds its child during layout, from the constraints its parent gives.
class LayoutBuilder final : public RenderObjectView {
 public:
  using BuildFn = std::function<ViewPtr(BuildContext&, const BoxConstraints&)>;
  explicit LayoutBuilder(BuildFn builder, Key key = {}) : RenderObjectView(std::move(key)), builder(std::move(builder)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  std::unique_ptr<Element> createElement() const override;

  BuildFn builder;
};

// Hides its subtree from the pointer (it still paints).
class IgnorePointer final : public SingleChildRenderObjectView {
 public:
  explicit IgnorePointer(ViewPtr child, bool ignoring = true)
      : SingleChildRenderObjectView(std::move(child)), ignoring(ignoring) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  bool ignoring;
};

}  // namespace tk

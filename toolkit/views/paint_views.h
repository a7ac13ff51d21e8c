#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/views/element.h"
#include "toolkit/views/geometry.h"

namespace tk {

// A colour from 0xAARRGGBB.
inline QColor argb(quint32 value) { return QColor::fromRgba(value); }

// Corner radii, clockwise from the top-left. Continuous corners bend out of
// the edges gradually, their curvature rising from nothing (the smooth
// corners of app icons), and take about 1.53 times the radius of each edge;
// circular ones are quarter circles.
struct BorderRadius {
  double topLeft{0}, topRight{0}, bottomRight{0}, bottomLeft{0};
  bool continuous{false};
  static constexpr BorderRadius all(double r) { return {r, r, r, r}; }
  static constexpr BorderRadius continuousAll(double r) { return {r, r, r, r, true}; }
  bool isZero() const { return topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0; }
  // The outline of `rect` with these corners, each clamped so that the
  // corners of a side fit within it.
  QPainterPath toPath(const QRectF& rect) const;
  // The squares at the corners of `rect` where the outline leaves its
  // edges (top-left, top-right, bottom-right, bottom-left): outside them the
  // shape covers all of `rect`.
  std::array<QRectF, 4> cornerAreas(const QRectF& rect) const;
  // The same corners made smaller by `d` (for a stroke inside the edge).
  BorderRadius deflated(double d) const;
  bool operator==(const BorderRadius&) const = default;
};

// The outline of `rect` with continuous corners of `radius` (clamped to fit).
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// A linear gradient from `begin` to `end`, or a radial one around `center`
// whose `radius` is a share of the box's shorter side. Without stops the
// colours are evenly spaced.
struct Gradient {
  enum class Kind { linear, radial };
  Kind kind{Kind::linear};
  std::vector<QColor> colors;
  std::vector<double> stops;
  Alignment begin{Alignment::centerLeft()};
  Alignment end{Alignment::centerRight()};
  Alignment center{Alignment::center()};
  double radius{0.5};

  static Gradient linear(std::vector<QColor> colors, Alignment begin = Alignment::centerLeft(),
                         Alignment end = Alignment::centerRight(), std::vector<double> stops = {}) {
    return {Kind::linear, std::move(colors), std::move(stops), begin, end, Alignment::center(), 0.5};
  }
  static Gradient radial(std::vector<QColor> colors, Alignment center = Alignment::center(), double radius = 0.5,
                         std::vector<double> stops = {}) {
    return {Kind::radial, std::move(colors), std::move(stops), Alignment::centerLeft(), Alignment::centerRight(),
            center, radius};
  }
  // The brush that paints this gradient over `rect`.
  QBrush brush(const QRectF& rect) const;
  bool operator==(const Gradient&) const = default;
};

// A stroke drawn inside the box's edge.
struct Border {
  QColor color;
  double width{1};
  bool operator==(const Border&) const = default;
};

enum class BoxShape { rectangle, circle };

// A soft shadow cast by a box's shape: the shape moved by `offset`, grown by
// `spreadRadius` and blurred by `blurRadius` (a Gaussian of sigma
// blurRadius × 0.57735 + 0.5, as the toolkits this one is modelled on
// convert it), painted beneath the box.
struct BoxShadow {
  QColor color{0, 0, 0, 64};
  QPointF offset;
  double blurRadius{0};
  double spreadRadius{0};
  double sigma() const { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }
  bool operator==(const BoxShadow&) const = default;
};

// How a DecoratedBox fills and strokes its bounds: a rounded rectangle or a
// disc (a circle centred in the box, as wide as its shorter side), over its
// shadows.
struct BoxDecoration {
  std::optional<QColor> color;
  std::optional<Gradient> gradient;  // painted over `color`
  std::optional<Border> border;
  BorderRadius borderRadius;
  BoxShape shape{BoxShape::rectangle};
  std::vector<BoxShadow> boxShadow;  // painted first, in order

  // The fill's outline within `rect`.
  QPainterPath outline(const QRectF& rect) const;
  void paint(QPainter& painter, const QRectF& rect) const;
  // What paint() covers for `rect`: the rect and its shadows' reach.
  QRectF paintBounds(const QRectF& rect) const;
  bool operator==(const BoxDecoration&) const = default;
};

class DecoratedBox final : public SingleChildRenderObjectView {
 public:
  DecoratedBox(BoxDecoration decoration, ViewPtr child = nullptr)
      : SingleChildRenderObjectView(std::move(child)), decoration(std::move(decoration)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView&) const override { return false; }

  BoxDecoration decoration;
};

// A filled box (a shorthand for DecoratedBox with a colour).
class ColoredBox final : public StatelessView {
 public:
  ColoredBox(QColor color, ViewPtr child = nullptr) : color(color), child(std::move(child)) {}
  ViewPtr build(BuildContext&) const override;
  QColor color;
  ViewPtr child;
};

// The usual combination of sizing, padding, decoration and alignment:
// margin, then decoration, then padding, then the child aligned.
class Container final : public StatelessView {
 public:
  struct Props {
    std::optional<double> width, height;
    EdgeInsets padding;
    EdgeInsets margin;
    std::optional<Alignment> alignment;
    std::optional<QColor> color;
    std::optional<BoxDecoration> decoration;
    ViewPtr child;
  };
  explicit Container(Props props) : props(std::move(props)) {}
  ViewPtr build(BuildContext&) const override;
  Props props;
};

// Clips its child to its bounds with rounded corners (antialiased).
class ClipRRect final : public SingleChildRenderObjectView {
 public:
  ClipRRect(BorderRadius radius, ViewPtr child) : SingleChildRenderObjectView(std::move(child)), radius(radius) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView&) const override { return false; }

  BorderRadius radius;
};

// Paints and hit-tests its child through `transform`, applied about `origin`
// plus the `alignment` point of its box (the top-left corner when unset).
class Transform final : public SingleChildRenderObjectView {
 public:
  Transform(QTransform transform, ViewPtr child, std::optional<Alignment> alignment = {}, QPointF origin = {})
      : SingleChildRenderObjectView(std::move(child)), transform(transform), alignment(alignment), origin(origin) {}
  static std::shared_ptr<Transform> translate(double dx, double dy, ViewPtr child) {
    return std::make_shared<Transform>(QTransform::fromTranslate(dx, dy), std::move(child));
  }
  // Scales about `alignment` of the box (its centre by default).
  static std::shared_ptr<Transform> scale(double s, ViewPtr child, Alignment alignment = Alignment::center()) {
    return std::make_shared<Transform>(QTransform::fromScale(s, s), std::move(child), alignment);
  }
  static std::shared_ptr<Transform> scaleXY(double sx, double sy, ViewPtr child,
                                            Alignment alignment = Alignment::center()) {
    return std::make_shared<Transform>(QTransform::fromScale(sx, sy), std::move(child), alignment);
  }
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView&) const override { return false; }

  QTransform transform;
  std::optional<Alignment> alignment;
  QPointF origin;
};

// Paints its child at `opacity` (0 paints nothing; the child stays hit-testable).
class Opacity final : public SingleChildRenderObjectView {
 public:
  Opacity(double opacity, ViewPtr child) : SingleChildRenderObjectView(std::move(child)), opacity(opacity) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView&) const override { return false; }

  double opacity;
};

// Custom drawing for CustomPaint. paint() draws within (0, 0, size).
class CustomPainter {
 public:
  virtual ~CustomPainter() = default;
  virtual void paint(QPainter& painter, QSizeF size) const = 0;
  // Whether this painter draws differently from `oldPainter` (same type).
  virtual bool shouldRepaint(const CustomPainter& oldPainter) const { return true; }
};

// Paints `painter` behind its child (or alone at `size`, within the
// constraints). `repaint`, when set, repaints on its notifications without a
// rebuild; it is borrowed.
class CustomPaint final : public StatefulView {
 public:
  CustomPaint(std::shared_ptr<const CustomPainter> painter, ViewPtr child = nullptr, QSizeF size = {},
              Listenable* repaint = nullptr)
      : painter(std::move(painter)), child(std::move(child)), size(size), repaint(repaint) {}
  std::unique_ptr<StateBase> createState() const override;

  std::shared_ptr<const CustomPainter> painter;
  ViewPtr child;
  QSizeF size;
  Listenable* repaint{nullptr};
};

// Paints `content` into an image at the painter's device resolution, lets
// `finish` draw over it (a mask), lets `filter` change its pixels (a clip
// mask, a colour filter; `toLayer` maps the painter's coordinates to the
// image's pixels, so its scale is device pixels per logical pixel), then
// draws the image. `bounds` are in the painter's current coordinates.
void paintLayer(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& content,
                const std::function<void(QPainter& layerPainter)>& finish = {},
                const std::function<void(QImage& layer, const QTransform& toLayer)>& filter = {});

// Draws a layer's image (ARGB32 premultiplied, one pixel per device pixel)
// with its top-left at the device pixel `at`, whatever the painter's
// transform. It draws in bands of rows: Qt hands a large draw's spans to its
// thread pool and waits for them, which costs more than the draw.
void drawLayerImage(QPainter& painter, QPoint at, const QImage& image);
// The same for only `bands` of the image (from inkedBands()): the pixels
// outside them must be transparent. Under another composition mode than
// source-over, where a transparent pixel changes what lies below, the whole
// image is drawn.
void drawLayerImage(QPainter& painter, QPoint at, const QImage& image, const std::vector<QRect>& bands);

// The parts of a layer's image (ARGB32 premultiplied) that hold ink, as
// rectangles in its pixels, none taller than a draw band: a layer drawn
// again and again lays down only these, not the transparent space about its
// shapes (a shadow's margin, the room around a line of text).
std::vector<QRect> inkedBands(const QImage& image);

// How much of each pixel of a layer an antialiased shape covers, for cutting
// the layer to the shape: made once, applied to every frame's layer while
// shape, place and size stay.
class CoverageMask final {
 public:
  CoverageMask(const QPainterPath& path, const QTransform& toLayer, QSize size);
  bool matches(const QPainterPath& path, const QTransform& toLayer, QSize size) const;
  // Scales each pixel of `layer` (ARGB32 premultiplied, of the mask's size)
  // by its coverage.
  void apply(QImage& layer) const;
  // For cutting in place what was painted straight onto `target` (ARGB32
  // premultiplied or RGB32) with the mask's top-left at `at`: `keep` takes the pixels
  // the shape does not fully cover before the paint, `restore` then mixes
  // each back by its coverage, so there the paint shows only as far as the
  // shape covers it. Only pixels `within` (in the mask's pixels; the same
  // for both calls) are taken: the rest, and pixels beyond the target, are
  // left out.
  std::vector<std::uint32_t> keep(const QImage& target, QPoint at, const QRect& within) const;
  void restore(QImage& target, QPoint at, const std::vector<std::uint32_t>& kept, const QRect& within) const;

 private:
  struct Run {
    int y{0};
    int x{0};
    std::vector<std::uint8_t> coverage;
  };
  // Calls `visit(pixel, coverage)` for each run pixel that lies in `target`
  // and `within`.
  template <typename Visit>
  void forEachWithin(const QImage& target, QPoint at, const QRect& within, Visit visit) const;
  QPainterPath path_;
  QTransform toLayer_;
  QSize size_;
  std::vector<Run> runs_;  // the pixels not fully covered
};

}  // namespace tk

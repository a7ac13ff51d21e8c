#include "toolkit/views/paint_views.h"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "toolkit/views/blur.h"
#include "toolkit/views/layout_views.h"

namespace tk {

// ---- Decoration -------------------------------------------------------------

namespace {
// One continuous corner: where it leaves and rejoins the edges, in units of
// the radius, and the control points of its three cubic pieces, for the
// corner at the origin bending from the x axis to the y axis.
constexpr double kContinuousReach = 1.52866483;
struct CornerPiece {
  QPointF c1, c2, end;
};
constexpr CornerPiece kContinuousCorner[3] = {
    {{1.08849323, 0}, {0.86840689, 0}, {0.63149399, 0.07491100}},
    {{0.37282392, 0.16905899}, {0.16905899, 0.37282392}, {0.07491100, 0.63149399}},
    {{0, 0.86840689}, {0, 1.08849323}, {0, kContinuousReach}},
};

// Adds a continuous corner of radius `r` at `corner`, where `along` points
// back along the edge the outline arrives on and `across` along the edge it
// leaves on.
void addContinuousCorner(QPainterPath& path, QPointF corner, QPointF along, QPointF across, double r) {
  auto at = [&](QPointF unit) { return corner + along * (unit.x() * r) + across * (unit.y() * r); };
  path.lineTo(at({kContinuousReach, 0}));
  for (const CornerPiece& piece : kContinuousCorner) path.cubicTo(at(piece.c1), at(piece.c2), at(piece.end));
}
}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  return BorderRadius::continuousAll(radius).toPath(rect);
}

namespace {
// The radii as a rectangle's outline uses them, each clamped so that the
// corners of a side fit within it, and how many radii of each edge a corner
// takes.
struct FittedCorners {
  double tl, tr, br, bl;
  double reach;
};

FittedCorners fitCorners(const BorderRadius& radius, const QRectF& rect) {
  // A continuous corner takes 1.53 radii of each edge it meets.
  const double reach = radius.continuous ? kContinuousReach : 1.0;
  const double limit = std::min(rect.width(), rect.height()) / 2 / reach;
  return {std::clamp(radius.topLeft, 0.0, limit), std::clamp(radius.topRight, 0.0, limit),
          std::clamp(radius.bottomRight, 0.0, limit), std::clamp(radius.bottomLeft, 0.0, limit), reach};
}
}  // namespace

std::array<QRectF, 4> BorderRadius::cornerAreas(const QRectF& rect) const {
  const FittedCorners c = fitCorners(*this, rect);
  const double tl = c.tl * c.reach, tr = c.tr * c.reach, br = c.br * c.reach, bl = c.bl * c.reach;
  return {QRectF(rect.left(), rect.top(), tl, tl), QRectF(rect.right() - tr, rect.top(), tr, tr),
          QRectF(rect.right() - br, rect.bottom() - br, br, br), QRectF(rect.left(), rect.bottom() - bl, bl, bl)};
}

namespace {
// Where the painter's clip lets it paint, on whole device pixels; nothing
// when it has no clip or draws under a rotation.
std::optional<QRect> deviceClip(const QPainter& painter) {
  if (!painter.hasClipping()) return std::nullopt;
  const QTransform toDevice = painter.deviceTransform();
  if (toDevice.type() > QTransform::TxScale) return std::nullopt;
  return toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect();
}

// Fills whole device pixels: each is covered whole, whatever the painter's
// scale and fractions.
void fillWholePixels(QPainter& painter, const QRect& pixels, const QColor& color) {
  const QTransform world = painter.worldTransform();
  painter.setWorldTransform(painter.deviceTransform().inverted() * world);
  painter.fillRect(QRectF(pixels), color);
  painter.setWorldTransform(world);
}

// Whether every pixel within `clip` (the painter's, on device pixels) lies
// on whole device pixels of `rect` shrunk by `inset` and clear of the corner
// areas of `radius`: there the rounded rectangle covers each pixel whole,
// and a rectangle gives the same pixels.
bool clearOfCorners(const QPainter& painter, const QRect& clip, const QRectF& rect, const BorderRadius& radius,
                    double inset = 0) {
  if (clip.isEmpty()) return true;
  const QTransform toDevice = painter.deviceTransform();
  const QRectF box = toDevice.mapRect(rect.adjusted(inset, inset, -inset, -inset));
  const QRect whole(QPoint(int(std::ceil(box.left())), int(std::ceil(box.top()))),
                    QPoint(int(std::floor(box.right())) - 1, int(std::floor(box.bottom())) - 1));
  if (!whole.contains(clip)) return false;
  for (const QRectF& corner : radius.cornerAreas(rect))
    if (!corner.isEmpty() && toDevice.mapRect(corner).toAlignedRect().intersects(clip)) return false;
  return true;
}

// The painter's clip on device pixels, when all it lets through lies clear
// of the corners of `rect` (see clearOfCorners); nothing otherwise.
std::optional<QRect> clipClearOfCorners(const QPainter& painter, const QRectF& rect, const BorderRadius& radius) {
  const std::optional<QRect> clip = deviceClip(painter);
  if (!clip || !clearOfCorners(painter, *clip, rect, radius)) return std::nullopt;
  return clip;
}
}  // namespace

QPainterPath BorderRadius::toPath(const QRectF& rect) const {
  QPainterPath path;
  const auto [tl, tr, br, bl, reach] = fitCorners(*this, rect);
  if (tl == 0 && tr == 0 && br == 0 && bl == 0) {
    path.addRect(rect);
    return path;
  }
  if (continuous) {
    const QPointF right(1, 0), down(0, 1);
    path.moveTo(rect.left() + tl * reach, rect.top());
    addContinuousCorner(path, rect.topRight(), -right, down, tr);
    addContinuousCorner(path, rect.bottomRight(), -down, -right, br);
    addContinuousCorner(path, rect.bottomLeft(), right, -down, bl);
    addContinuousCorner(path, rect.topLeft(), down, right, tl);
    path.closeSubpath();
    return path;
  }
  if (tl == tr && tr == br && br == bl) {
    path.addRoundedRect(rect, tl, tl);
    return path;
  }
  path.moveTo(rect.left() + tl, rect.top());
  path.lineTo(rect.right() - tr, rect.top());
  path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(rect.right(), rect.bottom() - br);
  path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(rect.left() + bl, rect.bottom());
  path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(rect.left(), rect.top() + tl);
  path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

BorderRadius BorderRadius::deflated(double d) const {
  return {std::max(0.0, topLeft - d), std::max(0.0, topRight - d), std::max(0.0, bottomRight - d),
          std::max(0.0, bottomLeft - d), continuous};
}

QPainterPath BoxDecoration::outline(const QRectF& rect) const {
  if (shape == BoxShape::circle) {
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addEllipse(rect.center(), r, r);
    return path;
  }
  return borderRadius.toPath(rect);
}

QBrush Gradient::brush(const QRectF& rect) const {
  const Gradient& g = *this;
  QGradientStops stops;
  const std::size_t n = g.colors.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double at = i < g.stops.size() ? g.stops[i] : (n > 1 ? double(i) / double(n - 1) : 0.0);
    stops.push_back({std::clamp(at, 0.0, 1.0), g.colors[i]});
  }
  if (n == 1) stops.push_back({1.0, g.colors[0]});
  const QPointF origin = rect.topLeft();
  if (g.kind == Gradient::Kind::linear) {
    QLinearGradient linear(origin + g.begin.withinSize(rect.size()), origin + g.end.withinSize(rect.size()));
    linear.setStops(stops);
    return QBrush(linear);
  }
  const double radius = g.radius * std::min(rect.width(), rect.height());
  QRadialGradient radial(origin + g.center.withinSize(rect.size()), radius);
  radial.setStops(stops);
  return QBrush(radial);
}

void BoxDecoration::paint(QPainter& painter, const QRectF& rect) const {
  if (rect.isEmpty()) return;
  const bool hadAntialiasing = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const BoxShadow& shadow : boxShadow) {
    if (shadow.color.alpha() == 0) continue;
    const double s = shadow.spreadRadius;
    BoxDecoration cast = *this;
    cast.borderRadius = borderRadius.deflated(-s);
    const QPainterPath shape = cast.outline(rect.adjusted(-s, -s, s, s).translated(shadow.offset));
    // Blurred at a reduced resolution and kept while the box stays: a shadow
    // under a still box costs one image draw per frame.
    paintBlurredFill(painter, shape, shadow.color, shadow.sigma());
  }
  // A repaint within the box, clear of its corners and its border, fills
  // with its colour what the clip lets through: the whole outline need not
  // be rasterized.
  const std::optional<QRect> clearClip =
      shape == BoxShape::rectangle ? clipClearOfCorners(painter, rect, borderRadius) : std::nullopt;
  std::optional<QPainterPath> path;
  const auto shapePath = [&]() -> const QPainterPath& {
    if (!path) path = outline(rect);
    return *path;
  };
  if (color && clearClip) fillWholePixels(painter, *clearClip, *color);
  else if (color) painter.fillPath(shapePath(), *color);
  if (gradient && !gradient->colors.empty()) painter.fillPath(shapePath(), gradient->brush(rect));
  if (border && border->width > 0 &&
      !(clearClip && clearOfCorners(painter, *clearClip, rect, borderRadius, border->width))) {
    // Stroked inside the edge, as the box's outline shrunk by half the width.
    const double half = border->width / 2;
    BoxDecoration inner = *this;
    inner.borderRadius = borderRadius.deflated(half);
    QPen pen(border->color, border->width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(inner.outline(rect.adjusted(half, half, -half, -half)), pen);
  }
  painter.setRenderHint(QPainter::Antialiasing, hadAntialiasing);
}

QRectF BoxDecoration::paintBounds(const QRectF& rect) const {
  QRectF area = rect;
  for (const BoxShadow& shadow : boxShadow) {
    if (shadow.color.alpha() == 0) continue;
    // The blur fades out within three sigmas of the cast shape.
    const double reach = shadow.spreadRadius + 3 * shadow.sigma() + 1;
    area |= rect.adjusted(-reach, -reach, reach, reach).translated(shadow.offset);
  }
  return area;
}

// ---- Layers -----------------------------------------------------------------

namespace {
// The largest side of a layer or mask in device pixels: a guard against a
// runaway transform asking for a huge image.
constexpr int kMaxLayerSide = 8192;

// Layers of the sizes last used, kept for the next frame: a layer a frame
// is common, and a fresh image of that size costs more than clearing one.
class LayerPool final {
 public:
  QImage take(QSize size) {
    const auto it = std::find_if(free_.begin(), free_.end(), [&](const QImage& i) { return i.size() == size; });
    QImage image;
    if (it != free_.end()) {
      image = std::move(*it);
      free_.erase(it);
    } else {
      image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    return image;
  }
  void give(QImage image) {
    free_.push_back(std::move(image));
    if (free_.size() > kKept) free_.erase(free_.begin());
  }

 private:
  static constexpr std::size_t kKept = 4;
  std::vector<QImage> free_;
};

LayerPool& layerPool() {
  static LayerPool pool;
  return pool;
}
}  // namespace

void paintLayer(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& content,
                const std::function<void(QPainter&)>& finish,
                const std::function<void(QImage& layer, const QTransform& toLayer)>& filter) {
  // The layer covers `bounds` in device pixels.
  const QTransform world = painter.worldTransform();
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QTransform toDevice = world * QTransform::fromScale(dpr, dpr);
  const QRect deviceRect = toDevice.mapRect(bounds).toAlignedRect();
  if (deviceRect.isEmpty() || deviceRect.width() > kMaxLayerSide || deviceRect.height() > kMaxLayerSide) return;

  QImage layer = layerPool().take(deviceRect.size());
  const QTransform toLayer = toDevice * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y());
  {
    QPainter layerPainter(&layer);
    layerPainter.setRenderHints(painter.renderHints());
    layerPainter.setTransform(toLayer);
    content(layerPainter);
    if (finish) finish(layerPainter);
  }
  if (filter) filter(layer, toLayer);
  drawLayerImage(painter, deviceRect.topLeft(), layer);
  layerPool().give(std::move(layer));
}

namespace {
// Fewer rows than Qt's threshold for sharing a draw out among threads.
constexpr int kBandRows = 48;
// The tiles whose ink is looked for: wide enough that a line of text is few
// draws, small enough that the empty space around a shape is left out.
constexpr int kInkTileWidth = 32, kInkTileRows = 16;
}  // namespace

std::vector<QRect> inkedBands(const QImage& image) {
  std::vector<QRect> bands;
  if (image.isNull()) return bands;
  if (image.depth() != 32) return {image.rect()};
  std::vector<std::size_t> open, nextOpen;  // the runs that end on the row of tiles above
  const int columns = (image.width() + kInkTileWidth - 1) / kInkTileWidth;
  std::vector<char> inkedTile(std::size_t(columns), 0);
  for (int ty = 0; ty < image.height(); ty += kInkTileRows) {
    const int rows = std::min(kInkTileRows, image.height() - ty);
    std::fill(inkedTile.begin(), inkedTile.end(), 0);
    // Row by row, each tile not yet found inked: an OR over its pixels,
    // without a branch per pixel.
    for (int y = ty; y < ty + rows; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      for (int c = 0; c < columns; ++c) {
        if (inkedTile[std::size_t(c)]) continue;
        const int from = c * kInkTileWidth;
        std::uint32_t any = 0;
        if (from + kInkTileWidth <= image.width()) {
          // A fixed count the compiler turns into a few wide ORs.
          for (int x = 0; x < kInkTileWidth; ++x) any |= line[from + x];
        } else {
          for (int x = from; x < image.width(); ++x) any |= line[x];
        }
        inkedTile[std::size_t(c)] = any != 0;
      }
    }
    auto inked = [&](int tx) { return inkedTile[std::size_t(tx / kInkTileWidth)] != 0; };
    nextOpen.clear();
    for (int tx = 0; tx < image.width();) {
      if (!inked(tx)) {
        tx += kInkTileWidth;
        continue;
      }
      const int start = tx;
      while (tx < image.width() && inked(tx)) tx += kInkTileWidth;
      const QRect run(start, ty, std::min(tx, image.width()) - start, rows);
      // A run under one of the same columns grows it down, up to a band's rows.
      const auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return bands[i].left() == run.left() && bands[i].width() == run.width() &&
               bands[i].height() + rows <= kBandRows;
      });
      if (above != open.end()) {
        bands[*above].setBottom(run.bottom());
        nextOpen.push_back(*above);
      } else {
        bands.push_back(run);
        nextOpen.push_back(bands.size() - 1);
      }
    }
    std::swap(open, nextOpen);
  }
  return bands;
}

namespace {
std::vector<QRect> rowBands(const QImage& image) {
  std::vector<QRect> bands;
  for (int y = 0; y < image.height(); y += kBandRows)
    bands.emplace_back(0, y, image.width(), std::min(kBandRows, image.height() - y));
  return bands;
}
}  // namespace

void drawLayerImage(QPainter& painter, QPoint at, const QImage& image) {
  drawLayerImage(painter, at, image, rowBands(image));
}

void drawLayerImage(QPainter& painter, QPoint at, const QImage& image, const std::vector<QRect>& bands) {
  // Leaving transparent pixels out changes nothing only when they would be
  // laid over what is there.
  if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    std::vector<QRect> all = rowBands(image);
    if (all != bands) {
      drawLayerImage(painter, at, image, all);
      return;
    }
  }
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  painter.save();
  painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
  for (const QRect& band : bands)
    painter.drawImage(QRectF(at + band.topLeft(), band.size()), image, QRectF(band));
  painter.restore();
}

CoverageMask::CoverageMask(const QPainterPath& path, const QTransform& toLayer, QSize size)
    : path_(path), toLayer_(toLayer), size_(size) {
  QImage coverage(size, QImage::Format_Alpha8);
  coverage.fill(0);
  {
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(toLayer);
    p.fillPath(path, Qt::black);
  }
  // Only the pixels the shape does not fully cover are kept: the rest of
  // the layer stays as it is.
  for (int y = 0; y < size.height(); ++y) {
    const std::uint8_t* line = coverage.constScanLine(y);
    for (int x = 0; x < size.width();) {
      if (line[x] == 255) {
        ++x;
        continue;
      }
      Run run{y, x, {}};
      while (x < size.width() && line[x] != 255) run.coverage.push_back(line[x++]);
      runs_.push_back(std::move(run));
    }
  }
}

bool CoverageMask::matches(const QPainterPath& path, const QTransform& toLayer, QSize size) const {
  return size == size_ && toLayer == toLayer_ && path == path_;
}

void CoverageMask::apply(QImage& layer) const {
  if (layer.size() != size_) return;
  for (const Run& run : runs_) {
    auto* px = reinterpret_cast<std::uint32_t*>(layer.scanLine(run.y)) + run.x;
    for (std::size_t i = 0; i < run.coverage.size(); ++i) {
      const std::uint32_t a = run.coverage[i];
      const std::uint32_t p = px[i];
      // Premultiplied: every channel scales with the coverage.
      const std::uint32_t rb = (((p & 0x00FF00FF) * a + 0x00800080) >> 8) & 0x00FF00FF;
      const std::uint32_t ag = ((((p >> 8) & 0x00FF00FF) * a + 0x00800080) >> 8) & 0x00FF00FF;
      px[i] = rb | (ag << 8);
    }
  }
}

template <typename Visit>
void CoverageMask::forEachWithin(const QImage& target, QPoint at, const QRect& within, Visit visit) const {
  // Both limits in the mask's own pixels.
  const QRect limit = within & target.rect().translated(-at);
  for (const Run& run : runs_) {
    if (run.y < limit.top() || run.y > limit.bottom()) continue;
    const int y = at.y() + run.y;
    const int x = at.x() + run.x;
    const int first = std::max(0, limit.left() - run.x);
    const int end = std::min<int>(int(run.coverage.size()), limit.right() + 1 - run.x);
    // The painter draws into the image's own pixels; writing there through
    // scanLine() would detach a shared image from under it.
    auto* line = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(target.constScanLine(y)));
    for (int i = first; i < end; ++i) visit(line[x + i], run.coverage[i]);
  }
}

std::vector<std::uint32_t> CoverageMask::keep(const QImage& target, QPoint at, const QRect& within) const {
  std::vector<std::uint32_t> kept;
  forEachWithin(target, at, within, [&](std::uint32_t px, std::uint8_t) { kept.push_back(px); });
  return kept;
}

void CoverageMask::restore(QImage& target, QPoint at, const std::vector<std::uint32_t>& kept,
                           const QRect& within) const {
  std::size_t next = 0;
  forEachWithin(target, at, within, [&](std::uint32_t& px, std::uint8_t coverage) {
    if (next >= kept.size()) return;
    const std::uint32_t before = kept[next++];
    const std::uint32_t a = coverage, rest = 255 - a;
    // Per channel (painted × a + before × (255 − a)) / 255, rounded.
    std::uint32_t rb = (px & 0x00FF00FF) * a + (before & 0x00FF00FF) * rest + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    std::uint32_t ag = ((px >> 8) & 0x00FF00FF) * a + ((before >> 8) & 0x00FF00FF) * rest + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    px = rb | ag;
  });
}

// ---- Render boxes -----------------------------------------------------------

namespace {

class RenderDecorated final : public RenderBox {
 public:
  BoxDecoration decoration;
  void paint(QPainter& painter) const override {
    decoration.paint(painter, bounds());
    paintChildren(painter);
  }
  QRectF computePaintBounds() const override {
    return decoration.paintBounds(bounds()) | RenderBox::computePaintBounds();
  }

 protected:
  bool hitTestSelf(QPointF position) const override { return decoration.outline(bounds()).contains(position); }
};

class RenderClipRRect final : public RenderBox {
 public:
  BorderRadius radius;
  QRectF computePaintBounds() const override { return bounds(); }
  void paint(QPainter& painter) const override {
    if (size().isEmpty()) return;
    if (radius.isZero()) {
      painter.save();
      painter.setClipRect(bounds(), Qt::IntersectClip);
      paintChildren(painter);
      painter.restore();
      return;
    }
    // Where the painter paints only pixels that the shape covers whole, the
    // painter's own clip already gives every pixel the shape would.
    if (clipClearOfCorners(painter, bounds(), radius)) {
      paintChildren(painter);
      return;
    }
    // Qt's clip paths are not antialiased: the shape's coverage is applied
    // by hand, with a mask kept while the outline and its place on the
    // device stay.
    const QPainterPath& path = outline();
    if (paintInPlace(painter, path)) return;
    paintLayer(
        painter, bounds(), [this](QPainter& p) { paintChildren(p); }, {},
        [&](QImage& layer, const QTransform& toLayer) {
          cutMask(path, toLayer, layer.size()).apply(layer);
        });
  }
  bool hitTest(HitTestResult& result, QPointF position) override {
    // Only the corners need the outline.
    const auto corners = radius.cornerAreas(bounds());
    const bool inCorner =
        std::any_of(corners.begin(), corners.end(), [&](const QRectF& c) { return c.contains(position); });
    if (inCorner ? !outline().contains(position) : !bounds().contains(position)) return false;
    return RenderBox::hitTest(result, position);
  }

 private:
  // The outline, made again only for another size or radius.
  const QPainterPath& outline() const {
    if (pathSize_ != size() || !(pathRadius_ == radius)) {
      path_ = radius.toPath(bounds());
      pathSize_ = size();
      pathRadius_ = radius;
    }
    return path_;
  }

  const CoverageMask& cutMask(const QPainterPath& path, const QTransform& toLayer, QSize size) const {
    if (!mask_ || !mask_->matches(path, toLayer, size)) mask_.emplace(path, toLayer, size);
    return *mask_;
  }

  // Where the painter draws into an image (a window's backing store, a
  // layer) the children are painted straight onto it, clipped to the box's
  // device pixels, and only the pixels along the outline are mixed back
  // toward what lay there before: for source-over painting that gives what a
  // masked layer would, without clearing, filling and laying down a layer
  // of the whole box every frame. Outline pixels beyond the painter's clip
  // are not painted, so they are left alone. A translucent painter or
  // another composition mode needs the children as one layer, so it takes
  // that way.
  bool paintInPlace(QPainter& painter, const QPainterPath& path) const {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    auto& target = *static_cast<QImage*>(device);
    if ((target.format() != QImage::Format_ARGB32_Premultiplied && target.format() != QImage::Format_RGB32) ||
        painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
      return false;
    // Into the image's pixels, with any redirection of the painter.
    const QTransform toDevice = painter.deviceTransform();
    const QRect deviceRect = toDevice.mapRect(bounds()).toAlignedRect();
    if (deviceRect.isEmpty()) return true;
    if (deviceRect.width() > kMaxLayerSide || deviceRect.height() > kMaxLayerSide) return false;
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    if (!invertible) return true;
    const QTransform toLayer = toDevice * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y());
    const CoverageMask& mask = cutMask(path, toLayer, deviceRect.size());
    const QRect painted = deviceClip(painter).value_or(deviceRect) & deviceRect;
    const QRect within = painted.translated(-deviceRect.topLeft());
    const std::vector<std::uint32_t> kept = mask.keep(target, deviceRect.topLeft(), within);
    painter.save();
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(fromDevice * world);  // device pixels, for an exact clip
    painter.setClipRect(deviceRect, Qt::IntersectClip);
    painter.setWorldTransform(world);
    paintChildren(painter);
    painter.restore();
    mask.restore(target, deviceRect.topLeft(), kept, within);
    return true;
  }

  mutable std::optional<CoverageMask> mask_;
  mutable QPainterPath path_;
  mutable QSizeF pathSize_{-1, -1};
  mutable BorderRadius pathRadius_;
};

class RenderTransform final : public RenderBox {
 public:
  QTransform transform;
  std::optional<Alignment> alignment;
  QPointF origin;
  QTransform childTransform(const RenderBox& child) const override {
    QPointF o = origin;
    if (alignment) o += alignment->withinSize(size());
    const QTransform effective = QTransform::fromTranslate(-o.x(), -o.y()) * transform * QTransform::fromTranslate(o.x(), o.y());
    return QTransform::fromTranslate(child.offset().x(), child.offset().y()) * effective;
  }
  bool hitTest(HitTestResult& result, QPointF position) override {
    // The child's hit area moves with it: test the children without clipping
    // to this box's own bounds.
    const bool hit = hitTestChildren(result, position);
    if (hit) result.add(this);
    return hit;
  }
};

class RenderOpacity final : public RenderBox {
 public:
  double opacity{1};
  void paint(QPainter& painter) const override {
    if (opacity <= 0) return;
    if (opacity >= 1) {
      paintChildren(painter);
      return;
    }
    const double saved = painter.opacity();
    painter.setOpacity(saved * opacity);
    paintChildren(painter);
    painter.setOpacity(saved);
  }
};

class RenderCustomPaint final : public RenderBox {
 public:
  std::shared_ptr<const CustomPainter> painter;
  QSizeF preferredSize;
  void paint(QPainter& p) const override {
    if (painter) {
      p.save();
      painter->paint(p, size());
      p.restore();
    }
    paintChildren(p);
  }

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    if (child()) return RenderBox::performLayout(c);
    return c.constrain(preferredSize);
  }
};

class CustomPaintBox final : public SingleChildRenderObjectView {
 public:
  CustomPaintBox(std::shared_ptr<const CustomPainter> painter, QSizeF size, ViewPtr child)
      : SingleChildRenderObjectView(std::move(child)), painter(std::move(painter)), size(size) {}
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderCustomPaint>(); }
  void updateRenderBox(RenderBox& box) const override {
    auto& b = static_cast<RenderCustomPaint&>(box);
    b.painter = painter;
    b.preferredSize = size;
  }
  bool changesPaint(const RenderObjectView& oldView) const override {
    const auto& old = static_cast<const CustomPaintBox&>(oldView).painter;
    if (old == painter) return false;
    if (!old || !painter || typeid(*old) != typeid(*painter)) return true;
    return painter->shouldRepaint(*old);
  }
  bool changesLayout(const RenderObjectView& oldView) const override {
    return static_cast<const CustomPaintBox&>(oldView).size != size;
  }
  std::shared_ptr<const CustomPainter> painter;
  QSizeF size;
};

class CustomPaintState final : public State<CustomPaint> {
 public:
  void initState() override { listen(view().repaint); }
  void didUpdateView(const CustomPaint& oldView) override {
    if (oldView.repaint == view().repaint) return;
    stop(oldView.repaint);
    listen(view().repaint);
  }
  void dispose() override { stop(view().repaint); }
  ViewPtr build(BuildContext&) override {
    return std::make_shared<CustomPaintBox>(view().painter, view().size, view().child);
  }

 private:
  void listen(Listenable* l) {
    if (!l) return;
    id_ = l->addListener([this] {
      auto& element = static_cast<Element&>(context());
      if (RenderBox* box = element.renderBox()) box->markNeedsPaint();
      if (auto* owner = element.owner()) owner->markNeedsPaint();
    });
  }
  void stop(Listenable* l) {
    if (l && id_) l->removeListener(id_);
    id_ = 0;
  }
  ListenerId id_{0};
};

}  // namespace

std::unique_ptr<RenderBox> DecoratedBox::createRenderBox() const { return std::make_unique<RenderDecorated>(); }
void DecoratedBox::updateRenderBox(RenderBox& box) const { static_cast<RenderDecorated&>(box).decoration = decoration; }
bool DecoratedBox::changesPaint(const RenderObjectView& oldView) const {
  return !(static_cast<const DecoratedBox&>(oldView).decoration == decoration);
}

ViewPtr ColoredBox::build(BuildContext&) const {
  return std::make_shared<DecoratedBox>(BoxDecoration{.color = color}, child);
}

ViewPtr Container::build(BuildContext&) const {
  const Props& p = props;
  ViewPtr current = p.child;
  // Without a child, an empty container fills what its parent allows.
  if (!current && !(p.width && p.height)) current = SizedBox::expand();
  if (p.alignment) current = std::make_shared<Align>(*p.alignment, current);
  if (p.padding != EdgeInsets{}) current = std::make_shared<Padding>(p.padding, current);
  if (p.decoration) current = std::make_shared<DecoratedBox>(*p.decoration, current);
  if (p.color) current = std::make_shared<DecoratedBox>(BoxDecoration{.color = p.color}, current);
  if (p.width || p.height) current = std::make_shared<SizedBox>(p.width, p.height, current);
  if (p.margin != EdgeInsets{}) current = std::make_shared<Padding>(p.margin, current);
  return current;
}

std::unique_ptr<RenderBox> ClipRRect::createRenderBox() const { return std::make_unique<RenderClipRRect>(); }
void ClipRRect::updateRenderBox(RenderBox& box) const { static_cast<RenderClipRRect&>(box).radius = radius; }
bool ClipRRect::changesPaint(const RenderObjectView& oldView) const {
  return !(static_cast<const ClipRRect&>(oldView).radius == radius);
}

std::unique_ptr<RenderBox> Transform::createRenderBox() const { return std::make_unique<RenderTransform>(); }
void Transform::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderTransform&>(box);
  b.transform = transform;
  b.alignment = alignment;
  b.origin = origin;
}
bool Transform::changesPaint(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const Transform&>(oldView);
  return old.transform != transform || old.alignment != alignment || old.origin != origin;
}

std::unique_ptr<RenderBox> Opacity::createRenderBox() const { return std::make_unique<RenderOpacity>(); }
void Opacity::updateRenderBox(RenderBox& box) const { static_cast<RenderOpacity&>(box).opacity = opacity; }
bool Opacity::changesPaint(const RenderObjectView& oldView) const {
  return static_cast<const Opacity&>(oldView).opacity != opacity;
}

std::unique_ptr<StateBase> CustomPaint::createState() const { return std::make_unique<CustomPaintState>(); }

}  // namespace tk

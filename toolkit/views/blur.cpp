#include "toolkit/views/blur.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace tk {

namespace {
// Box widths whose three passes approximate a Gaussian of sigma.
std::array<int, 3> boxesForGauss(double sigma) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
  return sizes;
}

// One box pass along rows (step 1) or columns (step = width), on the four
// byte channels at once; pixels beyond the edge count as transparent.
void boxPass(const std::vector<std::uint32_t>& src, std::vector<std::uint32_t>& dst, int lines, int length,
             int lineStride, int step, int radius) {
  const std::uint64_t inverse = (std::uint64_t(1) << 32) / std::uint64_t(2 * radius + 1);
  for (int line = 0; line < lines; ++line) {
    const std::uint32_t* in = src.data() + std::size_t(line) * lineStride;
    std::uint32_t* out = dst.data() + std::size_t(line) * lineStride;
    std::uint32_t sum[4] = {0, 0, 0, 0};
    auto add = [&sum](std::uint32_t px) {
      sum[0] += px & 0xFF;
      sum[1] += (px >> 8) & 0xFF;
      sum[2] += (px >> 16) & 0xFF;
      sum[3] += px >> 24;
    };
    auto remove = [&sum](std::uint32_t px) {
      sum[0] -= px & 0xFF;
      sum[1] -= (px >> 8) & 0xFF;
      sum[2] -= (px >> 16) & 0xFF;
      sum[3] -= px >> 24;
    };
    for (int i = 0; i <= radius && i < length; ++i) add(in[std::size_t(i) * step]);
    for (int i = 0; i < length; ++i) {
      std::uint32_t px = 0;
      for (int c = 0; c < 4; ++c) px |= std::uint32_t((sum[c] * inverse) >> 32) << (8 * c);
      out[std::size_t(i) * step] = px;
      if (i - radius >= 0) remove(in[std::size_t(i - radius) * step]);
      if (i + radius + 1 < length) add(in[std::size_t(i + radius + 1) * step]);
    }
  }
}

// A Gaussian of `sigma` pixels over one 8-bit channel in place. Box passes
// commute, so the three down the columns run first, then the three along
// the rows as columns of the transposed image: a column pass keeps one
// running sum per column and reads memory in order.
void boxColumns(std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& scratch, int w, int h, int r) {
  std::vector<std::uint32_t> sums(w, 0);
  const std::uint32_t inverse = (1u << 24) / std::uint32_t(2 * r + 1);
  const std::uint8_t* in = image.data();
  for (int y = 0; y <= r && y < h; ++y)
    for (int x = 0; x < w; ++x) sums[x] += in[std::size_t(y) * w + x];
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = scratch.data() + std::size_t(y) * w;
    for (int x = 0; x < w; ++x) out[x] = std::uint8_t((sums[x] * inverse) >> 24);
    if (y - r >= 0) {
      const std::uint8_t* leaving = in + std::size_t(y - r) * w;
      for (int x = 0; x < w; ++x) sums[x] -= leaving[x];
    }
    if (y + r + 1 < h) {
      const std::uint8_t* entering = in + std::size_t(y + r + 1) * w;
      for (int x = 0; x < w; ++x) sums[x] += entering[x];
    }
  }
  image.swap(scratch);
}

std::vector<std::uint8_t> transposed(const std::vector<std::uint8_t>& image, int w, int h) {
  std::vector<std::uint8_t> out(image.size());
  constexpr int kBlock = 32;
  for (int by = 0; by < h; by += kBlock)
    for (int bx = 0; bx < w; bx += kBlock)
      for (int y = by; y < std::min(h, by + kBlock); ++y)
        for (int x = bx; x < std::min(w, bx + kBlock); ++x) out[std::size_t(x) * h + y] = image[std::size_t(y) * w + x];
  return out;
}

void blurChannel(QImage& image, double sigma) {
  const int w = image.width(), h = image.height();
  std::vector<std::uint8_t> pixels(std::size_t(w) * h), scratch(pixels.size());
  for (int y = 0; y < h; ++y) std::copy_n(image.constScanLine(y), w, pixels.begin() + std::ptrdiff_t(y) * w);
  const auto boxes = boxesForGauss(sigma);
  for (int box : boxes)
    if (box > 1) boxColumns(pixels, scratch, w, h, (box - 1) / 2);
  pixels = transposed(pixels, w, h);
  for (int box : boxes)
    if (box > 1) boxColumns(pixels, scratch, h, w, (box - 1) / 2);
  pixels = transposed(pixels, h, w);
  for (int y = 0; y < h; ++y) std::copy_n(pixels.begin() + std::ptrdiff_t(y) * w, w, image.scanLine(y));
}

// Adds to `coverage` (8-bit) a round-capped stroke of `halfWidth` pixels
// along `polylines`, each pixel covered as far as it lies within the stroke.
void coverStroke(QImage& coverage, const QList<QPolygonF>& polylines, double halfWidth) {
  const int w = coverage.width(), h = coverage.height();
  const double reach = halfWidth + 0.5;
  auto cover = [&](QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double lengthSquared = QPointF::dotProduct(d, d);
    const int x0 = std::max(0, int(std::floor(std::min(a.x(), b.x()) - reach)));
    const int x1 = std::min(w - 1, int(std::ceil(std::max(a.x(), b.x()) + reach)));
    const int y0 = std::max(0, int(std::floor(std::min(a.y(), b.y()) - reach)));
    const int y1 = std::min(h - 1, int(std::ceil(std::max(a.y(), b.y()) + reach)));
    for (int y = y0; y <= y1; ++y) {
      std::uint8_t* line = coverage.scanLine(y);
      for (int x = x0; x <= x1; ++x) {
        const QPointF p(x + 0.5, y + 0.5);
        const double t = lengthSquared > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / lengthSquared, 0.0, 1.0) : 0.0;
        const QPointF q = a + d * t - p;
        const double distance = std::sqrt(QPointF::dotProduct(q, q));
        const double c = std::clamp(reach - distance, 0.0, 1.0);
        line[x] = std::max(line[x], std::uint8_t(std::lround(c * 255)));
      }
    }
  };
  for (const QPolygonF& polyline : polylines) {
    if (polyline.size() == 1) cover(polyline[0], polyline[0]);
    for (qsizetype i = 1; i < polyline.size(); ++i) cover(polyline[i - 1], polyline[i]);
  }
}

double ratioOf(const QPainter& painter) { return painter.device() ? painter.device()->devicePixelRatioF() : 1.0; }

// A solid pen or brush is drawn opaque and laid down at its alpha: Qt's
// rasterizer takes a much slower path for translucent antialiased shapes.
struct Ink {
  QPen pen{Qt::NoPen};
  QBrush brush{Qt::NoBrush};
  double alpha{1.0};

  // The one colour of a solid pen or of a solid fill without a pen.
  std::optional<QColor> solidColor() const {
    if (pen.style() != Qt::NoPen) {
      if (pen.brush().style() == Qt::SolidPattern) return pen.color();
      return std::nullopt;
    }
    if (brush.style() == Qt::SolidPattern) return brush.color();
    return std::nullopt;
  }
};

// `coverage` in `color` at `alpha`, premultiplied.
QImage colorize(const QImage& coverage, QColor color, double alpha) {
  QImage out(coverage.size(), QImage::Format_ARGB32_Premultiplied);
  const QRgb premultiplied = qPremultiply(color.rgba());
  const std::uint32_t scale = std::uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
  const std::uint32_t rb = premultiplied & 0x00FF00FF, ag = (premultiplied >> 8) & 0x00FF00FF;
  for (int y = 0; y < coverage.height(); ++y) {
    const std::uint8_t* in = coverage.constScanLine(y);
    auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    for (int x = 0; x < coverage.width(); ++x) {
      const std::uint32_t c = (in[x] * scale) >> 8;  // 0..255
      line[x] = ((((rb * c) >> 8) & 0x00FF00FF) | ((ag * c) & 0xFF00FF00));
    }
  }
  return out;
}

Ink opaqueInk(QPen pen, QBrush brush) {
  Ink ink{pen, brush, 1.0};
  if (pen.style() != Qt::NoPen && pen.brush().style() == Qt::SolidPattern) {
    QColor c = pen.color();
    ink.alpha = c.alphaF();
    c.setAlphaF(1.0);
    ink.pen.setColor(c);
  } else if (pen.style() == Qt::NoPen && brush.style() == Qt::SolidPattern) {
    QColor c = brush.color();
    ink.alpha = c.alphaF();
    c.setAlphaF(1.0);
    ink.brush.setColor(c);
  }
  return ink;
}

// How far a shape's ink reaches beyond its path's control points.
double inkReach(const Ink& ink) {
  if (ink.pen.style() == Qt::NoPen) return 0;
  const double miter = ink.pen.joinStyle() == Qt::MiterJoin ? std::max(1.0, ink.pen.miterLimit()) : 1.0;
  return ink.pen.widthF() / 2 * miter;
}

void drawInk(QPainter& p, const QPainterPath& path, const Ink& ink) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(ink.pen);
  p.setBrush(ink.brush);
  p.drawPath(path);
}

// A blurred shape at a reduced resolution, placed in device pixels relative
// to the integer part of the painter's device translation.
struct BlurredLayer {
  QPainterPath path;
  QPen pen;
  QBrush brush;
  double sigma{0};
  QTransform toLocalDevice;  // the painter's device transform less its whole pixels
  QImage image;              // one pixel per `reduction` device pixels
  QPoint origin;             // the image's top-left in local device pixels
  int reduction{1};
  std::vector<QRect> band;   // the runs of the image's tiles that hold ink

  bool matches(const QPainterPath& p, const QPen& q, const QBrush& b, double s, const QTransform& t) const {
    return s == sigma && t == toLocalDevice && q == pen && b == brush && p == path;
  }
};

// The last few blurred shapes, newest first: a glow that stands still and a
// shadow under a still box are blurred once.
std::deque<BlurredLayer>& blurCache() {
  static std::deque<BlurredLayer> cache;
  return cache;
}
constexpr std::size_t kBlurCacheSize = 8;
// The reduced image's pixels per blur sigma: enough for a smooth bilinear
// enlargement, few enough to keep the blur cheap.
constexpr double kReducedSigma = 1.6;
constexpr int kBandTile = 8;  // in reduced pixels

// The runs of tiles of `image` that hold any ink, row by row, in the
// image's pixels.
std::vector<QRect> inkedRuns(const QImage& image) {
  std::vector<QRect> runs;
  for (int ty = 0; ty < image.height(); ty += kBandTile) {
    const int th = std::min(kBandTile, image.height() - ty);
    int runStart = -1;
    for (int tx = 0;; tx += kBandTile) {
      const bool past = tx >= image.width();
      bool inked = false;
      if (!past) {
        const int tw = std::min(kBandTile, image.width() - tx);
        for (int y = ty; y < ty + th && !inked; ++y) {
          const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)) + tx;
          inked = std::any_of(line, line + tw, [](std::uint32_t px) { return px != 0; });
        }
      }
      if (inked && runStart < 0) runStart = tx;
      if (!inked && runStart >= 0) {
        runs.emplace_back(runStart, ty, std::min(tx, image.width()) - runStart, th);
        runStart = -1;
      }
      if (past) break;
    }
  }
  return runs;
}

// The runs of tiles of an image of `size` that lie within `reach` pixels of
// the lines, row by row.
std::vector<QRect> runsAlong(const QList<QPolygonF>& polylines, double reach, QSize size) {
  constexpr int kTile = 32;
  const int columns = (size.width() + kTile - 1) / kTile, rows = (size.height() + kTile - 1) / kTile;
  std::vector<bool> marked(std::size_t(columns) * rows, false);
  auto mark = [&](QPointF p) {
    const int x0 = std::max(0, int(std::floor((p.x() - reach) / kTile)));
    const int x1 = std::min(columns - 1, int(std::floor((p.x() + reach) / kTile)));
    const int y0 = std::max(0, int(std::floor((p.y() - reach) / kTile)));
    const int y1 = std::min(rows - 1, int(std::floor((p.y() + reach) / kTile)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) marked[std::size_t(y) * columns + x] = true;
  };
  for (const QPolygonF& line : polylines)
    for (qsizetype i = 0; i < line.size(); ++i) {
      mark(line[i]);
      if (i == 0) continue;
      // Steps of half a tile leave no tile along the way unmarked.
      const QPointF d = line[i] - line[i - 1];
      const int steps = int(std::ceil(std::hypot(d.x(), d.y()) / (kTile / 2.0)));
      for (int step = 1; step < steps; ++step) mark(line[i - 1] + d * (double(step) / steps));
    }
  std::vector<QRect> runs;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns;) {
      if (!marked[std::size_t(y) * columns + x]) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < columns && marked[std::size_t(y) * columns + x]) ++x;
      runs.push_back(QRect(start * kTile, y * kTile, (x - start) * kTile, kTile) & QRect(QPoint(), size));
    }
  return runs;
}

// Draws `image`, enlarged `k` times with its top-left at `origin` (device
// pixels under the painter's current transform), run by run: only the inked
// runs are drawn, each from its pixels and their neighbours so the
// enlargement is seamless, each clipped to itself so none is drawn twice.
// Small draws also keep Qt from handing their spans to its thread pool.
void drawRuns(QPainter& painter, const QImage& image, QPoint origin, int k, const std::vector<QRect>& runs) {
  const bool clipped = painter.hasClipping();
  const QRect all = image.rect();
  for (const QRect& run : runs) {
    const QRect source = run.adjusted(-1, -1, 1, 1) & all;
    const QRect target(origin + run.topLeft() * k, run.size() * k);
    if (clipped) {
      painter.save();
      painter.setClipRect(target, Qt::IntersectClip);
    } else {
      painter.setClipRect(target, Qt::ReplaceClip);
    }
    painter.drawImage(QRectF(origin + source.topLeft() * k, source.size() * k), image, QRectF(source));
    if (clipped) painter.restore();
  }
  if (!clipped) painter.setClipping(false);
}

BlurredLayer makeBlurredLayer(const QPainterPath& path, const QPen& pen, const QBrush& brush, double sigma,
                              const QTransform& toLocalDevice) {
  BlurredLayer layer{path, pen, brush, sigma, toLocalDevice};
  const Ink ink = opaqueInk(pen, brush);
  const double scale = std::sqrt(std::abs(toLocalDevice.determinant()));
  const double deviceSigma = sigma * scale;
  layer.reduction = std::clamp(static_cast<int>(deviceSigma / kReducedSigma), 1, 8);
  const int k = layer.reduction;
  const double margin = inkReach(ink) + 3 * sigma + 1;
  const QRect device = toLocalDevice.mapRect(path.controlPointRect().adjusted(-margin, -margin, margin, margin))
                           .toAlignedRect();
  // Whole reduced pixels, so the image lands on device pixels exactly.
  const int left = int(std::floor(double(device.left()) / k)) * k;
  const int top = int(std::floor(double(device.top()) / k)) * k;
  const QSize size((device.right() + 1 - left + k - 1) / k, (device.bottom() + 1 - top + k - 1) / k);
  if (size.isEmpty() || size.width() > 4096 || size.height() > 4096) return layer;
  layer.origin = QPoint(left, top);
  const QTransform toImage =
      toLocalDevice * QTransform::fromTranslate(-left, -top) * QTransform::fromScale(1.0 / k, 1.0 / k);
  const std::optional<QColor> solid = ink.solidColor();
  if (solid) {
    // One colour: only its coverage needs blurring, a quarter of the work.
    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    if (ink.pen.style() != Qt::NoPen) {
      // Under the blur a stroke's joins and caps all look round, and
      // measuring the distance to the line here keeps Qt's rasterizer, which
      // hands its spans to a thread pool and back, off the loop.
      coverStroke(coverage, path.toSubpathPolygons(toImage), ink.pen.widthF() / 2 * scale / k);
    } else {
      QPainter p(&coverage);
      p.setTransform(toImage);
      drawInk(p, path, ink);
    }
    blurChannel(coverage, deviceSigma / k);
    layer.image = colorize(coverage, *solid, ink.alpha);
  } else {
    layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    layer.image.fill(Qt::transparent);
    {
      QPainter p(&layer.image);
      p.setTransform(toImage);
      drawInk(p, path, ink);
    }
    gaussianBlur(layer.image, deviceSigma / k);
  }
  layer.band = inkedRuns(layer.image);
  return layer;
}

const BlurredLayer& blurredLayer(const QPainterPath& path, const QPen& pen, const QBrush& brush, double sigma,
                                 const QTransform& toLocalDevice) {
  auto& cache = blurCache();
  const auto hit = std::find_if(cache.begin(), cache.end(), [&](const BlurredLayer& layer) {
    return layer.matches(path, pen, brush, sigma, toLocalDevice);
  });
  if (hit != cache.end()) {
    if (hit != cache.begin()) {
      BlurredLayer found = std::move(*hit);
      cache.erase(hit);
      cache.push_front(std::move(found));
    }
    return cache.front();
  }
  cache.push_front(makeBlurredLayer(path, pen, brush, sigma, toLocalDevice));
  if (cache.size() > kBlurCacheSize) cache.pop_back();
  return cache.front();
}

void paintBlurred(QPainter& painter, const QPainterPath& path, const QPen& pen, const QBrush& brush, double sigma) {
  if (path.isEmpty()) return;
  if (!(sigma > 0)) {
    painter.save();
    drawInk(painter, path, Ink{pen, brush});
    painter.restore();
    return;
  }
  const double ratio = ratioOf(painter);
  const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
  const QPointF whole(std::floor(toDevice.dx()), std::floor(toDevice.dy()));
  const QTransform toLocalDevice(toDevice.m11(), toDevice.m12(), toDevice.m21(), toDevice.m22(),
                                 toDevice.dx() - whole.x(), toDevice.dy() - whole.y());
  const BlurredLayer& layer = blurredLayer(path, pen, brush, sigma, toLocalDevice);
  if (layer.image.isNull() || layer.band.empty()) return;
  const int k = layer.reduction;
  painter.save();
  // Device pixels: the enlargement and the runs' clips are exact there.
  painter.setWorldTransform(QTransform::fromTranslate(whole.x(), whole.y()) * QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, k > 1);
  drawRuns(painter, layer.image, layer.origin, k, layer.band);
  painter.restore();
}

}  // namespace

void gaussianBlur(QImage& image, double sigma) {
  if (image.isNull() || !(sigma > 0)) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width(), h = image.height();
  std::vector<std::uint32_t> a(std::size_t(w) * h), b(a.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w, a.begin() + std::ptrdiff_t(y) * w);
  for (int box : boxesForGauss(sigma)) {
    const int radius = (box - 1) / 2;
    if (radius <= 0) continue;
    boxPass(a, b, h, w, w, 1, radius);  // rows
    boxPass(b, a, w, h, 1, w, radius);  // columns
  }
  for (int y = 0; y < h; ++y)
    std::copy_n(a.begin() + std::ptrdiff_t(y) * w, w, reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
}

void paintBlurredStroke(QPainter& painter, const QPainterPath& path, const QPen& pen, double sigma) {
  paintBlurred(painter, path, pen, Qt::NoBrush, sigma);
}

void paintBlurredFill(QPainter& painter, const QPainterPath& path, const QBrush& brush, double sigma) {
  paintBlurred(painter, path, Qt::NoPen, brush, sigma);
}

void strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  if (path.isEmpty() || pen.style() == Qt::NoPen) return;
  const Ink ink = opaqueInk(pen, Qt::NoBrush);
  const double ratio = ratioOf(painter);
  const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
  const double reach = inkReach(ink) + 1;
  const QRect device =
      toDevice.mapRect(path.controlPointRect().adjusted(-reach, -reach, reach, reach)).toAlignedRect();
  if (ink.alpha >= 1.0 || device.isEmpty() || device.width() > 4096 || device.height() > 4096) {
    painter.strokePath(path, pen);
    return;
  }
  // One layer kept from call to call, a stroke a frame being the common
  // case: it only grows, or shrinks when far too large, since a stroke that
  // lengthens each frame would otherwise get a new image each frame.
  static QImage layer;
  const QSize size = device.size();
  if (layer.width() < size.width() || layer.height() < size.height() ||
      qint64(layer.width()) * layer.height() > 4 * qint64(size.width()) * size.height())
    layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
  const QTransform toLayer = toDevice * QTransform::fromTranslate(-device.left(), -device.top());
  // Only the tiles along the line are cleared and laid down, not the whole
  // bounds: the ink stays within them, and nothing else is read.
  const double scale = std::sqrt(std::abs(toDevice.determinant()));
  const std::vector<QRect> runs = runsAlong(path.toSubpathPolygons(toLayer), reach * scale, size);
  for (const QRect& run : runs) {
    // With the ring of pixels drawRuns reads around each run.
    const QRect read = run.adjusted(-1, -1, 1, 1) & layer.rect();
    for (int y = read.top(); y <= read.bottom(); ++y)
      std::fill_n(reinterpret_cast<std::uint32_t*>(layer.scanLine(y)) + read.left(), read.width(), 0u);
  }
  {
    QPainter p(&layer);
    p.setRenderHints(painter.renderHints());
    p.setTransform(toLayer);
    p.strokePath(path, ink.pen);
  }
  painter.save();
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.setOpacity(painter.opacity() * ink.alpha);
  drawRuns(painter, layer, device.topLeft(), 1, runs);
  painter.restore();
}

}  // namespace tk

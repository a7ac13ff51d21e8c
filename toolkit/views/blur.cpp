#include "toolkit/views/blur.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "toolkit/views/paint_views.h"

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
}  // namespace

void gaussianBlur(QImage& image, double sigma) {
  if (image.isNull() || !(sigma > 0)) return;
  // A wide blur loses nothing at half resolution, at a quarter of the cost.
  if (sigma > 4 && image.width() > 8 && image.height() > 8) {
    const double dpr = image.devicePixelRatio();
    const QSize full = image.size();
    QImage half = image.scaled(full / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    gaussianBlur(half, sigma / 2);
    image = half.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(dpr);
    return;
  }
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
  if (path.isEmpty()) return;
  const double margin = pen.widthF() / 2 + 3 * std::max(0.0, sigma) + 1;
  const QRectF bounds = path.controlPointRect().adjusted(-margin, -margin, margin, margin);
  paintLayer(
      painter, bounds,
      [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.strokePath(path, pen);
      },
      {}, [sigma](QImage& layer, double deviceScale) { gaussianBlur(layer, sigma * deviceScale); });
}

}  // namespace tk

#include "toolkit/views/filter_views.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tk {

namespace {

int clampChannel(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

}  // namespace

bool ColorMatrix::keepsPremultiplication() const {
  // Colour rows must not read alpha nor add offsets; the alpha row must be
  // alpha alone.
  for (int row = 0; row < 3; ++row)
    if (m[row * 5 + 3] != 0 || m[row * 5 + 4] != 0) return false;
  return m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] == 1 && m[19] == 0;
}

QRgb ColorMatrix::apply(QRgb pixel) const {
  const bool direct = keepsPremultiplication();
  // Premultiplied colour is colour times alpha; a matrix that only mixes
  // colour channels gives the same result on either, so it skips the divide.
  const QRgb in = direct ? pixel : qUnpremultiply(pixel);
  const double c[4] = {double(qRed(in)), double(qGreen(in)), double(qBlue(in)), double(qAlpha(in))};
  int out[4];
  for (int row = 0; row < 4; ++row) {
    const double* r = &m[row * 5];
    out[row] = clampChannel(r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + r[3] * c[3] + r[4]);
  }
  if (direct) {
    // Mixed premultiplied channels may not exceed their alpha.
    const int a = qAlpha(pixel);
    return qRgba(std::min(out[0], a), std::min(out[1], a), std::min(out[2], a), a);
  }
  return qPremultiply(qRgba(out[0], out[1], out[2], out[3]));
}

void ColorMatrix::apply(QImage& image) const {
  if (isIdentity()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A layer repeats few colours in runs (fills, text on a fill): the last
  // result is reused while the pixel stays the same.
  QRgb lastIn = 0, lastOut = apply(QRgb(0));
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] != lastIn) {
        lastIn = line[x];
        lastOut = apply(lastIn);
      }
      line[x] = lastOut;
    }
  }
}

namespace {

class RenderColorFiltered final : public RenderBox {
 public:
  ColorMatrix matrix;
  // The filter's layer is the box: what lies beyond it is cut.
  QRectF computePaintBounds() const override {
    return matrix.isIdentity() ? RenderBox::computePaintBounds() : bounds();
  }
  void paint(QPainter& painter) const override {
    if (matrix.isIdentity()) {
      paintChildren(painter);
      return;
    }
    paintLayer(
        painter, bounds(), [this](QPainter& p) { paintChildren(p); }, {},
        [this](QImage& layer, const QTransform&) { matrix.apply(layer); });
  }
};

class RenderGradientMask final : public RenderBox {
 public:
  Gradient gradient;
  QRectF computePaintBounds() const override { return bounds(); }
  void paint(QPainter& painter) const override {
    if (size().isEmpty()) return;
    paintLayer(
        painter, bounds(), [this](QPainter& p) { paintChildren(p); },
        [this](QPainter& p) {
          // Destination-in keeps each pixel at the mask's alpha there.
          p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
          p.fillRect(bounds(), gradient.colors.empty() ? QBrush(Qt::transparent) : gradient.brush(bounds()));
        });
  }
};

}  // namespace

std::unique_ptr<RenderBox> ColorFiltered::createRenderBox() const { return std::make_unique<RenderColorFiltered>(); }
void ColorFiltered::updateRenderBox(RenderBox& box) const { static_cast<RenderColorFiltered&>(box).matrix = matrix; }
bool ColorFiltered::changesPaint(const RenderObjectView& oldView) const {
  return !(static_cast<const ColorFiltered&>(oldView).matrix == matrix);
}

std::unique_ptr<RenderBox> GradientMask::createRenderBox() const { return std::make_unique<RenderGradientMask>(); }
void GradientMask::updateRenderBox(RenderBox& box) const { static_cast<RenderGradientMask&>(box).gradient = gradient; }
bool GradientMask::changesPaint(const RenderObjectView& oldView) const {
  return !(static_cast<const GradientMask&>(oldView).gradient == gradient);
}

}  // namespace tk

/*
 * Encoded bytes become pixels here and are painted scaled into a box. Decoding goes through the
 * shared ImageCache, which returns one image object for equal bytes. Image::fromBytes keeps that
 * pointer, updateRenderBox hands it to the render box, and changesPaint compares it by address, so
 * a rebuild with the same artwork is seen as unchanged.
 */
#include "toolkit/views/image_view.h"

#include <QPainter>
#include <cstring>

namespace tk {

std::optional<QImage> decodeImage(const QByteArray& bytes, const ImageLimits& limits) {
  auto image = ImageCache::instance().decode(bytes, limits);
  if (!image) return std::nullopt;
  // Copying a QImage shares its pixels, so this is cheap and stays valid after the cache drops its
  // entry.
  return *image;
}

namespace {
std::optional<RgbaImage> decodeAs(const QByteArray& bytes, const ImageLimits& limits, QImage::Format format) {
  auto image = decodeImage(bytes, limits);
  if (!image) return std::nullopt;
  const QImage rgba = image->convertToFormat(format);
  RgbaImage out{rgba.width(), rgba.height(), {}};
  // Widening before multiplying keeps the byte count from overflowing int.
  out.bytes.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
  // Rows are copied one at a time because a QImage's row stride need not equal width * 4, while
  // the output has no gaps.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.bytes.data() + std::size_t(y) * out.width * 4, rgba.constScanLine(y), std::size_t(out.width) * 4);
  return out;
}
}  // namespace

std::optional<RgbaImage> decodeRgba(const QByteArray& bytes, const ImageLimits& limits) {
  return decodeAs(bytes, limits, QImage::Format_RGBA8888);
}

std::optional<RgbaImage> decodePremultipliedRgba(const QByteArray& bytes, const ImageLimits& limits) {
  return decodeAs(bytes, limits, QImage::Format_RGBA8888_Premultiplied);
}

std::shared_ptr<Image> Image::fromBytes(const QByteArray& bytes, std::optional<double> width,
                                        std::optional<double> height, BoxFit fit) {
  // All failures share this one object, so rebuilding with undecodable bytes still compares equal
  // in changesPaint.
  static const auto kEmpty = std::make_shared<const QImage>();
  auto decoded = ImageCache::instance().decode(bytes);
  return std::make_shared<Image>(decoded ? decoded : kEmpty, width, height, fit);
}

namespace {
class RenderImage final : public RenderBox {
 public:
  std::shared_ptr<const QImage> image;
  std::optional<double> width, height;
  BoxFit fit{BoxFit::contain};

  void paint(QPainter& painter) const override {
    // An empty image must stop here, since its sides are divisors below.
    if (!image || image->isNull() || size().isEmpty()) return;
    const QSizeF source = image->size();
    QSizeF target = size();
    if (fit != BoxFit::fill) {
      const double sx = size().width() / source.width();
      const double sy = size().height() / source.height();
      // A 200x100 image in a 100x100 box gives sx 0.5 and sy 1: contain draws 100x50 at y 25,
      // cover draws 200x100 at x -50.
      const double s = fit == BoxFit::contain ? std::min(sx, sy) : std::max(sx, sy);
      target = source * s;
    }
    const QRectF rect(QPointF((size().width() - target.width()) / 2, (size().height() - target.height()) / 2), target);
    painter.save();
    // Cover can spill over the box; intersecting also keeps any clip already set by an ancestor.
    painter.setClipRect(bounds(), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, *image);
    painter.restore();
  }

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    QSizeF natural = image && !image->isNull() ? QSizeF(image->size()) : QSizeF(0, 0);
    if (width && height) return c.constrain({*width, *height});
    // With one side given, the other follows the image's proportions: width 50 for a 200x100 image
    // gives height 25.
    if (width && natural.width() > 0) return c.constrain({*width, *width * natural.height() / natural.width()});
    if (height && natural.height() > 0) return c.constrain({*height * natural.width() / natural.height(), *height});
    return c.constrain({width.value_or(natural.width()), height.value_or(natural.height())});
  }
};
}  // namespace

std::unique_ptr<RenderBox> Image::createRenderBox() const { return std::make_unique<RenderImage>(); }
void Image::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderImage&>(box);
  b.image = image;
  b.width = width;
  b.height = height;
  b.fit = fit;
}
bool Image::changesPaint(const RenderObjectView& oldView) const {
  const auto& old = static_cast<const Image&>(oldView);
  return old.image != image || old.fit != fit;
}

}  // namespace tk

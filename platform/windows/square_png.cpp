/*
 * Resamples an image to a square bitmap and returns its PNG bytes, stretching an image that is not
 * square.
 */
#include "platform/windows/square_png.h"

#include <QBuffer>
#include <QPainter>

namespace platform {

std::optional<tk::Bytes> squarePng(const QImage& image, int pixels) {
  if (image.isNull() || pixels <= 0) return std::nullopt;
  QImage bitmap(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return std::nullopt;
  // A new QImage holds uninitialised pixels.
  bitmap.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the bitmap is read for encoding.
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1.0);
    painter.drawImage(QRectF(0, 0, pixels, pixels), image);
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  if (!buffer.open(QIODevice::WriteOnly) || !bitmap.save(&buffer, "PNG")) return std::nullopt;
  return tk::Bytes(encoded.begin(), encoded.end());
}

}  // namespace platform

/*
 * Turns a bundle identifier into a square PNG of the application's icon. png() answers from cache_
 * when it can; otherwise it locates the application, loads its file icon and has pngData() draw
 * and encode it. A failure is not cached, so the next call for that identifier tries again.
 */
#include "macos/Runner/CallIconProvider.h"

#include <QBuffer>
#include <QPainter>

namespace runner {

std::optional<tk::Bytes> CallIconProvider::png(const std::string& bundleId) {
  // 1.
  if (auto cached = cache_.find(bundleId); cached != cache_.end()) return cached->second;
  // 2.
  const auto location = applications_.applicationLocation(bundleId);
  if (!location) return std::nullopt;
  // 3.
  const auto icon = applications_.fileIcon(*location);
  if (!icon) return std::nullopt;
  auto bytes = pngData(*icon, pixels_);
  // 4.
  if (bytes) cache_[bundleId] = *bytes;
  return bytes;
}

std::optional<tk::Bytes> CallIconProvider::pngData(const QImage& image, int pixels) {
  // 1.-2.
  if (image.isNull() || pixels <= 0) return std::nullopt;
  QImage bitmap(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return std::nullopt;
  bitmap.fill(Qt::transparent);
  // 3. Copy compositing at full opacity over the whole square.
  {
    // The inner scope ends the painter before the bitmap is saved.
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1.0);
    // The target is the full square, so an image of other proportions is stretched.
    painter.drawImage(QRectF(0, 0, pixels, pixels), image);
  }
  // 4.
  QByteArray encoded;
  QBuffer buffer(&encoded);
  if (!buffer.open(QIODevice::WriteOnly) || !bitmap.save(&buffer, "PNG")) return std::nullopt;
  return tk::Bytes(encoded.begin(), encoded.end());
}

}  // namespace runner

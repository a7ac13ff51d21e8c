#include "platform/files/image_summary.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace platform {

std::optional<ImageSummary> ImageSummary::read(const std::filesystem::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setAutoTransform(true);
  // 1. The pixel size of the first image, as stored.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  if (static_cast<std::int64_t>(size.width()) * size.height() > kMaxPixels) return std::nullopt;
  // 2. The thumbnail: the whole image decoded, turned upright, at most 480
  //    pixels on its longer side.
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  if (image.width() > kThumbnailSide || image.height() > kThumbnailSide) {
    image = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
  return ImageSummary{size.width(), size.height(), tk::Bytes(encoded.begin(), encoded.end())};
}

}  // namespace platform

#include "platform/files/image_summary.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <future>

namespace platform {

namespace {

std::optional<ImageSummary> summarize(const std::filesystem::path& path) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setAutoTransform(true);
  // 1. The pixel size of the first image, as stored.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  if (static_cast<std::int64_t>(size.width()) * size.height() > ImageSummary::kMaxPixels) return std::nullopt;
  // 2. The thumbnail: the whole image decoded, turned upright, at most 480
  //    pixels on its longer side.
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  if (image.width() > ImageSummary::kThumbnailSide || image.height() > ImageSummary::kThumbnailSide) {
    image = image.scaled(ImageSummary::kThumbnailSide, ImageSummary::kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
  return ImageSummary{size.width(), size.height(), tk::Bytes(encoded.begin(), encoded.end())};
}

}  // namespace

std::optional<ImageSummary> ImageSummary::read(const std::filesystem::path& path) {
  // Qt spreads the scaling and format conversions of a large image over its
  // global pool, a new thread (and allocator arena) per slice, unless the
  // caller is one of the pool's threads: there they run in one piece. So the
  // whole read runs as one item of that pool.
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool == nullptr || pool->contains(QThread::currentThread())) return summarize(path);
  std::packaged_task<std::optional<ImageSummary>()> task([&path] { return summarize(path); });
  std::future<std::optional<ImageSummary>> result = task.get_future();
  pool->start([&task] { task(); });
  return result.get();
}

}  // namespace platform

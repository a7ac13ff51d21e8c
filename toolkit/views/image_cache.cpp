#include "toolkit/views/image_cache.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace tk {

namespace {

std::shared_ptr<const QImage> decodeUncached(const QByteArray& bytes, const ImageLimits& limits) {
  if (bytes.isEmpty() || bytes.size() > limits.maxBytes) return nullptr;
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
  QImageReader reader(&buffer);
  // The header's size is checked before any pixel memory is allocated.
  const QSize declared = reader.size();
  if (declared.isValid() && qint64(declared.width()) * declared.height() > limits.maxPixels) return nullptr;
  reader.setAllocationLimit(static_cast<int>(std::min<qint64>(limits.maxPixels * 4 / (1024 * 1024) + 1, 1 << 30)));
  QImage image = reader.read();
  if (image.isNull() || qint64(image.width()) * image.height() > limits.maxPixels) return nullptr;
  return std::make_shared<const QImage>(std::move(image));
}

}  // namespace

ImageCache& ImageCache::instance() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<const QImage> ImageCache::decode(const QByteArray& bytes, const ImageLimits& limits) {
  {
    std::lock_guard lock(mutex_);
    const auto hit = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.limits == limits && e.bytes == bytes; });
    if (hit != entries_.end()) {
      entries_.splice(entries_.begin(), entries_, hit);
      return hit->image;
    }
  }
  // Decoding runs outside the lock; two threads decoding the same new bytes
  // at once both decode, and the later one's entry is kept.
  auto image = decodeUncached(bytes, limits);
  std::lock_guard lock(mutex_);
  const qint64 cost = image ? image->sizeInBytes() : 0;
  entries_.remove_if([&](const Entry& e) {
    if (e.limits == limits && e.bytes == bytes) {
      decodedBytes_ -= e.cost;
      return true;
    }
    return false;
  });
  entries_.push_front(Entry{bytes, limits, image, cost});
  decodedBytes_ += cost;
  trim();
  return image;
}

void ImageCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  decodedBytes_ = 0;
}

void ImageCache::trim() {
  // The newest entry stays even when it alone is over the size bound.
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || decodedBytes_ > kMaxDecodedBytes)) {
    decodedBytes_ -= entries_.back().cost;
    entries_.pop_back();
  }
}

}  // namespace tk

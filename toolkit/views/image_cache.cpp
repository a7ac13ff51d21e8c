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

// Whether `bytes` holds its own data rather than pointing into memory that
// its owner may free or reuse (QByteArray::fromRawData).
bool ownsItsData(const QByteArray& bytes) {
  QByteArray copy = bytes;
  return copy.data_ptr().isMutable();
}

}  // namespace

bool ImageCache::matches(const Entry& entry, const QByteArray& bytes, const ImageLimits& limits) {
  // The same array shared is the same bytes: no need to compare megabytes of
  // artwork on every build.
  return entry.limits == limits && entry.bytes.size() == bytes.size() &&
         (entry.bytes.constData() == bytes.constData() || entry.bytes == bytes);
}

ImageCache& ImageCache::instance() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<const QImage> ImageCache::decode(const QByteArray& bytes, const ImageLimits& limits) {
  {
    std::lock_guard lock(mutex_);
    const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return matches(e, bytes, limits); });
    if (hit != entries_.end()) {
      // The entry keeps the caller's array from now on, so the next look-up
      // with it (a view rebuilt every frame) matches by its data alone.
      if (ownsItsData(bytes)) hit->bytes = bytes;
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
    if (matches(e, bytes, limits)) {
      decodedBytes_ -= e.cost;
      return true;
    }
    return false;
  });
  entries_.push_front(Entry{ownsItsData(bytes) ? bytes : QByteArray(bytes.constData(), bytes.size()), limits, image, cost});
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

#pragma once

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

namespace tk {

// Bounds for decoding bytes from outside (artwork, icons sent by a peer).
struct ImageLimits {
  qsizetype maxBytes{16 * 1024 * 1024};
  qint64 maxPixels{4096LL * 4096LL};
  bool operator==(const ImageLimits&) const = default;
};

// The images decoded lately, keyed by the bytes they were decoded from, so a
// view rebuilt with the same artwork or icon bytes decodes nothing: the same
// bytes, in whatever array, give the same image object. Failures are kept
// too. Bounded by count and by decoded size; the least recently used goes
// first. Safe from any thread.
class ImageCache final {
 public:
  static constexpr std::size_t kMaxEntries = 64;
  static constexpr qint64 kMaxDecodedBytes = 64LL * 1024 * 1024;

  static ImageCache& instance();

  // The image in `bytes`, or nullptr when they are over the limits or do not
  // decode.
  std::shared_ptr<const QImage> decode(const QByteArray& bytes, const ImageLimits& limits = {});
  void clear();

 private:
  struct Entry {
    QByteArray bytes;
    ImageLimits limits;
    std::shared_ptr<const QImage> image;
    qint64 cost{0};
  };
  static bool matches(const Entry& entry, const QByteArray& bytes, const ImageLimits& limits);
  void trim();

  std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  qint64 decodedBytes_{0};
};

}  // namespace tk

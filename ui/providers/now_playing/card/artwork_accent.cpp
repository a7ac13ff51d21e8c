/*
 * Picks one accent colour from an encoded artwork and remembers it. A request is hashed and looked
 * up in a process-wide cache; on a miss the bytes are decoded and measured on a work queue, and
 * the completion stores the result before answering. Measuring sorts the clearly coloured pixels
 * into twelve hue buckets weighted by colourfulness, averages the heaviest bucket and lifts that
 * mean into a readable range. The cache has no lock, so the background part must not touch it.
 */
#include "ui/providers/now_playing/card/artwork_accent.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "toolkit/scheduling/work_queue.h"
#include "toolkit/views/image_view.h"

namespace ui {
namespace {

// Keeps each hash within 30 bits, so h * 31 plus a byte cannot overflow 64 bits and the result
// fits in 32.
constexpr std::uint64_t kHashModulus = 1u << 30;
constexpr std::size_t kCacheLimit = 64;
constexpr int kBuckets = 12;
constexpr int kOpaqueAlpha = 128;
constexpr double kMinValue = 0.15;
constexpr double kMinSaturation = 0.18;
constexpr double kMinColourShare = 0.03;
constexpr double kMinLightness = 0.62;
constexpr double kMaxLightness = 0.78;
constexpr double kMaxSaturation = 0.85;

struct AccentCache {
  std::unordered_map<std::uint32_t, std::optional<QColor>> entries;
  std::uint64_t decodes{0};
};

AccentCache& cache() {
  static AccentCache instance;
  return instance;
}

// The 30-degree hue bucket (0 to 11) of a colour whose channels span
// `delta` > 0 from `max`, by the standard HSV hue.
int hueBucket(int r, int g, int b, int max, int delta) {
  double sixths = 0;  // hue / 60
  if (max == r) {
    sixths = static_cast<double>(g - b) / delta;
    // Hues just below red come out negative and wrap to the top: (255, 0, 51) gives -0.2, then
    // 5.8, which is bucket 11.
    if (sixths < 0) sixths += 6;
  } else if (max == g) {
    sixths = static_cast<double>(b - r) / delta + 2;
  } else {
    sixths = static_cast<double>(r - g) / delta + 4;
  }
  // Two buckets per sixth of the circle: (255, 128, 0) gives about 0.502, doubled to 1.004, so
  // bucket 1. The minimum keeps the index inside the arrays.
  return std::min(static_cast<int>(sixths * 2), kBuckets - 1);
}

QColor liftedAccent(double r, double g, double b) {
  QColor mean = QColor::fromRgbF(static_cast<float>(std::clamp(r, 0.0, 1.0)), static_cast<float>(std::clamp(g, 0.0, 1.0)),
                                 static_cast<float>(std::clamp(b, 0.0, 1.0)));
  float h = 0, s = 0, l = 0, a = 0;
  mean.getHslF(&h, &s, &l, &a);
  if (h < 0) h = 0;  // grey
  l = std::clamp(l, static_cast<float>(kMinLightness), static_cast<float>(kMaxLightness));
  // Saturation is only capped, never raised, while lightness is moved from both sides: 0.5 becomes
  // 0.62 and 0.9 becomes 0.78.
  s = std::min(s, static_cast<float>(kMaxSaturation));
  return QColor::fromHslF(h, s, l, 1.0f);
}

std::optional<QColor> decodeAndMeasure(const QByteArray& bytes) {
  const auto pixels = tk::decodePremultipliedRgba(bytes);
  if (!pixels || pixels->bytes.empty()) return std::nullopt;
  return accentFromRgba(pixels->bytes);
}

}  // namespace

std::uint32_t artworkHash(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  std::uint64_t h = n % kHashModulus;
  // At least 1, or the loop below would never advance. 6400 bytes are sampled every 100th, 64 in
  // all; 127 bytes still have a step of 1, so all 127 are read.
  const std::size_t step = std::max<std::size_t>(n / 64, 1);
  for (std::size_t i = 0; i < n; i += step) h = (h * 31 + bytes[i]) % kHashModulus;
  return static_cast<std::uint32_t>(h);
}

std::optional<QColor> accentFromRgba(std::span<const std::uint8_t> rgba) {
  // 1.
  std::array<double, kBuckets> weight{}, sumR{}, sumG{}, sumB{};
  std::size_t opaque = 0;
  // 2. Value is max / 255 and saturation delta / max, so their product,
  //    the weight, is delta / 255.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] < kOpaqueAlpha) continue;
    // Counted before the colour tests, so grey and dark pixels dilute the share that the dominant
    // hue must reach.
    ++opaque;
    const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
    const int max = std::max({r, g, b});
    const int delta = max - std::min({r, g, b});
    // The value test comes first and rejects black, so the division by max never sees zero; delta
    // is likewise nonzero when hueBucket divides by it.
    if (max / 255.0 < kMinValue || delta == 0 || static_cast<double>(delta) / max < kMinSaturation) continue;
    const int bucket = hueBucket(r, g, b, max, delta);
    // For (200, 50, 50) delta is 150 and the weight about 0.59. Among 100 opaque pixels, five of
    // these give a share of 0.029, too little, and six give 0.035, enough.
    const double w = delta / 255.0;
    weight[bucket] += w;
    sumR[bucket] += w * (r / 255.0);
    sumG[bucket] += w * (g / 255.0);
    sumB[bucket] += w * (b / 255.0);
  }
  // 3.
  if (opaque == 0) return std::nullopt;
  // 4. The first of equal weights, the lower hue, wins.
  const int dominant = static_cast<int>(std::max_element(weight.begin(), weight.end()) - weight.begin());
  // 5.
  if (weight[dominant] / static_cast<double>(opaque) < kMinColourShare) return std::nullopt;
  // 6.
  const double w = weight[dominant];
  // Dividing by the bucket's weight turns the sums into a weighted mean. The share test above has
  // already ruled out a weight of zero.
  return liftedAccent(sumR[dominant] / w, sumG[dominant] / w, sumB[dominant] / w);
}

tk::Future<std::optional<QColor>> artworkAccent(const tk::Bytes& bytes) {
  // 1. and 2.
  const std::uint32_t key = artworkHash(bytes);
  if (auto it = cache().entries.find(key); it != cache().entries.end())
    return tk::Future<std::optional<QColor>>::ready(it->second);
  // 3. Decoding and counting a 4096-pixel square takes longer than a frame,
  //    so both run off the loop.
  ++cache().decodes;
  // A deep copy, so the worker does not depend on the caller keeping its bytes alive.
  QByteArray encoded(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  tk::Promise<std::optional<QColor>> result;
  // Nothing is cached until the work finishes, so a second request for the same bytes before then
  // starts another decode.
  tk::WorkQueue::global()
      .run<std::optional<QColor>>([encoded] { return decodeAndMeasure(encoded); })
      .then([result, key](const tk::Result<std::optional<QColor>>& accent) {
        // A failed task is stored as nullopt like a colourless picture, so it is not tried again
        // while the entry lasts.
        const std::optional<QColor> value = accent.ok() ? accent.value() : std::nullopt;
        // 4.
        if (cache().entries.size() > kCacheLimit) cache().entries.clear();
        // The size was tested before this insert, so the map can reach 65 entries; the next insert
        // then starts from an empty one.
        cache().entries[key] = value;
        result.succeed(value);
      });
  return result.future();
}

std::uint64_t artworkAccentDecodeCount() { return cache().decodes; }

// Also zeroes the decode count. A decode still running will add its entry to the fresh cache when
// it completes.
void resetArtworkAccentCacheForTesting() { cache() = AccentCache{}; }

}  // namespace ui

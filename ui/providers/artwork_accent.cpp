/*
 * Picks one accent colour from encoded artwork and remembers it by a hash of the bytes.
 * artworkAccent() answers from the cache when it can; otherwise the work queue decodes a copy,
 * sorts the pixels into twelve hue buckets weighted by saturation times value, and lifts the
 * heaviest bucket's mean colour into a fixed lightness band. The outcome is stored in the cache
 * before the future completes.
 */
#include "ui/providers/artwork_accent.h"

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

constexpr std::uint64_t kHashModulus = 1u << 30;
// Compared strictly, before an insert: the map may reach 65 entries, and the next new key empties
// it first.
constexpr std::size_t kCacheLimit = 64;
constexpr int kBuckets = 12;
constexpr int kOpaqueAlpha = 128;
constexpr double kMinValue = 0.15;
constexpr double kMinSaturation = 0.18;
constexpr double kMinColourShare = 0.03;
constexpr double kMinLightness = 0.62;
constexpr double kMaxLightness = 0.78;
constexpr double kMaxSaturation = 0.85;

// An entry without a colour records that the artwork gave no accent, so it is not decoded again
// while the entry lasts.
struct AccentCache {
  std::unordered_map<std::uint32_t, std::optional<QColor>> entries;
  std::uint64_t decodes{0};
};

AccentCache& cache() {
  static AccentCache instance;
  return instance;
}

struct Hsv {
  double h, s, v;
};

// The standard conversion; hue in degrees 0..360, grey has hue 0.
Hsv toHsv(double r, double g, double b) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  double h = 0;
  if (delta > 0) {
    // fmod keeps the sign, so reds leaning to blue come out negative until the wrap below: (1, 0,
    // 0.5) gives -30, then 330.
    if (max == r) h = 60 * std::fmod((g - b) / delta, 6.0);
    else if (max == g) h = 60 * ((b - r) / delta + 2);
    else h = 60 * ((r - g) / delta + 4);
    if (h < 0) h += 360;
  }
  return {h, max > 0 ? delta / max : 0, max};
}

QColor liftedAccent(double r, double g, double b) {
  QColor mean = QColor::fromRgbF(static_cast<float>(std::clamp(r, 0.0, 1.0)), static_cast<float>(std::clamp(g, 0.0, 1.0)),
                                 static_cast<float>(std::clamp(b, 0.0, 1.0)));
  float h = 0, s = 0, l = 0, a = 0;
  mean.getHslF(&h, &s, &l, &a);
  if (h < 0) h = 0;  // grey
  // Lightness is forced into 0.62..0.78 while saturation is only capped, so a dark blue becomes a
  // lighter blue of the same hue.
  l = std::clamp(l, static_cast<float>(kMinLightness), static_cast<float>(kMaxLightness));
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
  // Reads at most 127 bytes however large the input: 1000 bytes give a step of 15 and 67 samples.
  // Empty input hashes to 0.
  const std::size_t step = std::max<std::size_t>(n / 64, 1);
  for (std::size_t i = 0; i < n; i += step) h = (h * 31 + bytes[i]) % kHashModulus;
  return static_cast<std::uint32_t>(h);
}

std::optional<QColor> accentFromRgba(std::span<const std::uint8_t> rgba) {
  // 1.
  std::array<double, kBuckets> weight{}, sumR{}, sumG{}, sumB{};
  std::size_t opaque = 0;
  // 2.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] < kOpaqueAlpha) continue;
    const double r = rgba[i] / 255.0, g = rgba[i + 1] / 255.0, b = rgba[i + 2] / 255.0;
    const Hsv hsv = toHsv(r, g, b);
    // Counted before dark and greyish pixels are dropped, so those still dilute the share tested
    // in step 5.
    ++opaque;
    if (hsv.v < kMinValue || hsv.s < kMinSaturation) continue;
    const int bucket = std::min(static_cast<int>(hsv.h / 30), kBuckets - 1);
    const double w = hsv.s * hsv.v;
    weight[bucket] += w;
    sumR[bucket] += w * r;
    sumG[bucket] += w * g;
    sumB[bucket] += w * b;
  }
  // 3.
  if (opaque == 0) return std::nullopt;
  // 4. The first of equal weights, the lower hue, wins.
  const int dominant = static_cast<int>(std::max_element(weight.begin(), weight.end()) - weight.begin());
  // 5.
  if (weight[dominant] / static_cast<double>(opaque) < kMinColourShare) return std::nullopt;
  // 6.
  const double w = weight[dominant];
  // The share test has already ruled out a zero weight, so these divisions are defined.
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
  // A deep copy, so the worker does not depend on how long the caller keeps its buffer.
  QByteArray encoded(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  tk::Promise<std::optional<QColor>> result;
  tk::WorkQueue::global()
      .run<std::optional<QColor>>([encoded] { return decodeAndMeasure(encoded); })
      .then([result, key](const tk::Result<std::optional<QColor>>& accent) {
        const std::optional<QColor> value = accent.ok() ? accent.value() : std::nullopt;
        // 4.
        if (cache().entries.size() > kCacheLimit) cache().entries.clear();
        cache().entries[key] = value;
        result.succeed(value);
      });
  return result.future();
}

std::uint64_t artworkAccentDecodeCount() { return cache().decodes; }

void resetArtworkAccentCacheForTesting() { cache() = AccentCache{}; }

}  // namespace ui

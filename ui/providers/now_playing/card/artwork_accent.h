#pragma once

#include <QColor>

#include <cstdint>
#include <optional>
#include <span>

#include "toolkit/foundation/future.h"
#include "toolkit/foundation/value.h"

namespace ui {

// The accent colour of an artwork, for the media tile: the mean of the
// clearly coloured pixels of the dominant hue, lifted into a band of
// lightness and saturation that reads well on the dark panel; nullopt when the
// picture has too little colour or cannot be decoded. Results, nullopt too,
// are cached process-wide by a hash of about 64 of the bytes; the cache is
// emptied once it holds more than 64 entries. The decode and the pixel count
// run off the loop. Loop-thread only.
tk::Future<std::optional<QColor>> artworkAccent(const tk::Bytes& bytes);

// The accent of raw pixels, 4 bytes per pixel (red, green, blue, alpha);
// a trailing partial pixel is ignored.
std::optional<QColor> accentFromRgba(std::span<const std::uint8_t> rgba);

// The cache key: the length, then every (length / 64)-th byte, mod 2^30.
std::uint32_t artworkHash(std::span<const std::uint8_t> bytes);

// For tests: how many decodes have started, and an empty cache.
std::uint64_t artworkAccentDecodeCount();
void resetArtworkAccentCacheForTesting();

}  // namespace ui

#pragma once

#include <filesystem>
#include <optional>

#include "toolkit/foundation/value.h"

namespace platform {

// What the screenshot catcher keeps of an image file: its pixel size and a
// PNG thumbnail with the orientation applied.
struct ImageSummary {
  int width{0};
  int height{0};
  tk::Bytes thumbnailPng;

  static constexpr int kThumbnailSide = 480;
  // Larger images are not read: decoding them would take more memory than a
  // screenshot ever needs (an 8K screen's fits). Qt's own allocation limit
  // for a decoded image, 128 MB unless the program sets another, holds too.
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;

  // None when the file is no readable image, is larger than kMaxPixels, or
  // the thumbnail cannot be made. Any thread.
  static std::optional<ImageSummary> read(const std::filesystem::path& path);
};

}  // namespace platform

/*
 * Finds an app's icon step by step, from cache to location to file icon to PNG, and stops at the
 * first failure. A cached icon is served for the provider's lifetime.
 */
#include "macos/Runner/calls/CallIconProvider.h"

#include "platform/windows/square_png.h"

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
  auto bytes = platform::squarePng(*icon, pixels_);
  // 4.
  if (bytes) cache_[bundleId] = *bytes;
  return bytes;
}

}  // namespace runner

#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "platform/location/location_services.h"

namespace runner {

// One nearby event of a feed, as the calamity stream sends it.
struct CalamityAlert {
  std::string id;
  std::string kind;
  std::string headline;
  std::string place;
  std::string source;
  friend bool operator==(const CalamityAlert&, const CalamityAlert&) = default;
};

// Reads the two disaster feeds (GeoJSON feature collections) and keeps the
// events near a reference position that pass each feed's rules, in feed
// order. A body that is not JSON or has no "features" list gives none; a
// feature that breaks a rule is skipped alone. Pure and thread-safe.
class CalamityFeedParser final {
 public:
  static constexpr double kRadiusMeters = 300'000;
  static constexpr double kMinimumMagnitude = 4.5;

  CalamityFeedParser() = delete;

  static std::vector<CalamityAlert> parseUsgs(const QByteArray& body, const platform::Coordinate& reference);
  static std::vector<CalamityAlert> parseGdacs(const QByteArray& body, const platform::Coordinate& reference);

  static std::string kindForGdacsEventType(const std::string& eventType);
  static std::string headlineForGdacsEventType(const std::string& eventType, const std::string& alertLevel);
};

}  // namespace runner

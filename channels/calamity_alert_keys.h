#pragma once

// Name, keys and values of the calamity alert stream, shared by the host's
// feed poller and the UI reader. Plain constants only.

#include <string_view>

namespace ui::calamity_alert {

inline constexpr std::string_view kUpdatesChannel = "marovell/calamity-alert/updates";

// Keys of one alert; every value is a text.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kHeadline = "headline";
inline constexpr std::string_view kPlace = "place";
inline constexpr std::string_view kSource = "source";

// Values of "source", which also begin the alert's id ("usgs-", "gdacs-").
inline constexpr std::string_view kSourceUsgs = "usgs";
inline constexpr std::string_view kSourceGdacs = "gdacs";

// Values of "kind".
inline constexpr std::string_view kKindEarthquake = "earthquake";
inline constexpr std::string_view kKindTsunami = "tsunami";
inline constexpr std::string_view kKindCyclone = "cyclone";
inline constexpr std::string_view kKindFlood = "flood";
inline constexpr std::string_view kKindVolcano = "volcano";
inline constexpr std::string_view kKindWildfire = "wildfire";
inline constexpr std::string_view kKindDrought = "drought";
inline constexpr std::string_view kKindDisaster = "disaster";

}  // namespace ui::calamity_alert

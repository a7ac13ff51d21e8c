#pragma once

// Name and keys of the weather stream, shared by the host's weather source and
// the UI reader. Plain constants only.

#include <string_view>

namespace ui::weather {

inline constexpr std::string_view kUpdatesChannel = "marovell/weather/updates";

// Reals.
inline constexpr std::string_view kTemperatureCelsius = "temperatureCelsius";
inline constexpr std::string_view kApparentTemperatureCelsius = "apparentTemperatureCelsius";
inline constexpr std::string_view kHumidityPercent = "humidityPercent";
inline constexpr std::string_view kUvIndex = "uvIndex";
inline constexpr std::string_view kWindSpeedKmh = "windSpeedKmh";
inline constexpr std::string_view kWindDirectionDegrees = "windDirectionDegrees";
// An integer: the WMO weather interpretation code.
inline constexpr std::string_view kWeatherCode = "weatherCode";
// Booleans.
inline constexpr std::string_view kIsSevere = "isSevere";
inline constexpr std::string_view kIsDay = "isDay";
// Text, or null while no place name is known; always present.
inline constexpr std::string_view kPlaceName = "placeName";

}  // namespace ui::weather

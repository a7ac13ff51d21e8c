#pragma once

// Name and keys of the battery stream, shared by the host's power source and
// the UI reader. Plain constants only.

#include <string_view>

namespace ui::battery {

inline constexpr std::string_view kUpdatesChannel = "marovell/battery/updates";

// Keys of one event, sent whole each time.
// A real: the charge as a fraction from 0 to 1.
inline constexpr std::string_view kPercentage = "percentage";
inline constexpr std::string_view kIsCharging = "isCharging";
inline constexpr std::string_view kIsCharged = "isCharged";
inline constexpr std::string_view kIsOnACPower = "isOnACPower";

// The error event of a machine without a power source.
inline constexpr std::string_view kNoPowerSourceCode = "no_power_source";
inline constexpr std::string_view kNoPowerSourceMessage = "No battery on this Mac";

}  // namespace ui::battery

#pragma once

// Name and keys of the Bluetooth LE battery stream, shared by the host's
// accessory watcher and the UI reader. Plain constants only.

#include <string_view>

namespace ui::bluetooth_battery {

// Each event is a list of maps, one per accessory with a known level.
inline constexpr std::string_view kUpdatesChannel = "marovell/bluetooth-battery/updates";

inline constexpr std::string_view kName = "name";
// An integer: the accessory's level byte as it reported it (0 to 255).
inline constexpr std::string_view kBatteryPercent = "batteryPercent";

// The name of an accessory that reports none.
inline constexpr std::string_view kUnnamedDevice = "Bluetooth device";

}  // namespace ui::bluetooth_battery

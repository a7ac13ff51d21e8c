#pragma once

// Name and keys of the classic Bluetooth stream, shared by the host's
// connection watcher and the UI reader. Plain constants only.

#include <string_view>

namespace ui::bluetooth_classic {

inline constexpr std::string_view kUpdatesChannel = "marovell/bluetooth-classic/updates";

inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kConnected = "connected";
// An integer, on a connect event only, when the system has logged a level.
inline constexpr std::string_view kBatteryPercent = "batteryPercent";

// The name of a device that reports none.
inline constexpr std::string_view kUnnamedDevice = "Bluetooth device";

}  // namespace ui::bluetooth_classic

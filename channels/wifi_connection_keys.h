#pragma once

// Name and keys of the Wi-Fi stream, shared by the host's Wi-Fi source and the
// UI reader. Plain constants only.

#include <string_view>

namespace ui::wifi_connection {

inline constexpr std::string_view kUpdatesChannel = "marovell/wifi-connection/updates";

// The network's name; the empty text in a baseline without a network.
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kConnected = "connected";
// True on the first report after listening starts; absent on joins and leaves.
inline constexpr std::string_view kBaseline = "baseline";

}  // namespace ui::wifi_connection

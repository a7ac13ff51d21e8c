#pragma once

// The audio route stream and the output control channel. Plain constants
// only: the host's audio route source includes this file too.

#include <string_view>

namespace ui::audio_route {

inline constexpr std::string_view kUpdatesChannel = "marovell/audio-route/updates";
inline constexpr std::string_view kControlChannel = "marovell/audio-output/control";

// One route event; the error event when there is no default output.
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kIsBuiltIn = "isBuiltIn";
inline constexpr std::string_view kNoOutputDevice = "no_output_device";

// Control methods and the keys of their replies.
inline constexpr std::string_view kListMethod = "list";        // a list of device maps
inline constexpr std::string_view kSelectMethod = "select";    // the bare device id; a bool
inline constexpr std::string_view kGetVolumeMethod = "getVolume";
inline constexpr std::string_view kSetVolumeMethod = "setVolume";  // the bare double
inline constexpr std::string_view kSetMutedMethod = "setMuted";    // the bare bool
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kIsCurrent = "isCurrent";
inline constexpr std::string_view kSupported = "supported";
inline constexpr std::string_view kVolume = "volume";
inline constexpr std::string_view kMuted = "muted";

}  // namespace ui::audio_route

#pragma once

// Names of the three privacy-indicator streams, shared by the host's indicator
// watchers and the UI readers. Each event is one boolean: true while the
// camera, the microphone or screen recording is in use. Plain constants only.

#include <string_view>

namespace ui::privacy_activity {

inline constexpr std::string_view kCameraUpdatesChannel = "marovell/camera-activity/updates";
inline constexpr std::string_view kMicrophoneUpdatesChannel = "marovell/microphone-activity/updates";
inline constexpr std::string_view kScreenCaptureUpdatesChannel = "marovell/screen-capture-activity/updates";

}  // namespace ui::privacy_activity

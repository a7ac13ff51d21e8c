/*
 * Binds the shared status-indicator stream to its own channel name and to the keyword "camera",
 * which selects the log lines it reads.
 */
#pragma once

#include "channels/privacy_activity_keys.h"
#include "macos/Runner/privacy/StatusIndicatorActivityChannel.h"

namespace runner {

// "marovell/camera-activity/updates": whether the camera indicator is on.
class CameraActivityChannel final : public StatusIndicatorActivityChannel {
 public:
  // data() carries no length, so the key's text must end in a null character.
  static constexpr const char* kChannelName = ui::privacy_activity::kCameraUpdatesChannel.data();

  explicit CameraActivityChannel(const platform::SystemLogTool& tool,
                                 tk::Scheduler& scheduler = tk::Scheduler::instance())
      : StatusIndicatorActivityChannel(kChannelName, "camera", tool, scheduler) {}
};

}  // namespace runner

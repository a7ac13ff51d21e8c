/*
 * Binds the shared status-indicator stream to its own channel name and to the keyword "screen
 * capture", the text its log lines must contain.
 */
#pragma once

#include "channels/privacy_activity_keys.h"
#include "macos/Runner/privacy/StatusIndicatorActivityChannel.h"

namespace runner {

// "marovell/screen-capture-activity/updates": whether the screen-capture indicator is on.
class ScreenCaptureActivityChannel final : public StatusIndicatorActivityChannel {
 public:
  static constexpr const char* kChannelName = ui::privacy_activity::kScreenCaptureUpdatesChannel.data();

  // The scheduler defaults to the shared instance; passing another one replaces it for this
  // stream's watcher.
  explicit ScreenCaptureActivityChannel(const platform::SystemLogTool& tool,
                                        tk::Scheduler& scheduler = tk::Scheduler::instance())
      : StatusIndicatorActivityChannel(kChannelName, "screen capture", tool, scheduler) {}
};

}  // namespace runner

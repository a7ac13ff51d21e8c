/*
 * Builds the platform modules first and the interface on top of their services, and divides
 * start-up around the first frame: process starts are held before the interface loads and released
 * in the frame's callback.
 */
#include "macos/Runner/panel/Program.h"

#include "macos/Runner/now_playing/NowPlayingAdapter.h"
#include "platform/processes/piped_process.h"
#include "platform/processes/system_log_tool.h"

namespace runner {

Program::Program(QApplication& app) : desktop_(app) {
  platform::PipedProcess::holdStarts();
  desktop_.useSessionAudio(std::nullopt, DesktopPlatform::SessionAudioConnect::later);
  desktop_.useSystemBusServices();
  desktop_.logger().log("Now playing: " +
                        NowPlayingAdapter::playersDescription(NowPlayingAdapter::defaultResourcesFolder()));
  const auto& cameras = platform::SystemLogTool::standard().videoDevices();
  desktop_.logger().log(cameras ? "Camera: video capture devices in " + *cameras : "Camera: the system log");
  interface_ = std::make_unique<MainInterface>(desktop_.services());
  interface_->load();
  // The callback captures this, so the program must still exist when the first frame arrives.
  interface_->panel().afterFirstFrame([this] {
    desktop_.connectSessionAudio();
    platform::PipedProcess::releaseHeldStarts();
  });
}

}  // namespace runner

#include <QApplication>

#include "macos/Runner/panel/DesktopPlatform.h"
#include "macos/Runner/panel/MainInterface.h"
#include "macos/Runner/now_playing/NowPlayingAdapter.h"
#include "platform/processes/system_log_tool.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Marovell"));
  QApplication::setApplicationDisplayName(QStringLiteral("Marovell"));

  runner::DesktopPlatform desktop(app);
  desktop.useSessionAudio();
  desktop.useSystemBusServices();
  desktop.logger().log("Now playing: " +
                       runner::NowPlayingAdapter::playersDescription(runner::NowPlayingAdapter::defaultResourcesFolder()));
  const auto& cameras = platform::SystemLogTool::standard().videoDevices();
  desktop.logger().log(cameras ? "Camera: video capture devices in " + *cameras : "Camera: the system log");
  runner::MainInterface interface(desktop.services());
  interface.load();
  return QApplication::exec();
}

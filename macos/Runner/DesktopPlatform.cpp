#include "macos/Runner/DesktopPlatform.h"

#include "macos/Runner/NowPlayingAdapter.h"

namespace runner {

DesktopPlatform::DesktopPlatform(QApplication& app, tk::Scheduler& scheduler,
                                 const platform::SystemLogTool& systemLogTool)
    : scheduler_(scheduler),
      application_(app),
      screens_(scheduler),
      panel_(scheduler),
      systemLogTool_(systemLogTool) {}

PlatformServices DesktopPlatform::services() {
  return PlatformServices{scheduler_,     logger_,     application_, screens_,     panel_,
                          mouseMonitor_,  windowServer_, statusBar_,  imageAssets_, processRunner_,
                          coreAudio_,     processPaths_, bundleIdentifiers_, runningApplications_,
                          accessibility_, scriptRunner_, eventMonitors_, systemLogTool_,
                          NowPlayingAdapter::defaultResourcesFolder()};
}

}  // namespace runner

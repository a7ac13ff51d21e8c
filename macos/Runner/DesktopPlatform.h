#pragma once

#include <QApplication>

#include "macos/Runner/HostServices.h"
#include "platform/application.h"
#include "platform/image_assets.h"
#include "platform/logger.h"
#include "platform/mouse_monitor.h"
#include "platform/process_runner.h"
#include "platform/qt_panel_window.h"
#include "platform/screens.h"
#include "platform/status_bar.h"
#include "platform/window_server.h"

namespace runner {

// The platform modules of a real desktop session: Qt's screens, a real panel
// window and tray item, real child processes, log lines on standard error.
// The private window space has no Linux counterpart and uses the stand-in
// window server. Create after the QApplication; one per process.
class DesktopPlatform final {
 public:
  explicit DesktopPlatform(QApplication& app, tk::Scheduler& scheduler = tk::Scheduler::instance());
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  PlatformServices services();

  platform::QtMouseMonitor& mouseMonitor() { return mouseMonitor_; }
  platform::Logger& logger() { return logger_; }
  platform::Application& application() { return application_; }

 private:
  tk::Scheduler& scheduler_;
  platform::StderrLogger logger_;
  platform::QtApplication application_;
  platform::QtScreens screens_;
  platform::QtPanelWindow panel_;
  platform::QtMouseMonitor mouseMonitor_;
  platform::SimulatedWindowServer windowServer_;
  platform::QtStatusBar statusBar_;
  platform::ImageAssets imageAssets_;
  platform::QtProcessRunner processRunner_;
};

}  // namespace runner

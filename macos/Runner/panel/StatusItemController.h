#pragma once

#include <QImage>
#include <memory>

#include "platform/applications/application.h"
#include "platform/windows/image_assets.h"
#include "platform/processes/logger.h"
#include "platform/windows/status_bar.h"

namespace runner {

// The program's one item in the status bar, whose menu holds the command that
// quits. One per process; loop-thread only.
class StatusItemController final {
 public:
  static constexpr const char* kIconName = "StatusBarIcon";

  StatusItemController(platform::StatusBar& statusBar, platform::ImageAssets& imageAssets,
                       platform::Application& application, platform::Logger& logger);
  StatusItemController(const StatusItemController&) = delete;
  StatusItemController& operator=(const StatusItemController&) = delete;

  // Installs the item; a second call does nothing.
  void install();
  // The menu command: asks the program to terminate, which runs its shut-down.
  void quit();

  bool isInstalled() const { return statusItem_ != nullptr; }

  // The drawn pill-and-dot template icon, 18 by 18 points.
  static QImage drawnIcon();

 private:
  QImage makeIcon();

  platform::StatusBar& statusBar_;
  platform::ImageAssets& imageAssets_;
  platform::Application& application_;
  platform::Logger& logger_;
  std::unique_ptr<platform::StatusItem> statusItem_;
};

}  // namespace runner

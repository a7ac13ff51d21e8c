/*
 * Builds the process-long helpers, bundles them in services_ and hands that bundle to the panel
 * window, so the helpers have to be initialised before it. load() then wakes the panel and orders
 * it to the front.
 */
#include "macos/Runner/panel/MainInterface.h"

namespace runner {

MainInterface::MainInterface(const PlatformServices& platform, QString appLibraryPath)
    : orbelSpace_(platform.windowServer, platform.logger),
      statusItem_(platform.statusBar, platform.imageAssets, platform.application, platform.logger),
      locationProvider_(platform.locationServices, platform.scheduler),
      lockScreenCard_(LockScreenCardServices{platform.scheduler, platform.screens, platform.lockCardPanel,
                                             platform.sessionMonitor, platform.preferences, platform.coreAudio,
                                             orbelSpace_}),
      services_{platform, orbelSpace_, statusItem_, locationProvider_, lockScreenCard_},
      delegate_(platform.application, platform.logger, platform.processRunner),
      panel_(std::make_unique<MainPanelWindow>(services_, std::move(appLibraryPath))) {}

void MainInterface::load() {
  // Waking comes first, so the content and starting frame are in place before the panel shows.
  panel_->awakeFromNib();
  services_.panel.orderFront();
}

}  // namespace runner

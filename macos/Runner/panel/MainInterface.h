#pragma once

#include <QString>
#include <memory>

#include "macos/Runner/panel/AppDelegate.h"
#include "macos/Runner/panel/HostServices.h"
#include "macos/Runner/status/LocationProvider.h"
#include "macos/Runner/lock_card/LockScreenCard.h"
#include "macos/Runner/panel/MainPanelWindow.h"
#include "macos/Runner/panel/OrbelSpace.h"
#include "macos/Runner/panel/StatusItemController.h"

namespace runner {

// What launching the program builds: the delegate, the process-long helpers
// (private space, status item, location provider, lock-screen card) and the
// panel window. One per process in the program; tests make one per case.
// Loop-thread only.
class MainInterface final {
 public:
  explicit MainInterface(const PlatformServices& platform, QString appLibraryPath = tk::Engine::defaultAppPath());
  MainInterface(const MainInterface&) = delete;
  MainInterface& operator=(const MainInterface&) = delete;

  // Wakes the panel (its start-up road) and shows it.
  void load();

  AppDelegate& delegate() { return delegate_; }
  MainPanelWindow& panel() { return *panel_; }
  OrbelSpace& orbelSpace() { return orbelSpace_; }
  StatusItemController& statusItem() { return statusItem_; }
  LocationProvider& locationProvider() { return locationProvider_; }
  LockScreenCard& lockScreenCard() { return lockScreenCard_; }

 private:
  OrbelSpace orbelSpace_;
  StatusItemController statusItem_;
  LocationProvider locationProvider_;
  LockScreenCard lockScreenCard_;
  HostServices services_;
  AppDelegate delegate_;
  std::unique_ptr<MainPanelWindow> panel_;
};

}  // namespace runner

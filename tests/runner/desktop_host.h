#pragma once

#include <QPointF>

#include "macos/Runner/panel/DesktopPlatform.h"
#include "macos/Runner/panel/MainInterface.h"
#include "platform/test_qt_app.h"
#include "temporary_system_log.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner::testing_support {

// One launch of the program inside the test's process, on `scheduler`: the
// desktop's real modules (on Qt's offscreen platform in tests) with the real
// UI layer, reading a system log of the test's own. With `systemBusServices`
// its Wi-Fi, Bluetooth and position come from the system bus, as the
// program's do (a test points it at a private bus).
struct DesktopHost {
  explicit DesktopHost(tk::Scheduler& scheduler, bool systemBusServices = false)
      : desktop(::testing_support::qtApp(), scheduler, systemLog.tool),
        interface(servicesOf(desktop, systemBusServices)) {
    interface.load();
  }
  static PlatformServices servicesOf(DesktopPlatform& desktop, bool systemBusServices) {
    if (systemBusServices) desktop.useSystemBusServices();
    return desktop.services();
  }

  MainPanelWindow& panel() { return interface.panel(); }
  tk::ViewController& view() { return *panel().hostViewController(); }
  // A press near the screen's bottom-left corner, far from the panel.
  void pressOutside(const platform::Screen& screen) {
    desktop.mouseMonitor().injectPress(screen.frame.topLeft() + QPointF(5, 5));
  }

  TemporarySystemLog systemLog;
  DesktopPlatform desktop;
  MainInterface interface;
};

}  // namespace runner::testing_support

#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "runner/simulated_desktop_services.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner::testing_support {

inline constexpr const char* kZoom = "us.zoom.xos";
inline constexpr const char* kChrome = "com.google.Chrome";

// The simulated desktop call detection looks at: audio processes, running and
// installed apps with their icons, windows, browser tabs, all on one manual
// clock. Apps are added running, installed and with their audio process idle.
class CallDesktop : public SimulatedDesktopServices {
 public:
  struct App {
    std::string bundleId;
    std::int32_t pid{0};
    platform::AudioObjectId audioObject{0};
    platform::AXElement element{platform::kNoElement};
  };

  CallDesktop() { accessibility.setTrusted(true); }

  App addApp(const std::string& bundleId, const std::string& name, std::int32_t pid,
             const std::vector<std::string>& windowTitles = {}) {
    App app{bundleId, pid, static_cast<platform::AudioObjectId>(pid + 1000), accessibility.addApplication(pid)};
    const std::string location = "/Applications/" + name + ".app";
    applications.addRunning({pid, bundleId, name});
    applications.setInstalled(bundleId, location);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(0x20, 0x80, 0xF0));
    applications.setFileIcon(location, icon);
    for (const auto& title : windowTitles) windows.push_back(accessibility.addWindow(app.element, title));
    audio.addProcess({.object = app.audioObject, .pid = pid, .bundleId = bundleId});
    return app;
  }

  void setAudio(const App& app, bool input, bool output = false) {
    audio.setProcessRunning(app.audioObject, input, output);
  }

  // Moves time in small steps; after each, work handed to the queues is let
  // finish and is filed before time moves on, as if it took no time.
  void advance(tk::Duration d, const std::function<bool()>& idle) {
    const tk::Duration step = std::chrono::milliseconds(50);
    for (tk::Duration done{0}; done < d; done += step) {
      scheduler.advance(std::min(step, d - done));
      ASSERT_TRUE(scheduler.runUntil(idle));
    }
  }

  // Waits in real time for work done off the loop that posts nothing back.
  bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
      if (scheduler.runUntil(condition, std::chrono::milliseconds(10))) return true;
    }
    return false;
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  std::vector<platform::AXElement> windows;
};

}  // namespace runner::testing_support

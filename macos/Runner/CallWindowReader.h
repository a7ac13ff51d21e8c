#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "macos/Runner/BrowserTabs.h"
#include "macos/Runner/CallAppCatalog.h"
#include "macos/Runner/CallSessionTracker.h"
#include "platform/accessibility.h"
#include "toolkit/scheduler.h"

namespace runner {

// Turns an app's window titles (and a browser's tab titles) into call facts,
// and raises the window that names a call. Both block on other processes:
// callers run them off the loop. The services must outlive the reader.
class CallWindowReader final {
 public:
  CallWindowReader(platform::Accessibility& accessibility, BrowserTabs& tabs)
      : accessibility_(accessibility), tabs_(tabs) {}

  // None when the app shows no window and no tab titles. `now` is the
  // monotonic time at which the read was asked for.
  std::optional<CallWorld::WindowInfo> info(const CallApp& app, std::int32_t pid, bool readTabs,
                                            tk::MonoTime now) const;
  // Raises the first window, in window order, whose title contains `matching`
  // or `serviceName` (letter case ignored). Needs Accessibility trust.
  void raiseCallWindow(std::int32_t pid, const std::optional<std::string>& matching,
                       const std::optional<std::string>& serviceName) const;

  BrowserTabs& tabs() const { return tabs_; }

 private:
  platform::Accessibility& accessibility_;
  BrowserTabs& tabs_;
};

}  // namespace runner

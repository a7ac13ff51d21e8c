#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/applications/accessibility.h"
#include "platform/applications/running_applications.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// What the Clock automation borrows. Each must outlive it.
struct ClockAutomationServices {
  platform::Accessibility& accessibility;
  platform::RunningApplications& applications;
  tk::Scheduler& scheduler;
};

// Operates the Clock app's own window through Accessibility: the trust test
// with its one prompt per run, finding or launching the app in the
// background, reaching its main window and a tab, and finding buttons by role
// and label. The prompt flag lives here, so there is one per owner (the clock
// channel keeps one for the process) and it is apart from the now-playing
// source's. Loop-thread only; nothing here blocks the loop. Not copyable.
class ClockUIController final {
 public:
  static constexpr std::string_view kClockBundleIdentifier = "com.apple.clock";
  // A pressed tab takes this long to show its controls.
  static constexpr tk::Duration kTabSwitchDelay = std::chrono::milliseconds(150);
  // One more try this long after an app that had not finished launching.
  static constexpr tk::Duration kLaunchSettleDelay = std::chrono::milliseconds(400);
  // The longest wait for the Clock app to launch.
  static constexpr tk::Duration kLaunchTimeout = std::chrono::seconds(3);

  using Completion = std::function<void(bool)>;
  // Presses something in the Clock window; true when the control was found.
  using WindowCommand = std::function<bool(platform::AXElement window)>;

  explicit ClockUIController(ClockAutomationServices services);
  ClockUIController(const ClockUIController&) = delete;
  ClockUIController& operator=(const ClockUIController&) = delete;

  // Trusted: true. Otherwise the first call of this object's life asks the
  // system for its trust prompt and answers the result; later calls answer false.
  bool accessibilityIsAvailable();
  bool didPromptForAccessibility() const { return didPromptForAccessibility_; }

  // The running Clock app (never brought to the front), or else the app
  // launched in the background: `completion` gets it once the launch
  // completes, or none when the app is not installed, cannot be launched or
  // takes longer than kLaunchTimeout; a later launch completion does nothing.
  // Completes exactly once (at once when the app runs or is not installed).
  void launchOrActivateClock(platform::RunningApplications::LaunchCompletion completion);

  // The steps both Clock controllers share: trust, the app, then, once it has
  // finished launching (or kLaunchSettleDelay later), its main window with
  // `tab` shown, where `command` runs. `completion` gets the command's answer,
  // or false at the first step that fails; exactly once.
  void send(std::string tab, WindowCommand command, Completion completion);

  // Reaches the app's first window, restores it when minimized, shows `tab`
  // and runs `then` on it (kTabSwitchDelay later when the tab had to be
  // pressed); `onUnreachable` when the app has no window to read.
  void onMainWindow(const platform::RunningApplication& app, std::string tab,
                    std::function<void(platform::AXElement window)> then, std::function<void()> onUnreachable);

  // The first element under (and including) `root` whose role is `role` and
  // whose label is exactly `title`, in pre-order.
  std::optional<platform::AXElement> findElement(std::string_view title, std::string_view role,
                                                 platform::AXElement root) const;
  // Presses the tab titled `title` unless it is already selected (or absent);
  // true when it pressed it.
  bool selectTabIfNeeded(std::string_view title, platform::AXElement window);
  void unminimizeIfNeeded(platform::AXElement window);
  // The element's non-empty description, else its non-empty title, else none.
  std::optional<std::string> elementLabel(platform::AXElement element) const;
  // Presses the first button labelled `title` in the window; true when one
  // was found, whether or not the press reports success.
  bool pressButton(platform::AXElement window, std::string_view title);

 private:
  std::optional<std::string> text(platform::AXElement element, std::string_view attribute) const;

  ClockAutomationServices services_;
  bool didPromptForAccessibility_{false};
  // Last: delayed steps check it before touching the controller.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

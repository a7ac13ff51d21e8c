/*
 * Drives another app's window through a chain of callbacks, so that no step waits in place. send
 * tests for trust, obtains the app, gives a launching one time to settle, and lets onMainWindow
 * restore the window and show the tab before the command runs on it. Steps that may run later are
 * wrapped by lifeGuard_, because they use `this`. The only state carried from one command to the
 * next is whether the trust prompt was already shown.
 */
#include "macos/Runner/clock/ClockUIController.h"

#include <limits>
#include <memory>
#include <variant>
#include <vector>

namespace runner {

namespace {

using platform::AXElement;

constexpr std::string_view kButtonRole = "AXButton";
constexpr std::string_view kTabRole = "AXRadioButton";
constexpr std::string_view kPressAction = "AXPress";

// A launch that answers once: the launch's completion or the time limit,
// whichever comes first.
struct PendingLaunch {
  platform::RunningApplications::LaunchCompletion completion;
  tk::Timer limit;

  void finish(std::optional<platform::RunningApplication> app) {
    // An empty completion marks the launch as answered, so whichever of the two callers comes
    // second stops here.
    if (!completion) return;
    const auto answer = std::move(completion);
    // Cleared explicitly because a moved-from std::function may still hold something, and cleared
    // before the answer runs so that a call back into finish does nothing.
    completion = nullptr;
    limit.cancel();
    answer(std::move(app));
  }
};

}  // namespace

ClockUIController::ClockUIController(ClockAutomationServices services) : services_(services) {}

bool ClockUIController::accessibilityIsAvailable() {
  // 1.
  if (services_.accessibility.isProcessTrusted()) return true;
  // 2.
  if (didPromptForAccessibility_) return false;
  // 3.
  didPromptForAccessibility_ = true;
  // The flag is set by now, so a refusal is not followed by another prompt; trust granted later is
  // picked up by the plain test at the top.
  return services_.accessibility.isProcessTrustedWithPrompt();
}

void ClockUIController::launchOrActivateClock(platform::RunningApplications::LaunchCompletion completion) {
  // 1. A running app is used as it is, in the background.
  const auto running = services_.applications.runningApplications(kClockBundleIdentifier);
  if (!running.empty()) return completion(running.front());
  // 2.
  const auto location = services_.applications.applicationLocation(kClockBundleIdentifier);
  if (!location) return completion(std::nullopt);
  // 3. and 4. The loop is the UI layer's too, so the wait for the launch is a
  // timer instead of a block.
  auto pending = std::make_shared<PendingLaunch>();
  // Both callbacks share `pending`, which keeps it alive after this function returns and for the
  // later of the two. The timer is set before the launch starts, so finish has it to cancel even
  // if the launch answers at once.
  pending->completion = std::move(completion);
  pending->limit = tk::Timer::singleShot(
      kLaunchTimeout, [pending] { pending->finish(std::nullopt); }, services_.scheduler);
  services_.applications.openApplicationInBackground(
      *location, [pending](std::optional<platform::RunningApplication> app) { pending->finish(std::move(app)); });
}

void ClockUIController::send(std::string tab, WindowCommand command, Completion completion) {
  // 1.
  if (!accessibilityIsAvailable()) return completion(false);
  // 2.
  launchOrActivateClock(lifeGuard_.guard([this, tab = std::move(tab), command = std::move(command),
                                          completion](std::optional<platform::RunningApplication> app) {
    // `completion` is copied, not moved, into the callbacks here, since several exits need it;
    // only one of them is taken.
    if (!app) return completion(false);
    // 3.
    auto act = [this, app = *app, tab, command, completion] {
      onMainWindow(
          app, tab, [command, completion](AXElement window) { completion(command(window)); },
          [completion] { completion(false); });
    };
    if (services_.applications.isFinishedLaunching(app->pid)) {
      act();
    } else {
      // The launch state is not tested again after the delay: an app that still has no window to
      // read ends in onUnreachable, hence false. `act` holds its own copy of the app, as the
      // argument is gone by then.
      services_.scheduler.scheduleOnce(kLaunchSettleDelay, lifeGuard_.guard(std::move(act)));
    }
  }));
}

void ClockUIController::onMainWindow(const platform::RunningApplication& app, std::string tab,
                                     std::function<void(AXElement window)> then, std::function<void()> onUnreachable) {
  // 1.
  const AXElement application = services_.accessibility.applicationElement(app.pid);
  const auto windows = services_.accessibility.copyAttribute(application, "AXWindows");
  // Null both when the attribute cannot be read and when it is not a list of elements. The pointer
  // leads into `windows`.
  const auto* list = windows ? std::get_if<std::vector<AXElement>>(&*windows) : nullptr;
  // 2.
  if (!list || list->empty()) return onUnreachable();
  // 3.
  const AXElement window = list->front();
  unminimizeIfNeeded(window);
  // 4.
  if (selectTabIfNeeded(tab, window)) {
    // Only a tab that was just pressed costs the delay; otherwise `then` runs within this call.
    services_.scheduler.scheduleOnce(kTabSwitchDelay,
                                     lifeGuard_.guard([then = std::move(then), window] { then(window); }));
  } else {
    then(window);
  }
}

std::optional<AXElement> ClockUIController::findElement(std::string_view title, std::string_view role,
                                                        AXElement root) const {
  // No depth limit, so the whole tree may be visited. The role is compared first, which spares the
  // label reads for elements of another role; a missing role or label equals nothing and never
  // matches.
  return platform::findInTree(services_.accessibility, root, std::numeric_limits<std::size_t>::max(),
                              [&](AXElement element) {
                                // 1.
                                return text(element, "AXRole") == role && elementLabel(element) == title;
                              });
}

bool ClockUIController::selectTabIfNeeded(std::string_view title, AXElement window) {
  // 1. No such tab: it is taken to be absent or already shown.
  const auto tab = findElement(title, kTabRole, window);
  if (!tab) return false;
  // 2. A comparison, not a cast: any other value, however odd, is "not selected".
  const auto value = services_.accessibility.copyAttribute(*tab, "AXValue");
  // Only a double counts as a number here, so a boolean true would still lead to a press.
  const auto* number = value ? std::get_if<double>(&*value) : nullptr;
  if (number && *number == 1) return false;
  // 3.
  services_.accessibility.performAction(*tab, kPressAction);
  // True even if the press itself failed: onMainWindow then still waits and runs the command,
  // which finds its button or answers false.
  return true;
}

void ClockUIController::unminimizeIfNeeded(AXElement window) {
  const auto minimized = services_.accessibility.copyAttribute(window, "AXMinimized");
  const auto* flag = minimized ? std::get_if<bool>(&*minimized) : nullptr;
  // Written only when the window is known to be minimized; an unreadable state leaves it alone.
  if (flag && *flag) services_.accessibility.setAttribute(window, "AXMinimized", false);
}

std::optional<std::string> ClockUIController::elementLabel(AXElement element) const {
  // An empty description does not hide the title: "" with the title "Lap" gives "Lap".
  if (auto description = text(element, "AXDescription"); description && !description->empty()) return description;
  if (auto title = text(element, "AXTitle"); title && !title->empty()) return title;
  return std::nullopt;
}

bool ClockUIController::pressButton(AXElement window, std::string_view title) {
  const auto button = findElement(title, kButtonRole, window);
  if (!button) return false;
  // Found is pressed: the press's own answer does not change the reply.
  services_.accessibility.performAction(*button, kPressAction);
  return true;
}

std::optional<std::string> ClockUIController::text(AXElement element, std::string_view attribute) const {
  auto value = services_.accessibility.copyAttribute(element, attribute);
  // Not const, so the string can be moved out below; a value of another type counts as no text.
  auto* string = value ? std::get_if<std::string>(&*value) : nullptr;
  if (!string) return std::nullopt;
  return std::move(*string);
}

}  // namespace runner

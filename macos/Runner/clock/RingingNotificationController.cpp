/*
 * Finds and performs one action on an element of Notification Center. perform tests trust on the
 * calling thread, then sends the slow tree walk to the global work queue and brings the answer
 * back through lifeGuard_. press turns the request into keywords and finds the process, and search
 * walks its elements until an action name matches. Both are static and get all they use as
 * arguments, so queued work never touches the controller.
 */
#include "macos/Runner/clock/RingingNotificationController.h"

#include <QString>
#include <array>
#include <optional>

#include "channels/clock_keys.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

namespace {

constexpr std::string_view kCustomActionPrefix = "Name:";

// Kept in lower case, because actionLabel lowercases the names they are compared with.
constexpr std::array<std::string_view, 4> kStopWords{"stop", "close", "dismiss", "clear"};
constexpr std::array<std::string_view, 1> kSnoozeWords{"snooze"};
constexpr std::array<std::string_view, 1> kRepeatWords{"repeat"};

}  // namespace

RingingNotificationController::RingingNotificationController(platform::Accessibility& accessibility,
                                                             platform::RunningApplications& applications)
    : accessibility_(accessibility), applications_(applications) {}

std::span<const std::string_view> RingingNotificationController::keywords(std::string_view action) {
  if (action == ui::clock::kActionStop) return kStopWords;
  if (action == ui::clock::kActionSnooze) return kSnoozeWords;
  if (action == ui::clock::kActionRepeat) return kRepeatWords;
  // An empty span is the sign of an unknown action, on which press gives up before looking for the
  // process.
  return {};
}

std::string RingingNotificationController::actionLabel(std::string_view name) {
  if (name.starts_with(kCustomActionPrefix)) {
    name.remove_prefix(kCustomActionPrefix.size());
    // With no line break, find gives npos and the whole rest is kept. "Name:Snooze" followed by a
    // break and more text ends up as "snooze".
    name = name.substr(0, name.find('\n'));
  }
  // The size is passed along because a view cut at the line break has no terminator there.
  return QString::fromUtf8(name.data(), qsizetype(name.size())).toLower().toStdString();
}

void RingingNotificationController::perform(std::string action, std::function<void(bool)> completion) {
  // 1. The plain test: a banner action never asks for trust.
  if (!accessibility_.isProcessTrusted()) return completion(false);
  // 2. The platform modules outlive the host, so the work may use them after
  // the controller is gone; its answer then reaches nobody.
  platform::Accessibility* accessibility = &accessibility_;
  const platform::RunningApplications* applications = &applications_;
  tk::WorkQueue::global()
      .run<bool>([accessibility, applications, action = std::move(action)] {
        // The task owns its copy of `action`, so the view press receives stays good for the whole
        // search.
        return press(*accessibility, *applications, action);
      })
      .then(lifeGuard_.guard([completion = std::move(completion)](const tk::Result<bool>& pressed) {
        // ok is tested first, so work that failed to produce a value is answered with false.
        completion(pressed.ok() && pressed.value());
      }));
}

bool RingingNotificationController::press(platform::Accessibility& accessibility,
                                          const platform::RunningApplications& applications, std::string_view action) {
  // 1. An action outside the table is never searched for.
  const auto wanted = keywords(action);
  if (wanted.empty()) return false;
  // 2.
  const auto centers = applications.runningApplications(kNotificationCenterBundleIdentifier);
  if (centers.empty()) return false;
  // 3.
  return search(accessibility, accessibility.applicationElement(centers.front().pid), wanted);
}

bool RingingNotificationController::search(platform::Accessibility& accessibility, platform::AXElement root,
                                           std::span<const std::string_view> wanted) {
  std::string matched;
  const auto found = platform::findInTree(accessibility, root, kMaxDepth, [&](platform::AXElement element) {
    // 2.
    const auto names = accessibility.copyActionNames(element);
    // Unreadable names only rule out this element; the walk goes on.
    if (!names) return false;
    for (const std::string& name : *names) {
      const std::string label = actionLabel(name);
      for (const std::string_view word : wanted) {
        // A prefix test: "Stop Timer" matches "stop", "Don't stop" does not. Names are the outer
        // loop, so the element's own order decides: with "Close" before "Stop", "Close" is
        // performed although "stop" leads the keywords.
        if (label.starts_with(word)) {
          matched = name;
          return true;
        }
      }
    }
    return false;
  });
  // 3. The first match ends the search, whatever the action answers;
  // it is performed under its own full name.
  return found && accessibility.performAction(*found, matched);
}

}  // namespace runner

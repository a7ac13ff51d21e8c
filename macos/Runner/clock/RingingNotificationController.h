#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/applications/accessibility.h"
#include "platform/applications/running_applications.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// Acts on a ringing alarm's or timer's banner in Notification Center: it
// performs the first action whose name matches the requested one ("stop",
// "snooze", "repeat") anywhere in Notification Center's element tree, whoever's
// banner it is. Outside text only picks a row of the keyword table and is only
// compared with action names. Loop-thread only, apart from the search, which
// runs on the global work queue. Not copyable.
class RingingNotificationController final {
 public:
  static constexpr std::string_view kNotificationCenterBundleIdentifier = "com.apple.notificationcenterui";
  // The application element is depth 0: thirteen levels are searched.
  static constexpr std::size_t kMaxDepth = 12;

  RingingNotificationController(platform::Accessibility& accessibility, platform::RunningApplications& applications);
  RingingNotificationController(const RingingNotificationController&) = delete;
  RingingNotificationController& operator=(const RingingNotificationController&) = delete;

  // The words searched for a requested action, in search order; none for any
  // other text.
  static std::span<const std::string_view> keywords(std::string_view action);
  // What an action name says: the text after "Name:" up to the first line
  // break, or the whole name; lowercased.
  static std::string actionLabel(std::string_view name);

  // Untrusted: false at once, and never a prompt. Otherwise the search runs
  // off the loop and `completion` gets whether an action was found and
  // performed successfully; exactly once, on the loop.
  void perform(std::string action, std::function<void(bool)> completion);

  // The search itself; any thread.
  static bool press(platform::Accessibility& accessibility, const platform::RunningApplications& applications,
                    std::string_view action);

 private:
  static bool search(platform::Accessibility& accessibility, platform::AXElement root,
                     std::span<const std::string_view> wanted);

  platform::Accessibility& accessibility_;
  platform::RunningApplications& applications_;
  // Last: a search that ends after the controller answers nobody.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

#pragma once

#include <optional>
#include <string>

#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/files/screenshot_provider.h"
#include "ui/providers/files/shelf_provider.h"
#include "ui/shell/surface/privacy_indicator.h"
#include "ui/shell/shell_lifecycle.h"

namespace ui {

// The shell's rules for the shelf and the screenshot feeds: which card is
// registered for each snapshot, how long a new screenshot stays, when the
// shelf's hover is guarded, and when the host is told to clear its
// screenshot. Borrows the stack, the lifecycle and the screen-recording
// indicator, which must outlive it. Loop-thread only; not copyable.
class ShellFiles final {
 public:
  static constexpr tk::Duration kScreenshotLifetime = tk::seconds(30);
  // Shorter while the shelf holds an item: the two compete for the pill.
  static constexpr tk::Duration kScreenshotLifetimeBesideShelf = tk::seconds(5);

  ShellFiles(ActivityStack& stack, ShellLifecycle& lifecycle, PrivacyIndicatorController& screenCapture);
  ShellFiles(const ShellFiles&) = delete;
  ShellFiles& operator=(const ShellFiles&) = delete;

  // One snapshot of each feed.
  void handleShelf(const ShelfSnapshot& snapshot);
  void handleScreenshot(const ScreenshotSnapshot& snapshot);
  // The screenshot rule of a stack change: a shown screenshot whose card is
  // gone (expired or removed) is forgotten and the host told to clear it.
  void stackChanged();

  // The screenshot card is playing its exit.
  bool screenshotLeaving() const { return screenshotLeaving_; }
  const std::optional<std::string>& heldShelfName() const { return heldShelfName_; }

  // After it, no rule and no card callback changes anything.
  void dispose() { disposed_ = true; }

 private:
  void finishShelfExit();
  void dropScreenshot();
  // Removes `id`; when it was on top of the open card, the card collapses.
  void removeAndCollapse(const std::string& id);

  ActivityStack& stack_;
  ShellLifecycle& lifecycle_;
  PrivacyIndicatorController& screenCapture_;

  std::optional<std::string> heldShelfName_;
  bool screenshotShown_{false};
  std::optional<ScreenshotSnapshot> screenshotSnapshot_;
  bool screenshotLeaving_{false};
  std::optional<std::string> screenshotName_;
  tk::Duration screenshotLifetime_{kScreenshotLifetime};
  bool disposed_{false};
  tk::LifeGuard alive_;
};

}  // namespace ui

#include "ui/shell/shell_files.h"

#include "ui/providers/files/screenshot_activity.h"
#include "ui/providers/files/shelf_activity.h"

namespace ui {
namespace {

ScreenshotExit exitFor(const std::optional<ScreenshotGoneReason>& reason) {
  if (!reason) return ScreenshotExit::none;
  return *reason == ScreenshotGoneReason::draggedOut ? ScreenshotExit::draggedOut : ScreenshotExit::deleted;
}

}  // namespace

ShellFiles::ShellFiles(ActivityStack& stack, ShellLifecycle& lifecycle, PrivacyIndicatorController& screenCapture)
    : stack_(stack), lifecycle_(lifecycle), screenCapture_(screenCapture) {}

void ShellFiles::handleShelf(const ShelfSnapshot& snapshot) {
  if (disposed_) return;
  // 1. A new item keeps the shelf from opening under a pointer that happens to rest there.
  if (snapshot.isEmpty) {
    heldShelfName_.reset();
  } else if (!snapshot.isDragging && !snapshot.pendingDelete) {
    const std::string name = snapshot.displayName.value_or("");
    if (name != heldShelfName_) {
      heldShelfName_ = name;
      lifecycle_.guardShelfHover();
    }
  }
  // 2. An empty shelf with a reason plays its exit first.
  if (snapshot.isEmpty && !snapshot.emptyReason) {
    finishShelfExit();
    return;
  }
  stack_.registerActivity(buildShelfActivity(snapshot, [this, weak = alive_.handle()] {
    if (!weak.expired() && !disposed_) finishShelfExit();
  }));
}

void ShellFiles::finishShelfExit() { removeAndCollapse(kShelfActivityId); }

void ShellFiles::handleScreenshot(const ScreenshotSnapshot& snapshot) {
  if (disposed_) return;
  if (snapshot.isGone) {
    // 1. Without a reason, or without a card to play it on, it leaves at once.
    const ScreenshotExit exit = exitFor(snapshot.goneReason);
    if (exit == ScreenshotExit::none || !screenshotSnapshot_ || !screenshotShown_) {
      dropScreenshot();
      return;
    }
    screenshotLeaving_ = true;
    stack_.registerActivity(buildScreenshotActivity(screenshotSnapshot_->leaving(exit), kScreenshotLifetime));
    return;
  }
  // 2. Every shown event restarts the card's countdown; a new screenshot also
  //    chooses its lifetime.
  screenshotSnapshot_ = snapshot;
  screenshotLeaving_ = false;
  if (!screenshotShown_ || snapshot.name != screenshotName_) {
    screenshotShown_ = true;
    screenshotName_ = snapshot.name;
    screenshotLifetime_ = heldShelfName_ ? kScreenshotLifetimeBesideShelf : kScreenshotLifetime;
  }
  stack_.registerActivity(buildScreenshotActivity(snapshot, screenshotLifetime_));
  // A screenshot ends the banner kept after a flash of screen recording.
  screenCapture_.release();
}

void ShellFiles::dropScreenshot() {
  screenshotLeaving_ = false;
  screenshotSnapshot_.reset();
  screenshotShown_ = false;
  screenshotName_.reset();
  removeAndCollapse(kScreenshotActivityId);
}

void ShellFiles::stackChanged() {
  if (disposed_ || !screenshotShown_ || stack_.contains(kScreenshotActivityId)) return;
  screenshotShown_ = false;
  screenshotLeaving_ = false;
  screenshotSnapshot_.reset();
  screenshotName_.reset();
  ScreenshotControl::clear();
}

void ShellFiles::removeAndCollapse(const std::string& id) {
  const auto top = stack_.top();
  const bool wasOnTop = top && top->id == id;
  stack_.remove(id);
  if (wasOnTop && lifecycle_.isExpanded()) lifecycle_.collapse();
}

}  // namespace ui

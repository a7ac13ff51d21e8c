#pragma once

#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity_stack.h"
#include "ui/shell/lifecycle_state.h"
#include "ui/shell/surface/pill_geometry.h"

namespace ui {

// What the lifecycle asks of the shell around it: the parts that draw, hold
// keyboard focus and keep the standalone windows. Every member has an empty
// default so a test can override only what it watches.
class ShellLifecycleDelegate {
 public:
  virtual ~ShellLifecycleDelegate() = default;
  // The lifecycle state, the geometry or the acknowledgement count changed.
  virtual void lifecycleChanged() {}
  // The pill starts to expand: take keyboard focus, run the content transition forward.
  virtual void expansionStarted() {}
  // The pill starts to collapse: give up focus, run the content transition in reverse.
  virtual void collapseStarted() {}
  // The pointer or an expand or collapse keeps the open standalone windows alive.
  virtual void extendStandaloneWindows() {}
  // A collapse ends the card's interaction: the focused task, the
  // timer-interaction flag and the kept paused timers go.
  virtual void collapseInteractionEnded() {}
};

// The pill's lifecycle: collapsed, hover, expanded and collapsing; the pointer,
// tap and outside-click rules that move it; its hover-intent, auto-collapse
// and pointer-hold timers; and the panel frame each state asks the host for
// over the window channel. No views: the shell's view state feeds it events
// and draws what it reports. Borrows the stack and the delegate, which must
// outlive it. Loop-thread only; not copyable.
class ShellLifecycle final {
 public:
  static constexpr tk::Duration kHoverIntent = tk::milliseconds(110);
  static constexpr tk::Duration kAutoCollapse = tk::seconds(5);
  static constexpr tk::Duration kScreenshotAutoCollapse = tk::seconds(2);
  static constexpr tk::Duration kPointerHoldTick = tk::seconds(1);
  static constexpr tk::Duration kShelfHoverGuard = tk::seconds(10);
  static constexpr tk::Duration kExpandDuration = tk::milliseconds(340);
  static constexpr tk::Duration kCollapseDelay = tk::milliseconds(30);
  static constexpr tk::Duration kCollapseDuration = tk::milliseconds(250);

  ShellLifecycle(ActivityStack& stack, ShellLifecycleDelegate& delegate,
                 tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~ShellLifecycle();
  ShellLifecycle(const ShellLifecycle&) = delete;
  ShellLifecycle& operator=(const ShellLifecycle&) = delete;

  LifecycleState state() const { return state_; }
  // True in collapsed and hover: the pill shows its compact content.
  bool isCompact() const { return state_ == LifecycleState::collapsed || state_ == LifecycleState::hover; }
  bool isExpanded() const { return state_ == LifecycleState::expanded || state_ == LifecycleState::interactive; }
  const std::optional<NotchGeometry>& geometry() const { return geometry_; }
  bool pointerInside() const { return pointerInside_; }
  // Counts acknowledgements of the top activity; the surface nudges its content on each.
  int alertAcknowledgements() const { return alertAcknowledgements_; }
  // 253 by 41 in collapsed, hover and collapsing; 360 by 136 otherwise.
  QSizeF targetContentSize() const;

  // Pointer, tap and host input.
  void handleHoverEnter();
  void handleHoverExit();
  void handleTap();
  void handleOutsideClick();
  void handleScreenChange(const NotchGeometry& geometry);
  // The lifecycle rules of a stack change; the shell runs them last in its listener.
  void stackChanged();

  void expand();
  // `automatic` is the auto-collapse timer's collapse: it does not restart the alert clock.
  void collapse(bool automatic = false);
  void startAutoCollapseTimer();
  // Gives the top activity its full lifetime again (never the screenshot's).
  void restartAlertClock(bool acknowledge = false);
  // Asks the host for the frame of the present state. Always completes, and
  // never fails: a refused frame leaves the panel where it was.
  tk::Future<void> applyFrame(bool animate, bool collapsing = false);
  // Stores the geometry from the host's first answer; the shell then applies the first frame.
  void setGeometry(const NotchGeometry& geometry);
  // True expands from collapsed or hover, false collapses from expanded.
  void simulateView(bool expanded);

  // While set, hovering does not expand the shelf. guardShelfHover() sets it
  // for 10 s (a newly received shelf item); leaving the pill clears it.
  bool shelfHoverGuard() const { return shelfHoverGuard_; }
  void guardShelfHover();

  // Stops every timer; later timer, frame and host completions do nothing.
  void dispose();
  bool isDisposed() const { return disposed_; }

 private:
  std::optional<std::string> topId() const;
  void setState(LifecycleState state);
  void holdForPointer();
  void expandAfterHoverIntent(const std::string& id);
  tk::Future<void> sendFrame(bool animate, bool collapsing);
  bool mounted() const { return !disposed_; }

  ActivityStack& stack_;
  ShellLifecycleDelegate& delegate_;
  tk::Scheduler& scheduler_;

  LifecycleState state_{LifecycleState::collapsed};
  std::optional<NotchGeometry> geometry_;
  bool pointerInside_{false};
  bool shelfHoverGuard_{false};
  int alertAcknowledgements_{0};
  bool collapseRunning_{false};
  std::uint64_t collapseGeneration_{0};
  bool disposed_{false};

  tk::Timer hoverIntentTimer_;
  tk::Timer autoCollapseTimer_;
  tk::Timer pointerHoldTimer_;
  tk::Timer shelfGuardTimer_;
  tk::LifeGuard alive_;
};

}  // namespace ui

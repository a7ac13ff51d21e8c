/*
 * Moves the pill between its compact and expanded sizes: pointer, tap, outside-click, screen and
 * stack events change one state, and the panel frame follows from that state and the stored
 * geometry. Expanding and collapsing both set the state before asking for a frame, because the
 * size is read from the state when the frame is sent. Expanding takes effect at once, while a
 * collapse passes through a collapsing state that ends when the host has answered. Until a
 * geometry is stored, the state still changes but no frame reaches the host.
 */
#include "ui/shell/shell_lifecycle.h"

#include "toolkit/motion/curves.h"
#include "ui/shell/orbel_window_channel.h"

namespace ui {
namespace {

const tk::Cubic& expandCurve() {
  static const tk::Cubic curve(0.16, 1.0, 0.3, 1.0);
  return curve;
}

const tk::Cubic& collapseCurve() {
  static const tk::Cubic curve(0.32, 0.0, 0.2, 1.0);
  return curve;
}

}  // namespace

ShellLifecycle::ShellLifecycle(ActivityStack& stack, ShellLifecycleDelegate& delegate, tk::Scheduler& scheduler)
    : stack_(stack), delegate_(delegate), scheduler_(scheduler) {}

ShellLifecycle::~ShellLifecycle() { dispose(); }

// Collapsing already counts as pill-sized, so the frame sent during a collapse is the small one.
QSizeF ShellLifecycle::targetContentSize() const {
  switch (state_) {
    case LifecycleState::expanded:
    case LifecycleState::interactive:
      return kExpandedCardSize;
    case LifecycleState::collapsed:
    case LifecycleState::hover:
    case LifecycleState::collapsing:
      break;
  }
  return kCollapsedPillSize;
}

std::optional<std::string> ShellLifecycle::topId() const {
  auto top = stack_.top();
  if (!top) return std::nullopt;
  return top->id;
}

void ShellLifecycle::setState(LifecycleState state) {
  state_ = state;
  delegate_.lifecycleChanged();
}

// --- frames -----------------------------------------------------------------

tk::Future<void> ShellLifecycle::applyFrame(bool animate, bool collapsing) {
  // 1. A collapse waits 30 ms so the content starts to fade before the panel shrinks.
  if (!(animate && collapsing)) return sendFrame(animate, collapsing);
  tk::Promise<void> done;
  // The promise is also completed when the lifecycle is gone by then, so whoever waits on the
  // future is not left hanging.
  scheduler_.scheduleOnce(kCollapseDelay, [this, weak = alive_.handle(), done] {
    if (weak.expired()) {
      done.succeed();
      return;
    }
    sendFrame(true, true).then([done](const tk::Result<void>&) { done.succeed(); });
  });
  return done.future();
}

tk::Future<void> ShellLifecycle::sendFrame(bool animate, bool collapsing) {
  // 2.
  if (!mounted() || !geometry_) return tk::Future<void>::ready();
  // 3.
  QRectF frame = collapsedFrame(*geometry_);
  // The size comes from the state at send time: if expand() runs within the 30 ms wait, the
  // delayed collapse call sends the expanded frame instead of shrinking the panel.
  const QSizeF size = targetContentSize();
  if (size != kCollapsedPillSize) frame = expandedFrame(frame, size);
  // 4.
  tk::Duration duration{0};
  if (animate) duration = collapsing ? kCollapseDuration : kExpandDuration;
  const tk::Cubic& curve = collapsing ? collapseCurve() : expandCurve();
  // 5. A refused frame leaves the panel where it was; the caller goes on either way.
  tk::Promise<void> done;
  OrbelWindowChannel::animateToFrame(frame.left(), frame.top(), frame.width(), frame.height(), duration, curve)
      .then([done](const tk::Result<void>&) { done.succeed(); });
  return done.future();
}

// --- expand and collapse ----------------------------------------------------

void ShellLifecycle::expand() {
  // 1.
  if (auto top = stack_.top(); top && !top->expandable) return;
  // 2.
  ++collapseGeneration_;
  setState(LifecycleState::expanded);
  // 3. Key-capable while expanded; nobody waits for the host's answer.
  (void)OrbelWindowChannel::setInteractive(true);
  delegate_.expansionStarted();
  // 4.
  (void)applyFrame(true);
  startAutoCollapseTimer();
  // 5.
  delegate_.extendStandaloneWindows();
  restartAlertClock(true);
}

void ShellLifecycle::collapse(bool automatic) {
  // Restarting the alert clock re-registers the top activity, whose stack
  // change may ask for this same collapse again; one collapse at a time.
  if (collapseRunning_) return;
  collapseRunning_ = true;
  // 1.
  autoCollapseTimer_.cancel();
  (void)OrbelWindowChannel::setInteractive(false);
  delegate_.collapseStarted();
  // 2.
  delegate_.collapseInteractionEnded();
  delegate_.extendStandaloneWindows();
  // 3.
  if (!automatic) restartAlertClock(true);
  // 4. The state leaves collapsing when the host has answered, also when it
  //    refused the frame: taps and hovers act only once it is collapsed.
  const std::uint64_t generation = ++collapseGeneration_;
  setState(LifecycleState::collapsing);
  // The flag covers only the steps that can call back in here. From now on isExpanded() is false,
  // so stackChanged() asks for no second collapse.
  collapseRunning_ = false;
  applyFrame(true, true).then([this, weak = alive_.handle(), generation](const tk::Result<void>&) {
    if (weak.expired() || !mounted()) return;
    // The state alone is not enough. Collapse (generation 1), expand (2), collapse (3) is
    // collapsing again when the first answer arrives; 1 differs from 3, so only the third answer
    // ends it.
    if (generation != collapseGeneration_ || state_ != LifecycleState::collapsing) return;
    setState(LifecycleState::collapsed);
  });
}

void ShellLifecycle::startAutoCollapseTimer() {
  const tk::Duration delay = topId() == kScreenshotActivityId ? kScreenshotAutoCollapse : kAutoCollapse;
  autoCollapseTimer_ = tk::Timer::singleShot(
      delay,
      [this] {
        // Cleared first, because the pointer branch below stores a new timer in the same member.
        autoCollapseTimer_ = tk::Timer();
        if (state_ != LifecycleState::expanded) return;
        // A pointer resting on the card buys another full delay each time, 5 s or 2 s for the
        // screenshot, rather than a collapse on exit.
        if (pointerInside_) {
          startAutoCollapseTimer();
        } else {
          collapse(true);
        }
      },
      scheduler_);
}

void ShellLifecycle::restartAlertClock(bool acknowledge) {
  auto top = stack_.top();
  if (!top || !top->lifetime) return;
  // The pointer-hold tick comes through here every second, so without this exception a resting
  // pointer would keep renewing the screenshot's countdown.
  if (top->id == kScreenshotActivityId) return;
  stack_.registerActivity(*top);
  // Hovering and its ticks pass false, so they renew the lifetime without nudging the content;
  // expanding and a collapse not made by the timer pass true.
  if (acknowledge) {
    ++alertAcknowledgements_;
    delegate_.lifecycleChanged();
  }
}

void ShellLifecycle::setGeometry(const NotchGeometry& geometry) {
  geometry_ = geometry;
  delegate_.lifecycleChanged();
}

// Does nothing while collapsing, which is neither compact nor expanded.
void ShellLifecycle::simulateView(bool expanded) {
  if (expanded && isCompact()) {
    expand();
  } else if (!expanded && isExpanded()) {
    collapse();
  }
}

// --- pointer ----------------------------------------------------------------

void ShellLifecycle::holdForPointer() {
  delegate_.extendStandaloneWindows();
  restartAlertClock();
  pointerHoldTimer_ = tk::Timer::periodic(
      kPointerHoldTick,
      [this] {
        if (!mounted() || !pointerInside_) return;
        delegate_.extendStandaloneWindows();
        restartAlertClock();
      },
      scheduler_);
}

void ShellLifecycle::handleHoverEnter() {
  // 1.
  pointerInside_ = true;
  holdForPointer();
  const auto top = topId();
  // 2.
  if (top == kShelfActivityId) {
    // The guard running out does not open the shelf by itself. Leaving clears the guard, so the
    // next entry starts the hover intent.
    if (!shelfHoverGuard_) expandAfterHoverIntent(kShelfActivityId);
  } else if (top == kScreenshotActivityId) {
    // 3.
    expandAfterHoverIntent(kScreenshotActivityId);
  } else if (state_ == LifecycleState::collapsed) {
    // 4.
    setState(LifecycleState::hover);
  }
}

void ShellLifecycle::expandAfterHoverIntent(const std::string& id) {
  if (!isCompact()) return;
  hoverIntentTimer_ = tk::Timer::singleShot(
      kHoverIntent,
      [this, id] {
        hoverIntentTimer_ = tk::Timer();
        // The pointer, the top activity, the guard and the state may all have changed during the
        // 110 ms, so each is checked again before expanding.
        if (!mounted() || !pointerInside_) return;
        if (topId() != id) return;
        if (id == kShelfActivityId && shelfHoverGuard_) return;
        if (isCompact()) expand();
      },
      scheduler_);
}

void ShellLifecycle::handleHoverExit() {
  // 1.
  hoverIntentTimer_.cancel();
  shelfHoverGuard_ = false;
  shelfGuardTimer_.cancel();
  pointerInside_ = false;
  pointerHoldTimer_.cancel();
  // 2.
  delegate_.extendStandaloneWindows();
  restartAlertClock();
  // 3.
  if (state_ == LifecycleState::hover) {
    setState(LifecycleState::collapsed);
  } else if (state_ == LifecycleState::expanded) {
    // The delay starts afresh on leaving, so the card stays open for the full time after the
    // pointer has gone.
    startAutoCollapseTimer();
  }
}

void ShellLifecycle::handleTap() {
  auto top = stack_.top();
  // The shelf expands by hover only.
  if (top && top->id == kShelfActivityId) return;
  // An empty stack may expand too. A tap during a collapse is ignored, because that state is not
  // compact.
  if ((!top || top->expandable) && isCompact()) expand();
}

void ShellLifecycle::handleOutsideClick() {
  if (state_ == LifecycleState::expanded) collapse();
}

void ShellLifecycle::handleScreenChange(const NotchGeometry& geometry) {
  setGeometry(geometry);
  (void)applyFrame(false);
}

void ShellLifecycle::stackChanged() {
  auto top = stack_.top();
  // 1. The shelf arriving under the pointer opens at once.
  if (top && top->id == kShelfActivityId && pointerInside_ && !shelfHoverGuard_ && isCompact()) expand();
  // 2. An activity that cannot expand closes the card.
  top = stack_.top();
  // The top is read again because expand() above re-registers an activity that has a lifetime,
  // which can change the stack.
  if (top && !top->expandable && isExpanded()) collapse();
}

void ShellLifecycle::guardShelfHover() {
  shelfHoverGuard_ = true;
  shelfGuardTimer_ = tk::Timer::singleShot(
      kShelfHoverGuard,
      [this] {
        shelfGuardTimer_ = tk::Timer();
        shelfHoverGuard_ = false;
      },
      scheduler_);
}

// Safe to repeat: the destructor calls it too. A collapse frame still in its 30 ms wait is not
// cancelled, but sendFrame() then completes without calling the host.
void ShellLifecycle::dispose() {
  if (disposed_) return;
  disposed_ = true;
  autoCollapseTimer_.cancel();
  hoverIntentTimer_.cancel();
  shelfGuardTimer_.cancel();
  pointerHoldTimer_.cancel();
}

}  // namespace ui

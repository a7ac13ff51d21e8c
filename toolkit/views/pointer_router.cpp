/*
 * Hit-tests pointer events and passes them to the input targets found, in coordinates local to
 * each. Two sets of targets are kept: the hovered mouse regions, refreshed as the pointer moves,
 * and the press path, fixed at the down event and used until the press ends. A press starts with
 * an optional tap, drag and pan candidate; movement can drop the tap or hand the press to the drag
 * or pan, and finish() reports the outcome and clears the candidates. Callbacks run synchronously,
 * so the order of state changes around them matters.
 */
#include "toolkit/views/pointer_router.h"

#include <algorithm>
#include <cmath>

#include "toolkit/scheduling/scheduler.h"

namespace tk {

namespace {
// Only differences between these readings are used, to time the drag samples.
double secondsNow() {
  return std::chrono::duration<double>(Scheduler::instance().monotonicNow().time_since_epoch()).count();
}
}  // namespace

// The result keeps the order of the hit path, deepest box first, which is why the first match in
// the loops over it is the innermost. Boxes without an input target are left out, so a depth
// counts targets, not boxes.
std::vector<PointerRouter::Target> PointerRouter::targetsAt(QPointF position) const {
  std::vector<Target> targets;
  if (!hitTest_) return targets;
  const HitTestResult result = hitTest_(position);
  for (const HitEntry& entry : result.path())
    if (auto target = entry.box->inputTarget()) targets.push_back({target, entry.toLocal});
  return targets;
}

void PointerRouter::handle(const PointerEvent& event) {
  switch (event.kind) {
    case PointerEvent::Kind::hover:
      position_ = event.position;
      updateMouseRegions();
      // The loop runs over a copy because a hover callback may lead to another region update,
      // which replaces hovered_.
      for (const Target& t : std::vector<Target>(hovered_))
        if (auto target = t.lock(); target && target->onHover) target->onHover(t.details(event.position));
      break;
    case PointerEvent::Kind::down:
      position_ = event.position;
      updateMouseRegions();
      down(event);
      break;
    case PointerEvent::Kind::move:
      position_ = event.position;
      updateMouseRegions();
      move(event);
      break;
    case PointerEvent::Kind::up:
      position_ = event.position;
      // The press ends on the targets it began with before the regions are worked out again, so
      // enter and exit callbacks caused by the release come after its tap or drag end.
      finish(event, false);
      updateMouseRegions();
      break;
    case PointerEvent::Kind::cancel:
      // The last position and the hovered regions stay as they are: a cancel ends the press, not
      // the hover.
      finish(event, true);
      break;
    case PointerEvent::Kind::exit:
      // Cleared first, so that a region update made from one of the callbacks below finds no
      // pointer and cannot enter a region again.
      position_.reset();
      if (pressed_) finish(event, true);
      setMouseRegions({}, event.position);
      break;
    case PointerEvent::Kind::scroll:
      position_ = event.position;
      updateMouseRegions();
      scroll(event);
      break;
  }
}

void PointerRouter::updateMouseRegions() {
  if (!position_) {
    setMouseRegions({}, {});
    return;
  }
  std::vector<Target> regions;
  for (Target& t : targetsAt(*position_))
    if (auto target = t.lock(); target && target->isMouseRegion) regions.push_back(t);
  setMouseRegions(regions, *position_);
}

// Compares the old and new regions by target identity, so a region that stays under the pointer
// gets neither exit nor enter, though its stored transform is renewed.
void PointerRouter::setMouseRegions(const std::vector<Target>& regions, QPointF position) {
  auto contains = [](const std::vector<Target>& list, const std::shared_ptr<InputTarget>& target) {
    return std::any_of(list.begin(), list.end(), [&](const Target& t) { return t.lock() == target; });
  };
  // The new list is in place before any callback runs, so cursor() or a nested update called from
  // one already sees the new state.
  const std::vector<Target> previous = std::exchange(hovered_, regions);
  // Exits deepest first, then enters outermost first, as a pointer crossing
  // nested regions would meet them.
  for (const Target& t : previous)
    if (auto target = t.lock(); target && !contains(regions, target) && target->onExit)
      target->onExit(t.details(position));
  for (auto it = regions.rbegin(); it != regions.rend(); ++it)
    if (auto target = it->lock(); target && !contains(previous, target) && target->onEnter)
      target->onEnter(it->details(position));
}

std::optional<Qt::CursorShape> PointerRouter::cursor() const {
  for (const Target& t : hovered_)
    if (auto target = t.lock(); target && target->cursor) return target->cursor;
  return std::nullopt;
}

// Looks up its targets afresh instead of using the press path, and stops at the first one with a
// scroll handler, so an outer scroller gets nothing while an inner one takes the event.
void PointerRouter::scroll(const PointerEvent& event) {
  for (const Target& t : targetsAt(event.position)) {
    auto target = t.lock();
    if (!target || !target->onScroll) continue;
    // Mapping the origin as well and subtracting it removes the translation. If the local map
    // halves lengths and shifts x by -10, a delta of (0, 30) maps to (-10, 15), the origin to
    // (-10, 0), and the handler gets (0, 15).
    const PointerDetails d = t.details(event.position);
    // Deltas are lengths: only the transform's scale and rotation apply.
    const QPointF delta = t.toLocal.map(event.scrollDelta) - t.toLocal.map(QPointF(0, 0));
    target->onScroll({d.position, d.localPosition, delta});
    return;
  }
}

void PointerRouter::down(const PointerEvent& event) {
  // A second down without an up first cancels the press in progress, so its handlers are told
  // before its state is overwritten.
  if (pressed_) finish(event, true);
  pressed_ = true;
  downPosition_ = event.position;
  pressPath_ = targetsAt(event.position);
  tap_.reset();
  drag_.reset();
  pan_.reset();
  tracking_ = Tracking::none;
  dragSamples_ = {{secondsNow(), event.position}};
  // The gesture arena, reduced to what the views use: the innermost tap
  // handler takes the press; the innermost drag or pan handler may take it over.
  for (std::size_t depth = 0; depth < pressPath_.size(); ++depth) {
    const Target& t = pressPath_[depth];
    auto target = t.lock();
    if (!target) continue;
    // The tap, drag and pan candidates are chosen independently and may sit on different targets,
    // or all on one.
    if (!tap_ && target->hasTap()) tap_ = t;
    if (!drag_ && target->hasHorizontalDrag()) {
      drag_ = t;
      dragDepth_ = depth;
    }
    if (!pan_ && target->hasPan()) {
      pan_ = t;
      panDepth_ = depth;
    }
  }
  for (const Target& t : pressPath_)
    if (auto target = t.lock(); target && target->onPointerDown) target->onPointerDown(t.details(event.position, event.buttons));
  if (tap_)
    if (auto target = tap_->lock(); target && target->onTapDown) target->onTapDown(tap_->details(event.position));
}

// Emptying tap_ before the callback means the cancel is reported at most once, and a later
// finish() finds no tap to fire.
void PointerRouter::cancelTap() {
  if (!tap_) return;
  const Target tap = *std::exchange(tap_, std::nullopt);
  if (auto target = tap.lock(); target && target->onTapCancel) target->onTapCancel();
}

// Called on each move until something wins; after that tracking_ keeps the choice until the press
// ends. With both handlers on one target, a travel of (5, 0) passes both slops and the drag wins,
// while (3, 4) has length 5 but only 3 sideways, so the pan wins.
void PointerRouter::startDragOrPan(QPointF travel) {
  const bool dragPasses = drag_ && std::abs(travel.x()) > kDragSlop;
  const bool panPasses = pan_ && std::hypot(travel.x(), travel.y()) > kPanSlop;
  if (!dragPasses && !panPasses) return;
  // The deeper handler wins; on one detector the horizontal drag, the narrower claim.
  const bool drag = dragPasses && (!panPasses || dragDepth_ <= panDepth_);
  tracking_ = drag ? Tracking::drag : Tracking::pan;
  // The first update is measured from the press point, so the slop is not lost. Pressed at x 100
  // and first moved to 106, a drag starts and at once gets an update of 6.
  lastDragPosition_ = downPosition_;
  // Once a drag or pan has the press, no tap of it may fire.
  cancelTap();
  const Target& winner = drag ? *drag_ : *pan_;
  if (auto target = winner.lock()) {
    const auto& onStart = drag ? target->onHorizontalDragStart : target->onPanStart;
    if (onStart) onStart(winner.details(downPosition_));
  }
}

void PointerRouter::move(const PointerEvent& event) {
  if (!pressed_) return;
  // Raw moves go to the targets of the press even when the pointer has left them, whoever has won
  // the gesture.
  for (const Target& t : pressPath_)
    if (auto target = t.lock(); target && target->onPointerMove) target->onPointerMove(t.details(event.position, event.buttons));

  const QPointF travel = event.position - downPosition_;
  if (tracking_ == Tracking::none) startDragOrPan(travel);
  // Matters when no drag or pan has taken the press, such as a mostly vertical travel of 20 over a
  // target with only a horizontal drag.
  if (tap_ && std::hypot(travel.x(), travel.y()) > kTapSlop) cancelTap();
  // Samples are kept before a drag starts too, so a quick flick already has a velocity when it
  // ends.
  dragSamples_.emplace_back(secondsNow(), event.position);
  if (tracking_ == Tracking::none) return;

  // Updates are measured from the press, so together they add up to the
  // whole travel, the part within the slop included.
  const QPointF delta = event.position - std::exchange(lastDragPosition_, event.position);
  const bool drag = tracking_ == Tracking::drag;
  const Target& winner = drag ? *drag_ : *pan_;
  if (auto target = winner.lock()) {
    const auto& onUpdate = drag ? target->onHorizontalDragUpdate : target->onPanUpdate;
    const PointerDetails d = winner.details(event.position);
    // A horizontal drag reports only the sideways part, as a number and as a vector; a pan leaves
    // the number at 0 and gives the full vector.
    if (onUpdate) onUpdate({d.position, d.localPosition, drag ? delta.x() : 0.0, drag ? QPointF(delta.x(), 0) : delta});
  }
}

QPointF PointerRouter::dragVelocity() const {
  // The mean velocity over the last 100 ms of samples.
  if (dragSamples_.size() < 2) return {};
  const auto& last = dragSamples_.back();
  // The search cannot fail, since the last sample is within 0.1 s of itself. With x 0 at 0 s, 30
  // at 0.15 s and 40 at 0.20 s, the first is too old, and the result is 10 / 0.05 = 200 per
  // second.
  auto first = std::find_if(dragSamples_.begin(), dragSamples_.end(),
                            [&](const auto& s) { return last.first - s.first <= 0.1; });
  const double dt = last.first - first->first;
  return dt > 0 ? (last.second - first->second) / dt : QPointF();
}

void PointerRouter::finish(const PointerEvent& event, bool cancelled) {
  if (!pressed_) return;
  // The press is marked as over and its path moved out before any callback, so a nested finish()
  // returns at once and the loop's list cannot change under it.
  pressed_ = false;
  const auto path = std::move(pressPath_);
  pressPath_.clear();
  for (const Target& t : path) {
    auto target = t.lock();
    if (!target) continue;
    const auto& handler = cancelled ? target->onPointerCancel : target->onPointerUp;
    if (handler) handler(t.details(event.position, event.buttons));
  }
  // A drag or pan and a tap exclude each other here: the tap is considered only if nothing was
  // tracking, and it is still set only if no movement cancelled it.
  const Tracking tracking = std::exchange(tracking_, Tracking::none);
  if (tracking != Tracking::none) {
    const bool drag = tracking == Tracking::drag;
    if (auto target = (drag ? drag_ : pan_)->lock()) {
      // A cancelled drag is not a release: it must not read as a commit.
      if (cancelled) {
        const auto& onCancel = drag ? target->onHorizontalDragCancel : target->onPanCancel;
        if (onCancel) onCancel();
      } else {
        const QPointF velocity = dragVelocity();
        const auto& onEnd = drag ? target->onHorizontalDragEnd : target->onPanEnd;
        if (onEnd) onEnd({drag ? velocity.x() : 0.0, drag ? QPointF(velocity.x(), 0) : velocity});
      }
    }
  } else if (tap_) {
    if (auto target = tap_->lock()) {
      if (cancelled) {
        if (target->onTapCancel) target->onTapCancel();
      } else {
        if (target->onTapUp) target->onTapUp(tap_->details(event.position));
        if (auto again = tap_->lock(); again && again->onTap) again->onTap();
      }
    }
  }
  tap_.reset();
  drag_.reset();
  pan_.reset();
}

}  // namespace tk

#include "toolkit/views/pointer_router.h"

#include <algorithm>
#include <cmath>

#include "toolkit/scheduling/scheduler.h"

namespace tk {

namespace {
double secondsNow() {
  return std::chrono::duration<double>(Scheduler::instance().monotonicNow().time_since_epoch()).count();
}
}  // namespace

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
      finish(event, false);
      updateMouseRegions();
      break;
    case PointerEvent::Kind::cancel:
      finish(event, true);
      break;
    case PointerEvent::Kind::exit:
      position_.reset();
      if (pressed_) finish(event, true);
      setMouseRegions({}, event.position);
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

void PointerRouter::setMouseRegions(const std::vector<Target>& regions, QPointF position) {
  auto contains = [](const std::vector<Target>& list, const std::shared_ptr<InputTarget>& target) {
    return std::any_of(list.begin(), list.end(), [&](const Target& t) { return t.lock() == target; });
  };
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

void PointerRouter::down(const PointerEvent& event) {
  if (pressed_) finish(event, true);
  pressed_ = true;
  downPosition_ = event.position;
  pressPath_ = targetsAt(event.position);
  tap_.reset();
  drag_.reset();
  dragging_ = false;
  dragSamples_ = {{secondsNow(), event.position.x()}};
  // The gesture arena, reduced to what the views use: the innermost tap
  // handler takes the press; the innermost drag handler may take it over.
  for (const Target& t : pressPath_) {
    auto target = t.lock();
    if (!target) continue;
    if (!tap_ && target->hasTap()) tap_ = t;
    if (!drag_ && target->hasHorizontalDrag()) drag_ = t;
  }
  for (const Target& t : pressPath_)
    if (auto target = t.lock(); target && target->onPointerDown) target->onPointerDown(t.details(event.position, event.buttons));
  if (tap_)
    if (auto target = tap_->lock(); target && target->onTapDown) target->onTapDown(tap_->details(event.position));
}

void PointerRouter::move(const PointerEvent& event) {
  if (!pressed_) return;
  for (const Target& t : pressPath_)
    if (auto target = t.lock(); target && target->onPointerMove) target->onPointerMove(t.details(event.position, event.buttons));

  const QPointF travel = event.position - downPosition_;
  if (drag_ && !dragging_ && std::abs(travel.x()) > kDragSlop) {
    dragging_ = true;
    if (tap_) {
      if (auto target = tap_->lock(); target && target->onTapCancel) target->onTapCancel();
      tap_.reset();
    }
    if (auto target = drag_->lock(); target && target->onHorizontalDragStart)
      target->onHorizontalDragStart(drag_->details(downPosition_));
  }
  if (tap_ && std::hypot(travel.x(), travel.y()) > kTapSlop) {
    if (auto target = tap_->lock(); target && target->onTapCancel) target->onTapCancel();
    tap_.reset();
  }
  if (dragging_) {
    const double previousX = dragSamples_.empty() ? downPosition_.x() : dragSamples_.back().second;
    dragSamples_.emplace_back(secondsNow(), event.position.x());
    if (auto target = drag_->lock(); target && target->onHorizontalDragUpdate) {
      const PointerDetails d = drag_->details(event.position);
      target->onHorizontalDragUpdate({d.position, d.localPosition, event.position.x() - previousX});
    }
  } else {
    dragSamples_.emplace_back(secondsNow(), event.position.x());
  }
}

double PointerRouter::dragVelocity() const {
  // The mean velocity over the last 100 ms of samples.
  if (dragSamples_.size() < 2) return 0;
  const auto& last = dragSamples_.back();
  auto first = std::find_if(dragSamples_.begin(), dragSamples_.end(),
                            [&](const auto& s) { return last.first - s.first <= 0.1; });
  const double dt = last.first - first->first;
  return dt > 0 ? (last.second - first->second) / dt : 0;
}

void PointerRouter::finish(const PointerEvent& event, bool cancelled) {
  if (!pressed_) return;
  pressed_ = false;
  const auto path = std::move(pressPath_);
  pressPath_.clear();
  for (const Target& t : path) {
    auto target = t.lock();
    if (!target) continue;
    const auto& handler = cancelled ? target->onPointerCancel : target->onPointerUp;
    if (handler) handler(t.details(event.position, event.buttons));
  }
  if (dragging_) {
    dragging_ = false;
    if (auto target = drag_->lock(); target && target->onHorizontalDragEnd)
      target->onHorizontalDragEnd({cancelled ? 0.0 : dragVelocity()});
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
}

}  // namespace tk

#pragma once

#include <QColor>
#include <QRectF>
#include <memory>
#include <optional>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/curves.h"
#include "toolkit/views/geometry.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/motion/tween.h"
#include "toolkit/views/view.h"

namespace tk {

// Views that animate on their own towards the value they are built with:
// when a rebuild brings a different target, they run from wherever they
// stand to it over their duration on their curve. The first build shows the
// target at once.
//
// Each has a start `delay` (set it on the view before it is shared): a new
// target waits that long before the run towards it starts, and a motion
// already under way goes on meanwhile. A newer target during the wait
// restarts the wait. A spring serves as the curve over its settling time
// (Spring::curve(), Spring::settlingDuration()).

// Paints its child at an opacity that follows `opacity`.
class AnimatedOpacity final : public StatefulView {
 public:
  AnimatedOpacity(double opacity, Duration duration, ViewPtr child, CurvePtr curve = Curves::linear, Key key = {})
      : StatefulView(std::move(key)),
        opacity(opacity),
        duration(duration),
        child(std::move(child)),
        curve(std::move(curve)) {}
  std::unique_ptr<StateBase> createState() const override;

  double opacity;
  Duration duration;
  ViewPtr child;
  CurvePtr curve;
  Duration delay{0};
};

// Scales its child about `alignment` to a scale that follows `scale`. A change
// to a larger scale takes `duration`; to a smaller one `shrinkDuration` (the
// same as `duration` when unset): a press can sink fast and come back slowly.
class AnimatedScale final : public StatefulView {
 public:
  AnimatedScale(double scale, Duration duration, ViewPtr child, CurvePtr curve = Curves::linear,
                std::optional<Duration> shrinkDuration = std::nullopt, Alignment alignment = Alignment::center(),
                Key key = {})
      : StatefulView(std::move(key)),
        scale(scale),
        duration(duration),
        child(std::move(child)),
        curve(std::move(curve)),
        shrinkDuration(shrinkDuration),
        alignment(alignment) {}
  std::unique_ptr<StateBase> createState() const override;

  double scale;
  Duration duration;
  ViewPtr child;
  CurvePtr curve;
  std::optional<Duration> shrinkDuration;
  Alignment alignment;
  Duration delay{0};
};

// A box filled with a colour that follows `color`, with rounded corners,
// holding `child` (or filling what its parent gives when there is none).
class AnimatedColorBox final : public StatefulView {
 public:
  AnimatedColorBox(QColor color, Duration duration, ViewPtr child = nullptr, CurvePtr curve = Curves::linear,
                   BorderRadius borderRadius = {}, Key key = {})
      : StatefulView(std::move(key)),
        color(color),
        duration(duration),
        child(std::move(child)),
        curve(std::move(curve)),
        borderRadius(borderRadius) {}
  std::unique_ptr<StateBase> createState() const override;

  QColor color;
  Duration duration;
  ViewPtr child;
  CurvePtr curve;
  BorderRadius borderRadius;
  Duration delay{0};
};

// A child of a Stack whose rectangle (left, top, width, height within the
// stack) follows `rect`: it glides to a new place and size.
class AnimatedPositioned final : public StatefulView {
 public:
  AnimatedPositioned(QRectF rect, Duration duration, ViewPtr child, CurvePtr curve = Curves::linear, Key key = {})
      : StatefulView(std::move(key)),
        rect(rect),
        duration(duration),
        child(std::move(child)),
        curve(std::move(curve)) {}
  std::unique_ptr<StateBase> createState() const override;

  QRectF rect;
  Duration duration;
  ViewPtr child;
  CurvePtr curve;
  Duration delay{0};
};

// The shared machinery: a controller that runs a tween from the value shown
// to the new target whenever the view's target changes, after the view's
// delay. V names the view (with `duration`, `curve` and `delay`), T the
// animated value.
template <typename V, typename T>
class ImplicitAnimationState : public State<V> {
 public:
  void initState() override {
    goal_ = targetOf(this->view());
    tween_ = Tween<T>{goal_, goal_};
    runCurve_ = this->view().curve;
    controller_ = AnimationController::create(this->view().duration);
    controller_->setValue(1.0);
    controller_->addListener([this] { this->setState(); });
  }

  void didUpdateView(const V& oldView) override {
    const T target = targetOf(this->view());
    if (target == goal_) return;
    goal_ = target;
    if (this->view().delay > Duration(0)) {
      delay_ = Timer::singleShot(this->view().delay, [this] { runToGoal(); });
    } else {
      delay_.cancel();
      runToGoal();
    }
  }

  void dispose() override {
    delay_.cancel();
    controller_->dispose();
  }

 protected:
  virtual T targetOf(const V& view) const = 0;
  virtual Duration durationFor(const V& view, const T& from, const T& to) const { return view.duration; }

  // The value to show now. The run keeps the curve it started with: a
  // rebuild that brings another curve (an exit after an entrance, a release
  // after a press) must not reshape a motion already on screen.
  T current() const {
    const double t = controller_->value();
    return tween_.transform(runCurve_ ? runCurve_->transform(t) : t);
  }

 private:
  void runToGoal() {
    const T from = current();
    if (from == goal_ && !controller_->isRunning()) return;
    tween_ = Tween<T>{from, goal_};
    runCurve_ = this->view().curve;
    controller_->setDuration(durationFor(this->view(), from, goal_));
    controller_->forward(0.0);
  }

  T goal_{};
  Tween<T> tween_;
  CurvePtr runCurve_;
  AnimationControllerPtr controller_;
  Timer delay_;
};

}  // namespace tk

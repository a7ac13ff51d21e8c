#pragma once

#include <QColor>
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
};

// The shared machinery: a controller that runs a tween from the value shown
// to the new target whenever the view's target changes. V names the view,
// T the animated value.
template <typename V, typename T>
class ImplicitAnimationState : public State<V> {
 public:
  void initState() override {
    const T target = targetOf(this->view());
    tween_ = Tween<T>{target, target};
    controller_ = AnimationController::create(this->view().duration);
    controller_->setValue(1.0);
    controller_->addListener([this] { this->setState(); });
  }

  void didUpdateView(const V& oldView) override {
    const T target = targetOf(this->view());
    if (target == tween_.end) return;
    const T from = current();
    tween_ = Tween<T>{from, target};
    controller_->setDuration(durationFor(this->view(), from, target));
    controller_->forward(0.0);
  }

  void dispose() override { controller_->dispose(); }

 protected:
  virtual T targetOf(const V& view) const = 0;
  virtual Duration durationFor(const V& view, const T& from, const T& to) const { return view.duration; }

  // The value to show now.
  T current() const {
    const CurvePtr& curve = this->view().curve;
    const double t = controller_->value();
    return tween_.transform(curve ? curve->transform(t) : t);
  }

 private:
  Tween<T> tween_;
  AnimationControllerPtr controller_;
};

}  // namespace tk

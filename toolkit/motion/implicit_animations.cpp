/*
 * Builds the picture for each implicitly animated view from the value its state is showing. The
 * shared base class asks targetOf for the goal, runs a tween towards it and marks the state dirty
 * on each controller change, so build runs again with a new current(). Everything else is read
 * from the view at build time and therefore changes at once, without a run.
 */
#include "toolkit/motion/implicit_animations.h"

#include "toolkit/views/layout_views.h"

namespace tk {

namespace {

class AnimatedOpacityState final : public ImplicitAnimationState<AnimatedOpacity, double> {
 public:
  ViewPtr build(BuildContext&) override { return make<Opacity>(current(), view().child); }

 protected:
  double targetOf(const AnimatedOpacity& v) const override { return v.opacity; }
};

class AnimatedScaleState final : public ImplicitAnimationState<AnimatedScale, double> {
 public:
  ViewPtr build(BuildContext&) override { return Transform::scale(current(), view().child, view().alignment); }

 protected:
  double targetOf(const AnimatedScale& v) const override { return v.scale; }
  Duration durationFor(const AnimatedScale& v, const double& from, const double& to) const override {
    // The start is the scale on show, not the previous target. If a shrink from 1 to 0.9 is turned
    // back at 0.95, the way to 1 counts as growth and takes the full duration.
    return to < from ? v.shrinkDuration.value_or(v.duration) : v.duration;
  }
};

class AnimatedColorBoxState final : public ImplicitAnimationState<AnimatedColorBox, QColor> {
 public:
  ViewPtr build(BuildContext&) override {
    return make<DecoratedBox>(BoxDecoration{.color = current(),
                                            .gradient = std::nullopt,
                                            .border = std::nullopt,
                                            .borderRadius = view().borderRadius,
                                            .shape = BoxShape::rectangle},
                              view().child);
  }

 protected:
  QColor targetOf(const AnimatedColorBox& v) const override { return v.color; }
};

class AnimatedPositionedState final : public ImplicitAnimationState<AnimatedPositioned, QRectF> {
 public:
  ViewPtr build(BuildContext&) override {
    // Read once, so that the four edges come from the same moment and the curve is evaluated a
    // single time per build.
    const QRectF r = current();
    return make<Positioned>(Positioned::Edges{.left = r.left(), .top = r.top(), .width = r.width(), .height = r.height()},
                            view().child);
  }

 protected:
  // The rectangle is one animated value, so position and size share a curve and arrive together.
  QRectF targetOf(const AnimatedPositioned& v) const override { return v.rect; }
};

}  // namespace

std::unique_ptr<StateBase> AnimatedPositioned::createState() const {
  return std::make_unique<AnimatedPositionedState>();
}
std::unique_ptr<StateBase> AnimatedOpacity::createState() const { return std::make_unique<AnimatedOpacityState>(); }
std::unique_ptr<StateBase> AnimatedScale::createState() const { return std::make_unique<AnimatedScaleState>(); }
std::unique_ptr<StateBase> AnimatedColorBox::createState() const {
  return std::make_unique<AnimatedColorBoxState>();
}

}  // namespace tk

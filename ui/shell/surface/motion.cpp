/*
 * Turns the state of one expansion animation into opacities, offsets and scales for the card's
 * content. The animation's value is read as linear elapsed time, so every schedule here is in
 * milliseconds of the whole run. OrbelExpansion supplies the animation from above; ExpansionStaged
 * looks it up and recomputes its stage as it ticks, while StagedPreset only forwards its stored
 * schedule to an ExpansionStaged.
 */
#include "ui/shell/surface/motion.h"

#include <algorithm>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/views/paint_views.h"

namespace ui {

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

const tk::CurvePtr& OrbelMotion::expandCurve() {
  static const tk::CurvePtr curve = tk::cubic(0.16, 1.0, 0.3, 1.0);
  return curve;
}

const tk::CurvePtr& OrbelMotion::collapseCurve() {
  static const tk::CurvePtr curve = tk::cubic(0.32, 0.0, 0.2, 1.0);
  return curve;
}

double OrbelMotion::expansionStage(const tk::Animation<double>& animation, int durationMs, int delayMs) {
  return expansionStage(animation.status(), animation.value(), durationMs, delayMs);
}

double OrbelMotion::expansionStage(tk::AnimationStatus status, double t, int durationMs, int delayMs) {
  // Outside a forward run the schedule is ignored, so one whose delay plus duration exceeds 340 ms
  // would jump to 1 on completion.
  if (status != tk::AnimationStatus::forward) return status == tk::AnimationStatus::dismissed ? 0.0 : 1.0;
  // A step at the delay, which also keeps a zero duration out of the division below.
  if (durationMs <= 0) return t * kExpandMs >= delayMs ? 1.0 : 0.0;
  // At t = 0.5, 170 ms have passed, so StagedText (100, 220) is 70 / 220, about 0.32, of the way
  // in before easing.
  return tk::Curves::easeOutCubic->transform(clamp01((t * kExpandMs - delayMs) / durationMs));
}

ExpansionFades OrbelMotion::expansionFades(tk::AnimationStatus status, double t) {
  using tk::AnimationStatus;
  if (status == AnimationStatus::completed || t >= 1.0) return ExpansionFades{0.0, 0.0, 1.0, 0.0};
  if (status == AnimationStatus::dismissed || t <= 0.0) return ExpansionFades{1.0, 0.0, 0.0, 0.0};
  if (status == AnimationStatus::reverse) {
    // Time runs from t = 1 downwards: t = 0.5 gives m = 140, when the expanded content is gone and
    // the collapsed content is 30 / 160 in before easing. Neither shows between 100 and 110 ms.
    const double m = (1.0 - t) * kCollapseMs;
    const double e = tk::Curves::easeIn->transform(clamp01(m / 100.0));
    const double c = tk::Curves::easeOutCubic->transform(clamp01((m - 110.0) / 160.0));
    return ExpansionFades{c, 3.0 * (1.0 - c), 1.0 - e, -4.0 * e};
  }
  // Here the two fades overlap, from 70 to 110 ms.
  const double m = t * kExpandMs;
  const double e = tk::Curves::easeOut->transform(clamp01(m / 110.0));
  const double c = tk::Curves::easeOutCubic->transform(clamp01((m - 70.0) / 250.0));
  return ExpansionFades{1.0 - e, -4.0 * e, c, -5.0 * (1.0 - c)};
}

tk::AnimationPtr<double> OrbelExpansion::maybeOf(tk::BuildContext& context) {
  const auto* expansion = context.dependOn<OrbelExpansion>();
  return expansion ? expansion->animation : nullptr;
}

bool OrbelExpansion::updateShouldNotify(const tk::InheritedView& oldView) const {
  return static_cast<const OrbelExpansion&>(oldView).animation != animation;
}

tk::ViewPtr ExpansionStaged::build(tk::BuildContext& context) const {
  auto animation = OrbelExpansion::maybeOf(context);
  if (!animation) return child;
  return tk::make<tk::AnimatedBuilder>(
      animation,
      [animation, delay = delayMs, duration = durationMs, fromScale = fromScale, fromDy = fromDy](
          tk::BuildContext&, const tk::ViewPtr& child) {
        const double s = OrbelMotion::expansionStage(*animation, duration, delay);
        tk::ViewPtr staged = child;
        if (fromScale != 1.0) staged = tk::Transform::scale(fromScale + (1.0 - fromScale) * s, staged);
        // Applied outside the scale, so the offset stays in unscaled points.
        if (fromDy != 0.0) staged = tk::Transform::translate(0.0, fromDy * (1.0 - s), staged);
        // Always wrapped, even when fully shown: a wrapper that came and went
        // would rebuild the child's subtree and lose its state.
        return tk::make<tk::Opacity>(s, staged);
      },
      child);
}

tk::ViewPtr StagedPreset::build(tk::BuildContext&) const {
  return tk::make<ExpansionStaged>(delayMs_, durationMs_, fromScale_, fromDy_, child);
}

}  // namespace ui

#pragma once

#include <memory>

#include "toolkit/motion/curves.h"
#include "toolkit/motion/spring.h"
#include "toolkit/scheduling/scheduler.h"

namespace ui {

// A timing curve sampled from a spring of mass 1 that starts at rest at 0 and
// heads for 1: transform(t) is the spring's position `t × duration` into its
// motion. An underdamped spring overshoots 1 before it settles; the curve
// still ends at exactly 1 even when the spring has not come to rest by then.
class SpringCurve final : public tk::Curve {
 public:
  explicit SpringCurve(tk::Duration duration, double damping = 36.0, double stiffness = 340.0);

  // 300 ms, stiffness 380, damping 30: overshoots slightly (ζ ≈ 0.77).
  static const std::shared_ptr<const SpringCurve>& arrive();
  // 280 ms, stiffness 340, damping 36: nearly critically damped (ζ ≈ 0.98).
  static const std::shared_ptr<const SpringCurve>& glide();

  tk::Duration duration() const { return duration_; }
  double damping() const { return damping_; }
  double stiffness() const { return stiffness_; }
  // The spring's position `seconds` after its release.
  double positionAt(double seconds) const;

 protected:
  double transformInternal(double t) const override;

 private:
  tk::Duration duration_;
  double damping_;
  double stiffness_;
  tk::Spring spring_;
};

}  // namespace ui

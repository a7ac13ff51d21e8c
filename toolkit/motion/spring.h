#pragma once

#include "toolkit/motion/curves.h"
#include "toolkit/scheduling/scheduler.h"

namespace tk {

// A damped spring of mass 1, described the way designers tune one: by its
// response (the period, in seconds, of the undamped oscillation) and its
// damping fraction (1 is critically damped and never overshoots, below 1
// overshoots and rings, above 1 creeps in). From those, stiffness is
// (2π / response)² and damping 2 × fraction × √stiffness.
//
// A spring drives an AnimationController (AnimationController::animateWith)
// or, released at rest, serves as a curve over its settling time (curve()
// with settlingDuration()), for views that take a duration and a curve.
// A plain value: cheap to copy, the same on every thread.
class Spring final {
 public:
  // A response that is not a positive finite number is taken as the
  // shortest one (1 ms): the spring as good as jumps. A damping fraction that
  // is negative or not finite is taken as 1.
  explicit Spring(double response, double dampingFraction = 1.0);

  double response() const { return response_; }
  double dampingFraction() const { return dampingFraction_; }
  double mass() const { return 1.0; }
  double stiffness() const { return stiffness_; }
  double damping() const { return damping_; }

  // Where a spring released at `from` with `velocity` (units per second)
  // towards `to` stands `seconds` after its release, and how fast it moves.
  double position(double from, double to, double velocity, double seconds) const;
  double velocity(double from, double to, double velocity, double seconds) const;

  // How long a spring released at rest takes until it stays within
  // kSettleTolerance of the distance from its target. An undamped spring
  // (fraction 0) never settles: it is cut at kMaxSettlingDuration.
  Duration settlingDuration() const;
  // The spring released at rest from 0 towards 1, over settlingDuration():
  // transform(t) is its position t × settlingDuration() after release. The
  // curve ends at exactly 1, a jump of at most kSettleTolerance.
  CurvePtr curve() const;

  static constexpr double kSettleTolerance = 1e-3;
  static constexpr Duration kMaxSettlingDuration = std::chrono::seconds(10);

  bool operator==(const Spring&) const = default;

 private:
  // Displacement from the target and its rate of change, for a release at
  // displacement y0 with velocity v0.
  struct Motion {
    double displacement;
    double velocity;
  };
  Motion motion(double y0, double v0, double seconds) const;

  double response_;
  double dampingFraction_;
  double stiffness_;
  double damping_;
};

}  // namespace tk

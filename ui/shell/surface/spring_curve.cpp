/*
 * Samples a damped spring as an animation curve. The constructor cleans the parameters before
 * springOf() converts them, and transformInternal() turns curve progress into seconds for
 * positionAt().
 */
#include "ui/shell/surface/spring_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {
// The same spring told by its response and damping fraction (mass 1).
tk::Spring springOf(double damping, double stiffness) {
  // Divides by omega below, so stiffness must be positive. Stiffness 380 with damping 30 gives
  // omega of about 19.5, a response of about 0.32 s and a damping fraction of about 0.77.
  const double omega = std::sqrt(stiffness);
  return tk::Spring(2.0 * std::numbers::pi / omega, damping / (2.0 * omega));
}
}  // namespace

SpringCurve::SpringCurve(tk::Duration duration, double damping, double stiffness)
    : duration_(std::max(duration, tk::Duration(0))),
      damping_(std::isfinite(damping) ? std::max(damping, 0.0) : 0.0),
      stiffness_(std::isfinite(stiffness) && stiffness > 0.0 ? stiffness : 1.0),
      spring_(springOf(damping_, stiffness_)) {}

const std::shared_ptr<const SpringCurve>& SpringCurve::arrive() {
  static const auto curve = std::make_shared<const SpringCurve>(tk::milliseconds(300), 30.0, 380.0);
  return curve;
}

const std::shared_ptr<const SpringCurve>& SpringCurve::glide() {
  static const auto curve = std::make_shared<const SpringCurve>(tk::milliseconds(280), 36.0, 340.0);
  return curve;
}

double SpringCurve::positionAt(double tau) const { return spring_.position(0.0, 1.0, 0.0, tau); }

double SpringCurve::transformInternal(double t) const {
  // The duration counts microseconds; halfway through a 300 ms curve the spring is sampled at 0.15
  // s.
  const double seconds = static_cast<double>(duration_.count()) / 1'000'000.0;
  return positionAt(t * seconds);
}

}  // namespace ui

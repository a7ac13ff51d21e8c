/*
 * Computes the path of a damped spring of unit mass that starts at rest at 0 and is pulled towards
 * 1, for use as an animation curve. Progress from 0 to 1 is turned into seconds of the curve's
 * duration, and the spring is evaluated at that moment.
 */
#include "ui/shell/spring_curve.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kMass = 1.0;
}  // namespace

// Bad input is replaced so that stiffness stays above zero, which the division for zeta relies on.
SpringCurve::SpringCurve(tk::Duration duration, double damping, double stiffness)
    : duration_(std::max(duration, tk::Duration(0))),
      damping_(std::isfinite(damping) ? std::max(damping, 0.0) : 0.0),
      stiffness_(std::isfinite(stiffness) && stiffness > 0.0 ? stiffness : 1.0) {}

const std::shared_ptr<const SpringCurve>& SpringCurve::arrive() {
  static const auto curve = std::make_shared<const SpringCurve>(tk::milliseconds(300), 30.0, 380.0);
  return curve;
}

const std::shared_ptr<const SpringCurve>& SpringCurve::glide() {
  static const auto curve = std::make_shared<const SpringCurve>(tk::milliseconds(280), 36.0, 340.0);
  return curve;
}

// For arrive, zeta is 30 / (2 * sqrt(380)), about 0.77, so it swings: at 0.3 s the position is
// about 1.017, slightly past 1.
double SpringCurve::positionAt(double tau) const {
  const double omega = std::sqrt(stiffness_ / kMass);
  const double zeta = damping_ / (2.0 * std::sqrt(stiffness_ * kMass));
  if (zeta < 1.0) {
    const double omegaD = omega * std::sqrt(1.0 - zeta * zeta);
    return 1.0 - std::exp(-zeta * omega * tau) *
                     (std::cos(omegaD * tau) + (zeta * omega / omegaD) * std::sin(omegaD * tau));
  }
  // Kept apart because both other formulas would divide by zero here.
  if (zeta == 1.0) {
    return 1.0 - std::exp(-omega * tau) * (1.0 + omega * tau);
  }
  // Overdamped: two real roots; the constants give position 0 and velocity 0 at rest.
  const double root = std::sqrt(zeta * zeta - 1.0);
  const double r1 = -omega * (zeta - root);
  const double r2 = -omega * (zeta + root);
  const double c1 = r2 / (r1 - r2);
  const double c2 = -r1 / (r1 - r2);
  return 1.0 + c1 * std::exp(r1 * tau) + c2 * std::exp(r2 * tau);
}

double SpringCurve::transformInternal(double t) const {
  const double seconds = static_cast<double>(duration_.count()) / 1'000'000.0;
  return positionAt(t * seconds);
}

}  // namespace ui

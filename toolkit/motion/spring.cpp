/*
 * Evaluates a damped spring in closed form, so any moment can be computed directly without
 * stepping through earlier ones. Positions are turned into displacements from the target, motion()
 * solves those around zero, and the target is added back. The settling time comes from the same
 * solution, and curve() stretches progress 0 to 1 over it.
 */
#include "toolkit/motion/spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tk {

namespace {

// The stiffness divides by the response, so a floor above zero keeps it finite.
constexpr double kShortestResponse = 0.001;

double toSeconds(Duration d) { return static_cast<double>(d.count()) / 1e6; }

class SpringCurve final : public Curve {
 public:
  SpringCurve(Spring spring, double seconds) : spring_(spring), seconds_(seconds) {}

 protected:
  // Curve::transform returns exactly 1 at the end, which closes the small displacement the spring
  // still has there.
  double transformInternal(double t) const override { return spring_.position(0.0, 1.0, 0.0, t * seconds_); }

 private:
  Spring spring_;
  double seconds_;
};

}  // namespace

// The later members are computed from the earlier ones, so they must be declared in this order. A
// response of 0.5 gives an angular frequency of about 12.57 and a stiffness of about 157.9.
Spring::Spring(double response, double dampingFraction)
    : response_(std::isfinite(response) && response > kShortestResponse ? response : kShortestResponse),
      dampingFraction_(std::isfinite(dampingFraction) && dampingFraction >= 0.0 ? dampingFraction : 1.0),
      stiffness_(std::pow(2.0 * std::numbers::pi / response_, 2.0)),
      damping_(2.0 * dampingFraction_ * std::sqrt(stiffness_)) {}

Spring::Motion Spring::motion(double y0, double v0, double t) const {
  const double omega = std::sqrt(stiffness_);  // mass 1
  const double zeta = dampingFraction_;
  if (zeta < 1.0) {
    const double omegaD = omega * std::sqrt(1.0 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    const double a = y0;
    // Chosen so that the velocity at t = 0 comes out as v0.
    const double b = (v0 + zeta * omega * y0) / omegaD;
    const double c = std::cos(omegaD * t);
    const double s = std::sin(omegaD * t);
    return {decay * (a * c + b * s), decay * ((b * omegaD - zeta * omega * a) * c - (a * omegaD + zeta * omega * b) * s)};
  }
  // Critical damping needs its own form, because omegaD and r2 - r1 would both be zero and the
  // other two branches divide by them.
  if (zeta == 1.0) {
    const double decay = std::exp(-omega * t);
    const double b = v0 + omega * y0;
    return {decay * (y0 + b * t), decay * (b - omega * (y0 + b * t))};
  }
  // Overdamped: two real rates; the weights give displacement y0 and velocity v0 at release.
  const double root = std::sqrt(zeta * zeta - 1.0);
  // Both rates are negative, and r1 is the slower. With zeta = 1.25 the root is 0.75, giving -0.5
  // and -2 times omega.
  const double r1 = -omega * (zeta - root);
  const double r2 = -omega * (zeta + root);
  const double c2 = (v0 - r1 * y0) / (r2 - r1);
  const double c1 = y0 - c2;
  const double e1 = std::exp(r1 * t);
  const double e2 = std::exp(r2 * t);
  return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

double Spring::position(double from, double to, double velocity, double seconds) const {
  return to + motion(from - to, velocity, std::max(0.0, seconds)).displacement;
}

double Spring::velocity(double from, double to, double velocity, double seconds) const {
  return motion(from - to, velocity, std::max(0.0, seconds)).velocity;
}

Duration Spring::settlingDuration() const {
  const double maxSeconds = toSeconds(kMaxSettlingDuration);
  const double omega = std::sqrt(stiffness_);
  const double zeta = dampingFraction_;
  // An undamped spring keeps this limit, as it never settles.
  double seconds = maxSeconds;
  if (zeta < 1.0) {
    // Released at rest from 1, the displacement stays under its envelope
    // e^(-ζωt) / √(1 − ζ²); the envelope meets the tolerance once.
    if (zeta > 0.0) {
      const double amplitude = 1.0 / std::sqrt(1.0 - zeta * zeta);
      seconds = std::log(amplitude / kSettleTolerance) / (zeta * omega);
    }
  } else {
    // Released at rest, a spring damped at least critically never passes its
    // target, so the displacement falls steadily: bisect for the tolerance.
    const auto settled = [this](double t) { return std::abs(motion(1.0, 0.0, t).displacement) <= kSettleTolerance; };
    // Doubling finds a time at which the spring has settled, or passes the limit. The bisection
    // then moves hi only to settled times, so the result is never too early.
    double hi = response_;
    while (!settled(hi) && hi < maxSeconds) hi *= 2.0;
    double lo = 0.0;
    for (int i = 0; i < 60 && hi - lo > 1e-7; ++i) {
      const double mid = 0.5 * (lo + hi);
      (settled(mid) ? hi : lo) = mid;
    }
    seconds = hi;
  }
  // The limit is tested before the conversion, which keeps huge values out of the integer;
  // rounding up avoids ending a microsecond early.
  return seconds >= maxSeconds ? kMaxSettlingDuration : Duration(static_cast<std::int64_t>(std::ceil(seconds * 1e6)));
}

// The curve holds its own copy of the spring and may outlive this one.
CurvePtr Spring::curve() const { return std::make_shared<const SpringCurve>(*this, toSeconds(settlingDuration())); }

}  // namespace tk

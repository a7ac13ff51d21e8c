/*
 * Maps animation progress to eased progress. Curve::transform answers both ends itself and hands
 * only the open range to transformInternal, so the subclasses need no end cases. Interval and
 * FlippedCurve go through transform on the curve they hold, which gives a nested curve the same
 * guard. Cubic first solves x for its parameter, then reads y there.
 */
#include "toolkit/motion/curves.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

class LinearCurve final : public Curve {
 protected:
  double transformInternal(double t) const override { return t; }
};

class DecelerateCurve final : public Curve {
 protected:
  double transformInternal(double t) const override {
    const double u = 1.0 - t;
    return 1.0 - u * u;
  }
};

// One coordinate of the Bézier curve through 0, a, b, 1 at parameter s.
double bezier(double a, double b, double s) {
  // The end points 0 and 1 fold the general four-term form: the first term drops out and the last
  // is just s cubed.
  const double u = 1.0 - s;
  return 3.0 * a * u * u * s + 3.0 * b * u * s * s + s * s * s;
}

// The derivative of bezier() with respect to s, which the Newton step divides by.
double bezierSlope(double a, double b, double s) {
  const double u = 1.0 - s;
  return 3.0 * a * u * u + 6.0 * (b - a) * u * s + 3.0 * (1.0 - b) * s * s;
}

}  // namespace

double Curve::transform(double t) const {
  if (!(t > 0.0)) return 0.0;  // also NaN
  if (t >= 1.0) return 1.0;
  return transformInternal(t);
}

Cubic::Cubic(double x1, double y1, double x2, double y2)
    : x1_(std::clamp(x1, 0.0, 1.0)), y1_(y1), x2_(std::clamp(x2, 0.0, 1.0)), y2_(y2) {}

double Cubic::transformInternal(double t) const {
  // x(s) is monotonic on 0..1 because x1 and x2 lie in 0..1, so the parameter
  // for t is unique. Newton's method converges in a few steps almost
  // everywhere; bisection takes over where the slope vanishes.
  constexpr double kTolerance = 1e-12;
  // For control points at 1/3 and 2/3, x(s) equals s and this first guess is already exact.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double error = bezier(x1_, x2_, s) - t;
    if (std::abs(error) < kTolerance) return bezier(y1_, y2_, s);
    const double slope = bezierSlope(x1_, x2_, s);
    // Dividing by a slope this small would throw the next guess far out of range.
    if (std::abs(slope) < 1e-9) break;
    s -= error / slope;
    if (s <= 0.0 || s >= 1.0) break;
  }
  // Bisection ignores where Newton ended and starts from the full range. Each step halves it, so
  // 40 steps bring the width below 1e-12 and the limit of 100 is only a backstop.
  double lo = 0.0;
  double hi = 1.0;
  s = t;
  for (int i = 0; i < 100 && hi - lo > kTolerance; ++i) {
    s = 0.5 * (lo + hi);
    if (bezier(x1_, x2_, s) < t) {
      lo = s;
    } else {
      hi = s;
    }
  }
  return bezier(y1_, y2_, 0.5 * (lo + hi));
}

Interval::Interval(double begin, double end, CurvePtr curve)
    : begin_(std::clamp(begin, 0.0, 1.0)), end_(std::clamp(end, 0.0, 1.0)), curve_(std::move(curve)) {}

double Interval::transformInternal(double t) const {
  // These two tests must come before the division: when begin_ equals end_, one of them catches t
  // and the zero width is never divided by. For 0.2 to 0.6, a t of 0.3 gives a local progress of
  // 0.25.
  if (t < begin_) return 0.0;
  if (t >= end_) return 1.0;
  const double local = (t - begin_) / (end_ - begin_);
  return curve_ ? curve_->transform(local) : local;
}

FlippedCurve::FlippedCurve(CurvePtr curve) : curve_(std::move(curve)) {}

double FlippedCurve::transformInternal(double t) const {
  // Flipping decelerate at t = 0.25 reads it at 0.75, which is 0.9375, and returns 0.0625. Without
  // a curve the result is linear.
  return curve_ ? 1.0 - curve_->transform(1.0 - t) : t;
}

CurvePtr cubic(double x1, double y1, double x2, double y2) {
  return std::make_shared<const Cubic>(x1, y1, x2, y2);
}

const CurvePtr Curves::linear = std::make_shared<const LinearCurve>();
const CurvePtr Curves::decelerate = std::make_shared<const DecelerateCurve>();
const CurvePtr Curves::ease = cubic(0.25, 0.1, 0.25, 1.0);
const CurvePtr Curves::easeIn = cubic(0.42, 0.0, 1.0, 1.0);
const CurvePtr Curves::easeOut = cubic(0.0, 0.0, 0.58, 1.0);
const CurvePtr Curves::easeInOut = cubic(0.42, 0.0, 0.58, 1.0);
const CurvePtr Curves::easeInCubic = cubic(0.55, 0.055, 0.675, 0.19);
const CurvePtr Curves::easeOutCubic = cubic(0.215, 0.61, 0.355, 1.0);
const CurvePtr Curves::easeInOutCubic = cubic(0.645, 0.045, 0.355, 1.0);
const CurvePtr Curves::easeOutBack = cubic(0.175, 0.885, 0.32, 1.275);
const CurvePtr Curves::fastOutSlowIn = cubic(0.4, 0.0, 0.2, 1.0);

}  // namespace tk

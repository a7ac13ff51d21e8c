/*
 * Turns the two controller values of a call body into progress, scale, offset and opacity for one
 * element. A value becomes elapsed milliseconds, loses the element's start, is divided by its span
 * and clamped to 0..1 before a curve sees it. The methods store nothing, so equal inputs give
 * equal results.
 */
#include "ui/providers/calls/call_motion.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/surface/spring_curve.h"

namespace ui {

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

const tk::CurvePtr& CallCurves::evenEase() {
  static const tk::CurvePtr curve = tk::cubic(0.45, 0.05, 0.55, 0.95);
  return curve;
}

const tk::CurvePtr& CallCurves::quickEase() {
  static const tk::CurvePtr curve = tk::cubic(0.32, 0.0, 0.2, 1.0);
  return curve;
}

const tk::CurvePtr& CallCurves::longEase() {
  static const tk::CurvePtr curve = tk::cubic(0.16, 1.0, 0.3, 1.0);
  return curve;
}

const tk::CurvePtr& CallCurves::overshoot() {
  static const tk::CurvePtr curve = tk::cubic(0.175, 0.885, 0.32, 1.14);
  return curve;
}

const tk::CurvePtr& CallCurves::settle() {
  static const tk::CurvePtr curve = SpringCurve::glide();
  return curve;
}

// Rounded down to whole milliseconds: 0.335 of 300 ms is 100.5 and counts as 100.
double CallBodyClock::arriveElapsedMs() const { return std::floor(arrive * arriveMs); }

double CallBodyClock::arrival(double startMs, double spanMs) const {
  // A finished arrival is complete even for an element whose start plus span lies beyond arriveMs.
  if (arrive >= 1.0) return 1.0;
  if (reduceMotion) return clamp01(arriveElapsedMs() / kReducedArriveMs);
  return clamp01((arriveElapsedMs() - startMs) / spanMs);
}

double CallBodyClock::morph(double startMs, double spanMs, const tk::CurvePtr& curve) const {
  if (end >= 1.0) return 1.0;
  if (end <= 0.0) return 0.0;
  // With reduced motion each step jumps to its end as soon as the morph leaves 0.
  if (reduceMotion) return 1.0;
  return curve->transform(clamp01((endElapsedMs() - startMs) / spanMs));
}

CallEntrance CallBodyClock::entrance(double spanMs, double startMs, double dy, const tk::CurvePtr& scaleCurve,
                                     double scaleFrom, double scaleXFrom) const {
  if (arrive >= 1.0) return {};
  const double e = arrival(startMs, spanMs);
  const tk::CurvePtr& curve = scaleCurve ? scaleCurve : CallCurves::longEase();
  CallEntrance in;
  in.opacity = tk::Curves::easeOutCubic->transform(e);
  if (reduceMotion) return in;
  const double t = CallCurves::longEase()->transform(e);
  // With scaleFrom 0.9, a curve value of 0.5 gives 0.95, and one above 1 takes the scale past 1.
  in.scale = scaleFrom + (1 - scaleFrom) * curve->transform(e);
  if (scaleXFrom != 1.0) in.scaleX = scaleXFrom + (1 - scaleXFrom) * t;
  if (dy != 0.0) in.dy = dy * (1 - t);
  return in;
}

}  // namespace ui

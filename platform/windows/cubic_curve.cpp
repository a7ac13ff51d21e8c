/*
 * Evaluates the timing curve by passing its control points to the toolkit's cubic.
 */
#include "platform/windows/cubic_curve.h"

#include "toolkit/motion/curves.h"

namespace platform {

double CubicCurve::transform(double t) const { return tk::Cubic(x1, y1, x2, y2).transform(t); }

}  // namespace platform

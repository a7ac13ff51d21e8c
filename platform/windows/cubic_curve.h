#pragma once

namespace platform {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the control points
// (x1, y1) and (x2, y2): it maps the fraction of a duration that has passed to
// the fraction of the change that is done.
struct CubicCurve {
  float x1{0};
  float y1{0};
  float x2{1};
  float y2{1};

  // Progress at time fraction `t` (clamped to [0, 1]); 0 at 0 and 1 at 1.
  // Control x values outside [0, 1] are clamped so the curve stays a function
  // of time.
  double transform(double t) const;

  bool operator==(const CubicCurve&) const = default;
};

}  // namespace platform

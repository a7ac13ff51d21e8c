#pragma once

#include <memory>

namespace tk {

// A timing function from animation progress (0..1) to eased progress. Every
// curve maps 0 to exactly 0 and 1 to exactly 1; between them the result may
// leave 0..1 (an overshooting curve is not clamped). Input outside 0..1 is
// clamped first, so a caller's rounding error never extrapolates.
class Curve {
 public:
  virtual ~Curve() = default;

  double transform(double t) const;

 protected:
  // Called only with 0 < t < 1.
  virtual double transformInternal(double t) const = 0;
};

using CurvePtr = std::shared_ptr<const Curve>;

// A cubic Bézier timing curve from (0, 0) to (1, 1) with the control points
// (x1, y1) and (x2, y2), as CSS defines them. x1 and x2 are clamped to 0..1 so
// the curve stays a function of t; y1 and y2 are free (overshoot).
class Cubic final : public Curve {
 public:
  Cubic(double x1, double y1, double x2, double y2);

  double x1() const { return x1_; }
  double y1() const { return y1_; }
  double x2() const { return x2_; }
  double y2() const { return y2_; }

 protected:
  double transformInternal(double t) const override;

 private:
  double x1_;
  double y1_;
  double x2_;
  double y2_;
};

// 0 before `begin`, 1 after `end`, and `curve` stretched over begin..end.
// begin and end are clamped to 0..1; an empty interval is a step at `begin`.
class Interval final : public Curve {
 public:
  Interval(double begin, double end, CurvePtr curve = nullptr);

 protected:
  double transformInternal(double t) const override;

 private:
  double begin_;
  double end_;
  CurvePtr curve_;
};

// The curve played backwards: 1 - curve(1 - t). An ease-in becomes an ease-out.
class FlippedCurve final : public Curve {
 public:
  explicit FlippedCurve(CurvePtr curve);

 protected:
  double transformInternal(double t) const override;

 private:
  CurvePtr curve_;
};

// The named curves. Shared and immutable; created when the library loads.
struct Curves final {
  static const CurvePtr linear;
  static const CurvePtr decelerate;     // 1 - (1 - t)²
  static const CurvePtr ease;           // (0.25, 0.1, 0.25, 1)
  static const CurvePtr easeIn;         // (0.42, 0, 1, 1)
  static const CurvePtr easeOut;        // (0, 0, 0.58, 1)
  static const CurvePtr easeInOut;      // (0.42, 0, 0.58, 1)
  static const CurvePtr easeInCubic;    // (0.55, 0.055, 0.675, 0.19)
  static const CurvePtr easeOutCubic;   // (0.215, 0.61, 0.355, 1)
  static const CurvePtr easeInOutCubic; // (0.645, 0.045, 0.355, 1)
  static const CurvePtr easeOutBack;    // (0.175, 0.885, 0.32, 1.275)
  static const CurvePtr fastOutSlowIn;  // (0.4, 0, 0.2, 1)
};

// Shorthand for a shared cubic curve.
CurvePtr cubic(double x1, double y1, double x2, double y2);

}  // namespace tk

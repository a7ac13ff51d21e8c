#pragma once

#include "toolkit/motion/curves.h"

namespace ui {

// The call views' timing curves.
struct CallCurves final {
  static const tk::CurvePtr& evenEase();   // (0.45, 0.05, 0.55, 0.95)
  static const tk::CurvePtr& quickEase();  // (0.32, 0, 0.2, 1)
  static const tk::CurvePtr& longEase();   // (0.16, 1, 0.3, 1)
  static const tk::CurvePtr& overshoot();  // (0.175, 0.885, 0.32, 1.14): above 1 before it settles
  // The shell's glide spring (280 ms, stiffness 340, damping 36) as a curve.
  static const tk::CurvePtr& settle();

  CallCurves() = delete;
};

// How one element of a call body stands while it arrives: scaled about its
// centre by `scale`, then horizontally about its left edge by `scaleX`,
// lowered by `dy` and faded to `opacity`. `settled` is the identity.
struct CallEntrance {
  double scale{1.0};
  double scaleX{1.0};
  double dy{0.0};
  double opacity{1.0};

  bool operator==(const CallEntrance&) const = default;
};

// The two clocks of a call body at one instant, and what every element reads
// from them. A plain value, so the motion can be checked at any instant.
struct CallBodyClock {
  static constexpr int kEndMs = 340;
  static constexpr int kReducedArriveMs = 150;

  double arrive{0.0};  // the arrival controller's value, 0..1
  int arriveMs{300};   // its duration
  double end{0.0};     // the live-to-ended controller's value, 0..1
  bool reduceMotion{false};

  // Milliseconds into each clock, in whole milliseconds for the arrival.
  double arriveElapsedMs() const;
  double endElapsedMs() const { return end * kEndMs; }

  // 0..1: how far an arrival starting `startMs` in and lasting `spanMs` has come.
  double arrival(double startMs, double spanMs) const;
  // 0..1 through `curve`: how far a morph step starting `startMs` into the
  // end and lasting `spanMs` has come.
  double morph(double startMs, double spanMs, const tk::CurvePtr& curve) const;
  // True while the morph to the ended form has begun.
  bool ended() const { return end > 0.0; }
  bool fullyEnded() const { return end >= 1.0; }

  // One element's arrival: it scales from `scaleFrom` on `scaleCurve`, from
  // `scaleXFrom` horizontally and from `dy` points below (negative: above),
  // fading in on ease-out-cubic. Reduced motion keeps only the fade.
  CallEntrance entrance(double spanMs, double startMs, double dy = 0, const tk::CurvePtr& scaleCurve = nullptr,
                        double scaleFrom = 1.0, double scaleXFrom = 1.0) const;
};

}  // namespace ui

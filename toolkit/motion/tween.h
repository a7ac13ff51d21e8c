#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "toolkit/motion/animation.h"
#include "toolkit/motion/curves.h"

namespace tk {

// Linear interpolation between two values at t (t may leave 0..1 for an
// overshooting curve; colours clamp each channel to 0..255).
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline QPointF lerp(const QPointF& a, const QPointF& b, double t) { return a + (b - a) * t; }
inline QSizeF lerp(const QSizeF& a, const QSizeF& b, double t) {
  return QSizeF(lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t));
}
inline QRectF lerp(const QRectF& a, const QRectF& b, double t) {
  return QRectF(lerp(a.left(), b.left(), t), lerp(a.top(), b.top(), t), lerp(a.width(), b.width(), t),
                lerp(a.height(), b.height(), t));
}
inline QColor lerp(const QColor& a, const QColor& b, double t) {
  const auto channel = [t](int x, int y) {
    return static_cast<int>(std::clamp(std::lround(lerp(x, y, t)), 0L, 255L));
  };
  const QColor ra = a.toRgb();
  const QColor rb = b.toRgb();
  return QColor(channel(ra.red(), rb.red()), channel(ra.green(), rb.green()), channel(ra.blue(), rb.blue()),
                channel(ra.alpha(), rb.alpha()));
}

// Maps an animation value t (usually 0..1) to a value of T between `begin`
// and `end`. t = 0 gives exactly `begin` and t = 1 exactly `end`.
template <typename T>
struct Tween {
  T begin{};
  T end{};

  T transform(double t) const {
    if (t == 0.0) return begin;
    if (t == 1.0) return end;
    return lerp(begin, end, t);
  }
  T evaluate(const Animation<double>& animation) const { return transform(animation.value()); }
  // A live animation of T that follows `parent`.
  AnimationPtr<T> animate(AnimationPtr<double> parent) const;
};

// A tween whose t is first passed through `curve`.
template <typename T>
struct CurvedTween {
  Tween<T> tween;
  CurvePtr curve;

  T transform(double t) const { return tween.transform(curve ? curve->transform(t) : t); }
};

// An animation that forwards its listeners to a parent and derives its value
// from the parent's. The parent is kept alive by the derived animation.
template <typename T>
class DerivedAnimation : public Animation<T> {
 public:
  explicit DerivedAnimation(AnimationPtr<double> parent) : parent_(std::move(parent)) {}

  AnimationStatus status() const override { return parent_->status(); }
  ListenerId addListener(std::function<void()> listener) override { return parent_->addListener(std::move(listener)); }
  void removeListener(ListenerId id) override { parent_->removeListener(id); }
  ListenerId addStatusListener(std::function<void(AnimationStatus)> listener) override {
    return parent_->addStatusListener(std::move(listener));
  }
  void removeStatusListener(ListenerId id) override { parent_->removeStatusListener(id); }

  const AnimationPtr<double>& parent() const { return parent_; }

 protected:
  AnimationPtr<double> parent_;
};

template <typename T>
class TweenAnimation final : public DerivedAnimation<T> {
 public:
  TweenAnimation(AnimationPtr<double> parent, Tween<T> tween)
      : DerivedAnimation<T>(std::move(parent)), tween_(std::move(tween)) {}
  T value() const override { return tween_.transform(this->parent_->value()); }

 private:
  Tween<T> tween_;
};

template <typename T>
AnimationPtr<T> Tween<T>::animate(AnimationPtr<double> parent) const {
  return std::make_shared<TweenAnimation<T>>(std::move(parent), *this);
}

// Applies `curve` to a parent animation, and `reverseCurve` (when set) while
// the parent runs in reverse. Once a run has started in one direction the
// same curve is used until the parent stops at either end, so a run that
// turns round does not jump between curves. 0 and 1 pass through exactly.
class CurvedAnimation final : public DerivedAnimation<double> {
 public:
  CurvedAnimation(AnimationPtr<double> parent, CurvePtr curve, CurvePtr reverseCurve = nullptr);
  ~CurvedAnimation() override;
  CurvedAnimation(const CurvedAnimation&) = delete;
  CurvedAnimation& operator=(const CurvedAnimation&) = delete;

  static std::shared_ptr<CurvedAnimation> create(AnimationPtr<double> parent, CurvePtr curve,
                                                 CurvePtr reverseCurve = nullptr) {
    return std::make_shared<CurvedAnimation>(std::move(parent), std::move(curve), std::move(reverseCurve));
  }

  double value() const override;

 private:
  void updateCurveDirection(AnimationStatus status);

  CurvePtr curve_;
  CurvePtr reverseCurve_;
  std::optional<AnimationStatus> curveDirection_;
  ListenerId statusListener_{0};
};

}  // namespace tk

/*
 * Reshapes a parent animation's value through one of two curves. A status listener on the parent
 * records the direction in which a run began. value() caches nothing: it combines that record with
 * the parent's present value at each call.
 */
#include "toolkit/motion/tween.h"

namespace tk {

CurvedAnimation::CurvedAnimation(AnimationPtr<double> parent, CurvePtr curve, CurvePtr reverseCurve)
    : DerivedAnimation<double>(std::move(parent)), curve_(std::move(curve)), reverseCurve_(std::move(reverseCurve)) {
  updateCurveDirection(parent_->status());
  statusListener_ = parent_->addStatusListener([this](AnimationStatus s) { updateCurveDirection(s); });
}

// The listener captures this, and the parent may outlive this object.
CurvedAnimation::~CurvedAnimation() { parent_->removeStatusListener(statusListener_); }

void CurvedAnimation::updateCurveDirection(AnimationStatus status) {
  switch (status) {
    case AnimationStatus::dismissed:
    case AnimationStatus::completed:
      curveDirection_.reset();
      break;
    case AnimationStatus::forward:
    case AnimationStatus::reverse:
      // Only the first direction is kept: a forward run reversed at 0.4 stays on curve_.
      if (!curveDirection_) curveDirection_ = status;
      break;
  }
}

double CurvedAnimation::value() const {
  const double t = parent_->value();
  const bool useForward = !reverseCurve_ || curveDirection_.value_or(parent_->status()) != AnimationStatus::reverse;
  const CurvePtr& active = useForward ? curve_ : reverseCurve_;
  if (!active || t == 0.0 || t == 1.0) return t;
  return active->transform(t);
}

}  // namespace tk

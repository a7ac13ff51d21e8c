/*
 * Steps a rectangle towards its target on a periodic timer, handing each frame to the callback.
 * Progress comes from the clock, not from counting ticks, so a late tick skips ahead instead of
 * lengthening the animation.
 */
#include "platform/windows/frame_animator.h"

namespace platform {

namespace {

constexpr tk::Duration kFrameInterval(16'667);

double lerp(double a, double b, double f) { return a + (b - a) * f; }

}  // namespace

FrameAnimator::FrameAnimator(tk::Scheduler& scheduler, ApplyFrame apply)
    : scheduler_(scheduler), apply_(std::move(apply)) {}

void FrameAnimator::animate(const QRectF& from, const QRectF& to, tk::Duration duration, CubicCurve curve) {
  from_ = from;
  to_ = to;
  duration_ = duration;
  curve_ = curve;
  start_ = scheduler_.monotonicNow();
  timer_ = tk::Timer::periodic(kFrameInterval, [this] { step(); }, scheduler_);
}

void FrameAnimator::step() {
  const auto elapsed = scheduler_.monotonicNow() - start_;
  // A zero or negative duration ends here too, before it could become a divisor below.
  if (duration_.count() <= 0 || elapsed >= duration_) {
    // Cancelled before the callback runs, so an animation started from within it keeps its timer.
    timer_.cancel();
    apply_(to_);
    return;
  }
  const double f = curve_.transform(static_cast<double>(elapsed.count()) / static_cast<double>(duration_.count()));
  apply_(QRectF(lerp(from_.x(), to_.x(), f), lerp(from_.y(), to_.y(), f), lerp(from_.width(), to_.width(), f),
                lerp(from_.height(), to_.height(), f)));
}

}  // namespace platform

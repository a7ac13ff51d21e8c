#pragma once

#include <QRectF>
#include <functional>

#include "platform/windows/cubic_curve.h"
#include "toolkit/scheduling/scheduler.h"

namespace platform {

// Moves a window's frame from one rectangle to another over a duration along a
// timing curve, one step per display frame on the scheduler's clock. The last
// step lands exactly on the target. Loop-thread only; not copyable.
class FrameAnimator final {
 public:
  using ApplyFrame = std::function<void(const QRectF& frame)>;

  FrameAnimator(tk::Scheduler& scheduler, ApplyFrame apply);
  FrameAnimator(const FrameAnimator&) = delete;
  FrameAnimator& operator=(const FrameAnimator&) = delete;

  // Starts a new animation, replacing a running one.
  void animate(const QRectF& from, const QRectF& to, tk::Duration duration, CubicCurve curve);
  // Stops where it is; the frame keeps the last step.
  void stop() { timer_.cancel(); }
  bool isAnimating() const { return timer_.isActive(); }

 private:
  void step();

  tk::Scheduler& scheduler_;
  ApplyFrame apply_;
  tk::Timer timer_;
  QRectF from_;
  QRectF to_;
  tk::Duration duration_{0};
  CubicCurve curve_;
  tk::MonoTime start_;
};

}  // namespace platform

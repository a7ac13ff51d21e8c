/*
 * Turns a lasting pause into a single expiry: the first update without playback starts a timer,
 * further ones leave it running, and playback cancels it and clears the expiry.
 */
#include "ui/providers/now_playing/now_playing_visibility_gate.h"

namespace ui {

NowPlayingVisibilityGate::NowPlayingVisibilityGate(tk::Duration delay, std::function<void()> onExpire,
                                                   tk::Scheduler& scheduler)
    : delay_(delay), onExpire_(std::move(onExpire)), scheduler_(scheduler) {}

void NowPlayingVisibilityGate::update(bool playing) {
  if (playing) {
    reset();
    return;
  }
  // A fired timer stays held, so the gate stays expired until reset.
  if (timer_.isActive() || disposed_) return;
  timer_ = tk::Timer::singleShot(
      delay_,
      [this] {
        // Set first, so the gate already counts as expired while the callback runs.
        expired_ = true;
        if (onExpire_) onExpire_();
      },
      scheduler_);
}

void NowPlayingVisibilityGate::reset() {
  timer_.cancel();
  expired_ = false;
}

void NowPlayingVisibilityGate::dispose() {
  disposed_ = true;
  timer_.cancel();
}

}  // namespace ui

#pragma once

#include <functional>

#include "toolkit/scheduling/scheduler.h"

namespace ui {

// A one-shot timer that hides a paused player after `delay`: the first paused
// update starts it, later paused updates leave it running, and a playing
// update or reset() makes the gate idle again. Once fired, `expired()` stays
// true until then. Loop-thread only; not copyable.
class NowPlayingVisibilityGate final {
 public:
  NowPlayingVisibilityGate(tk::Duration delay, std::function<void()> onExpire,
                           tk::Scheduler& scheduler = tk::Scheduler::instance());
  NowPlayingVisibilityGate(const NowPlayingVisibilityGate&) = delete;
  NowPlayingVisibilityGate& operator=(const NowPlayingVisibilityGate&) = delete;

  void update(bool playing);
  // Cancels and forgets the timer; not expired.
  void reset();
  // Cancels the timer for good.
  void dispose();
  bool expired() const { return expired_; }

 private:
  tk::Duration delay_;
  std::function<void()> onExpire_;
  tk::Scheduler& scheduler_;
  tk::Timer timer_;
  bool expired_{false};
  bool disposed_{false};
};

}  // namespace ui

#pragma once

#include <functional>

#include "platform/support/subscription.h"
#include "toolkit/scheduling/scheduler.h"

namespace platform {

// The user session's screen lock and the screens' sleep and wake. Observers
// hear each event on a later turn of the loop, never inside the call that
// caused it. Loop-thread only.
class SessionMonitor {
 public:
  virtual ~SessionMonitor() = default;

  // Whether the session's screen is locked now.
  virtual bool isScreenLocked() const = 0;
  virtual Subscription observeLock(std::function<void()> observer) = 0;
  virtual Subscription observeUnlock(std::function<void()> observer) = 0;
  virtual Subscription observeScreensDidSleep(std::function<void()> observer) = 0;
  virtual Subscription observeScreensDidWake(std::function<void()> observer) = 0;
};

// A session whose lock, sleep and wake the demo's world and tests cause.
// There is no real counterpart on Linux: a screen locker covers every
// client window, so anything shown for the locked screen would sit behind
// it, and the desktops disagree on the signals (a screensaver turning on is
// not a lock, the session's locked hint is set by some desktops only, and
// display sleep is announced by none). The program's session therefore stays
// unlocked and awake.
class SimulatedSessionMonitor final : public SessionMonitor {
 public:
  explicit SimulatedSessionMonitor(tk::Scheduler& scheduler = tk::Scheduler::instance(), bool lockedAtStart = false)
      : scheduler_(scheduler), locked_(lockedAtStart) {}

  // Each changes the state at once and tells the observers on a later turn.
  void lock();
  void unlock();
  void sleepScreens();
  void wakeScreens();
  // The state as it is before anything observes it; tells nobody.
  void setLocked(bool locked) { locked_ = locked; }
  bool areScreensAsleep() const { return asleep_; }

  bool isScreenLocked() const override { return locked_; }
  Subscription observeLock(std::function<void()> observer) override { return locks_.add(std::move(observer)); }
  Subscription observeUnlock(std::function<void()> observer) override { return unlocks_.add(std::move(observer)); }
  Subscription observeScreensDidSleep(std::function<void()> observer) override {
    return sleeps_.add(std::move(observer));
  }
  Subscription observeScreensDidWake(std::function<void()> observer) override {
    return wakes_.add(std::move(observer));
  }

 private:
  void deliverLater(const ListenerList<>& observers);

  tk::Scheduler& scheduler_;
  bool locked_;
  bool asleep_{false};
  ListenerList<> locks_;
  ListenerList<> unlocks_;
  ListenerList<> sleeps_;
  ListenerList<> wakes_;
  // Last: deliveries still queued when the monitor goes do nothing.
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform

#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/scheduling/scheduler.h"

namespace tk {

// A scheduler whose time moves only when a test says so. Timers fire in due
// order (ties in the order they were scheduled) and tasks posted by a firing
// timer run before time moves on. Loop-thread only, except post().
class ManualScheduler final : public Scheduler {
 public:
  // Wall time starts at `wallStart` (a fixed date by default); monotonic at 0.
  explicit ManualScheduler(WallTime wallStart = defaultWallStart());
  ~ManualScheduler() override;

  // Runs posted tasks and due timers, then moves time forward by `d`, firing
  // each timer at its due time in order.
  void advance(Duration d);
  // Runs posted tasks and timers due now until none is left.
  void runPending();
  // Runs pending work, waiting in real time for tasks posted from other
  // threads, until `condition` holds or `realTimeout` passes. Returns whether
  // the condition holds. For tests of work done on pools and child processes.
  bool runUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds realTimeout = std::chrono::milliseconds(5000));

  // Moves only the wall clock (a user changing the time); timers are not affected.
  void setWallTime(WallTime t);
  std::size_t pendingTimerCount() const;

  static WallTime defaultWallStart();

  WallTime now() const override;
  MonoTime monotonicNow() const override;
  TimerId scheduleOnce(Duration delay, std::function<void()> task) override;
  TimerId schedulePeriodic(Duration interval, std::function<void()> task) override;
  void cancel(TimerId id) override;
  void post(std::function<void()> task) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Installs a scheduler as the process's for one scope (a test's body).
class ScopedScheduler final {
 public:
  explicit ScopedScheduler(Scheduler& s) { Scheduler::setInstance(&s); }
  ~ScopedScheduler() { Scheduler::setInstance(nullptr); }
  ScopedScheduler(const ScopedScheduler&) = delete;
  ScopedScheduler& operator=(const ScopedScheduler&) = delete;
};

}  // namespace tk

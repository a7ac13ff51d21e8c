#pragma once

#include <memory>

#include "toolkit/scheduling/scheduler.h"

namespace tk {

// The process's real scheduler: Qt timers on the thread it was created on
// (the main thread, whose loop runs the host and the UI layer), the system
// clock for wall time and the steady clock for monotonic time. Timers have
// millisecond resolution and never fire early. post() may be called from any
// thread. Not copyable.
class QtScheduler final : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;
  QtScheduler(const QtScheduler&) = delete;
  QtScheduler& operator=(const QtScheduler&) = delete;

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

}  // namespace tk

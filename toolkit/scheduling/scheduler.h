#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tk {

using Duration = std::chrono::microseconds;
// Wall-clock time in the local sense the UI shows: microseconds since the epoch.
using WallTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
// Monotonic time for ages, sustains and grace periods: never jumps with the wall clock.
using MonoTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::microseconds>;

using TimerId = std::uint64_t;

class Scheduler;

namespace detail {
// What a scheduler's hand-backs share: the scheduler while it lives, nullptr
// after. The mutex is held across a post, so a scheduler's end waits for a
// post in flight and no post starts after it.
struct SchedulerLife {
  std::mutex mutex;
  Scheduler* scheduler{nullptr};
};
}  // namespace detail

// A way back to a scheduler from another thread that is safe after the
// scheduler has gone: post() then drops the task instead of reaching freed
// memory. Copyable; holds no ownership of the scheduler.
class SchedulerHandle final {
 public:
  SchedulerHandle() = default;

  // Queues `task` on the scheduler if it still lives; returns whether it did.
  // A dropped task is destroyed on the calling thread.
  bool post(std::function<void()> task) const;
  bool isAlive() const;

 private:
  friend class Scheduler;
  explicit SchedulerHandle(std::shared_ptr<detail::SchedulerLife> life) : life_(std::move(life)) {}
  std::shared_ptr<detail::SchedulerLife> life_;
};

// The one source of time and deferred work in the process. Every clock read,
// timer and "run this later on the loop" goes through it, so tests swap in a
// ManualScheduler and advance time instead of sleeping.
//
// Called on the loop's thread, except post(), which any thread may call.
class Scheduler {
 public:
  Scheduler();
  virtual ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // A token of this scheduler's life for work that hands its result back from
  // another thread and may outlive the scheduler.
  SchedulerHandle handle() const { return SchedulerHandle(life_); }

  virtual WallTime now() const = 0;
  virtual MonoTime monotonicNow() const = 0;

  // Runs `task` once on the loop after `delay` (0 runs it on a later turn of the
  // loop, never re-entrantly). Returns an id for cancel().
  virtual TimerId scheduleOnce(Duration delay, std::function<void()> task) = 0;
  // Runs `task` every `interval` until cancelled. A non-positive interval is
  // treated as one millisecond.
  virtual TimerId schedulePeriodic(Duration interval, std::function<void()> task) = 0;
  // Cancelling an unknown or already fired timer does nothing.
  virtual void cancel(TimerId id) = 0;

  // Queues `task` to run on the loop as soon as possible. Thread-safe: this is
  // how work done on a pool or queue hops back to the loop.
  virtual void post(std::function<void()> task) = 0;

  // The process's scheduler. Until set, a QtScheduler on the main thread.
  static Scheduler& instance();
  // Replaces the process's scheduler (tests install a ManualScheduler). The
  // caller keeps ownership and must outlive every use; nullptr restores the default.
  static void setInstance(Scheduler* scheduler);

 protected:
  // Ends this scheduler's life for its handles. A concrete scheduler calls it
  // first thing in its destructor, while what post() uses still exists; the
  // base destructor calls it again for those that do not.
  void endLife() noexcept;

 private:
  std::shared_ptr<detail::SchedulerLife> life_;
};

// An RAII timer handle: cancels its timer when destroyed or reassigned, so a
// timer never outlives the object that holds it. Not copyable.
class Timer final {
 public:
  Timer() = default;
  ~Timer() { cancel(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Timer(Timer&& other) noexcept : scheduler_(other.scheduler_), id_(other.id_) { other.id_ = 0; }
  Timer& operator=(Timer&& other) noexcept {
    if (this != &other) {
      cancel();
      scheduler_ = other.scheduler_;
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }

  static Timer singleShot(Duration delay, std::function<void()> task, Scheduler& s = Scheduler::instance()) {
    Timer t;
    t.scheduler_ = &s;
    t.id_ = s.scheduleOnce(delay, std::move(task));
    return t;
  }
  static Timer periodic(Duration interval, std::function<void()> task, Scheduler& s = Scheduler::instance()) {
    Timer t;
    t.scheduler_ = &s;
    t.id_ = s.schedulePeriodic(interval, std::move(task));
    return t;
  }

  // True from creation until cancel(); a fired one-shot timer still reports
  // true, so holders clear it in their callback when that matters.
  bool isActive() const { return id_ != 0; }
  void cancel() {
    if (id_ != 0 && scheduler_) scheduler_->cancel(id_);
    id_ = 0;
  }

 private:
  Scheduler* scheduler_{nullptr};
  TimerId id_{0};
};

// A liveness token for callbacks that may outlive their owner: the owner holds
// a LifeGuard, callbacks capture its weak handle and do nothing once it is gone.
class LifeGuard final {
 public:
  LifeGuard() : token_(std::make_shared<char>(0)) {}
  LifeGuard(const LifeGuard&) = delete;
  LifeGuard& operator=(const LifeGuard&) = delete;

  std::weak_ptr<void> handle() const { return token_; }
  // Wraps `fn` so that it runs only while this guard lives.
  template <typename F>
  auto guard(F fn) const {
    return [weak = handle(), fn = std::move(fn)](auto&&... args) mutable {
      if (weak.expired()) return;
      fn(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<char> token_;
};

inline constexpr Duration milliseconds(std::int64_t ms) { return std::chrono::milliseconds(ms); }
// NaN counts as zero and values beyond the range saturate: converting them
// unchecked would be undefined.
inline constexpr Duration seconds(double s) {
  const double us = s * 1'000'000.0;
  if (!(us == us)) return Duration::zero();
  if (us >= 9.2e18) return Duration::max();
  if (us <= -9.2e18) return Duration::min();
  return Duration(static_cast<std::int64_t>(us));
}

}  // namespace tk

#include "toolkit/testing/manual_scheduler.h"

#include <condition_variable>
#include <deque>

namespace tk {

namespace {
// Timers are ordered by due time, then by the order they were (re)armed.
struct TimerKey {
  Duration due;
  std::uint64_t sequence;
  auto operator<=>(const TimerKey&) const = default;
};

struct TimerEntry {
  TimerId id;
  Duration interval;  // zero for a one-shot timer
  std::function<void()> task;
};
}  // namespace

struct ManualScheduler::Impl {
  WallTime wallStart;
  Duration wallShift{0};
  Duration elapsed{0};

  // Loop-thread only.
  std::map<TimerKey, TimerEntry> timers;
  std::map<TimerId, TimerKey> keys;
  TimerId nextId{1};
  std::uint64_t nextSequence{0};

  // Shared with other threads through post().
  std::mutex postedMutex;
  std::condition_variable postedArrived;
  std::deque<std::function<void()>> posted;

  TimerId arm(TimerId id, Duration due, Duration interval, std::function<void()> task) {
    const TimerKey key{due, nextSequence++};
    timers.emplace(key, TimerEntry{id, interval, std::move(task)});
    keys[id] = key;
    return id;
  }

  // Runs posted tasks one at a time, including those they post; the lock is
  // never held while a task runs.
  bool runPosted() {
    bool ran = false;
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(postedMutex);
        if (posted.empty()) return ran;
        task = std::move(posted.front());
        posted.pop_front();
      }
      task();
      ran = true;
    }
  }

  // Fires the earliest timer due at or before `limit`, moving time to its due
  // time. A periodic timer is re-armed before its task runs, so the task may
  // cancel it.
  bool fireNext(Duration limit) {
    if (timers.empty() || timers.begin()->first.due > limit) return false;
    auto node = timers.extract(timers.begin());
    TimerEntry& entry = node.mapped();
    elapsed = std::max(elapsed, node.key().due);
    if (entry.interval > Duration::zero()) {
      arm(entry.id, node.key().due + entry.interval, entry.interval, entry.task);
    } else {
      keys.erase(entry.id);
    }
    entry.task();
    return true;
  }

  void drain(Duration limit) {
    for (;;) {
      runPosted();
      if (!fireNext(limit)) return;
    }
  }
};

ManualScheduler::ManualScheduler(WallTime wallStart) : impl_(std::make_unique<Impl>()) {
  impl_->wallStart = wallStart;
}

ManualScheduler::~ManualScheduler() { endLife(); }

WallTime ManualScheduler::defaultWallStart() {
  // 2024-03-01 09:00:00 UTC: a fixed, ordinary weekday morning.
  return WallTime(std::chrono::seconds(1709283600));
}

void ManualScheduler::advance(Duration d) {
  const Duration target = impl_->elapsed + std::max(d, Duration::zero());
  impl_->drain(target);
  impl_->elapsed = target;
  impl_->drain(target);
}

void ManualScheduler::runPending() { impl_->drain(impl_->elapsed); }

bool ManualScheduler::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds realTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + realTimeout;
  for (;;) {
    runPending();
    if (condition()) return true;
    std::unique_lock lock(impl_->postedMutex);
    if (!impl_->postedArrived.wait_until(lock, deadline, [this] { return !impl_->posted.empty(); })) {
      lock.unlock();
      return condition();
    }
  }
}

void ManualScheduler::setWallTime(WallTime t) { impl_->wallShift = t - (impl_->wallStart + impl_->elapsed); }

std::size_t ManualScheduler::pendingTimerCount() const { return impl_->timers.size(); }

WallTime ManualScheduler::now() const { return impl_->wallStart + impl_->elapsed + impl_->wallShift; }

MonoTime ManualScheduler::monotonicNow() const { return MonoTime(impl_->elapsed); }

TimerId ManualScheduler::scheduleOnce(Duration delay, std::function<void()> task) {
  return impl_->arm(impl_->nextId++, impl_->elapsed + std::max(delay, Duration::zero()), Duration::zero(),
                    std::move(task));
}

TimerId ManualScheduler::schedulePeriodic(Duration interval, std::function<void()> task) {
  if (interval <= Duration::zero()) interval = milliseconds(1);
  return impl_->arm(impl_->nextId++, impl_->elapsed + interval, interval, std::move(task));
}

void ManualScheduler::cancel(TimerId id) {
  auto it = impl_->keys.find(id);
  if (it == impl_->keys.end()) return;
  impl_->timers.erase(it->second);
  impl_->keys.erase(it);
}

void ManualScheduler::post(std::function<void()> task) {
  {
    std::lock_guard lock(impl_->postedMutex);
    impl_->posted.push_back(std::move(task));
  }
  impl_->postedArrived.notify_all();
}

}  // namespace tk

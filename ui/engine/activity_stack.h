#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity.h"

namespace ui {

// The live activities in priority order, top first, with one optional
// countdown per activity. Only the top activity's countdown runs: a covered
// activity keeps the time it had left and resumes with it when it is on top
// again; an expired countdown removes its activity. Every change notifies the
// listeners. Loop-thread only; not copyable.
class ActivityStack final {
 public:
  using Clock = std::function<tk::WallTime()>;
  using Listener = std::function<void()>;
  using ListenerId = tk::ListenerId;

  // Countdowns run on `scheduler`; `clock` tells the time they are measured
  // with (the scheduler's wall clock when empty).
  explicit ActivityStack(tk::Scheduler& scheduler = tk::Scheduler::instance(), Clock clock = nullptr);
  ActivityStack(const ActivityStack&) = delete;
  ActivityStack& operator=(const ActivityStack&) = delete;

  // Adds `activity`, or replaces the entry with its id in place whatever its
  // new priority. Either way its countdown restarts from the full lifetime
  // (paused until it is on top). Always notifies.
  void registerActivity(Activity activity);
  // Removes the entry with `id` and its countdown. Notifies only when an entry
  // was removed; a countdown without an entry is dropped silently.
  void remove(const std::string& id);

  // The activity the pill shows; none when the stack is empty.
  std::optional<Activity> top() const;
  bool contains(const std::string& id) const;
  // A copy of the list, top first: changing it does not change the stack.
  std::vector<Activity> entries() const;
  // The time `id`'s countdown has left, never negative; none without a countdown.
  std::optional<tk::Duration> remainingOf(const std::string& id) const;
  // When `id`'s countdown expires; none unless it is running (its activity is on top).
  std::optional<tk::WallTime> deadlineOf(const std::string& id) const;

  // Listeners are called after every change, in the order they were added. A
  // listener may add or remove listeners, or change the stack, while it is
  // called: one removed meanwhile is not called, one added meanwhile is called
  // from the next change on.
  ListenerId addListener(Listener listener) { return notifier_.addListener(std::move(listener)); }
  // Removing an unknown id does nothing.
  void removeListener(ListenerId id) { notifier_.removeListener(id); }

 private:
  struct Countdown {
    tk::Duration remaining{0};
    std::optional<tk::WallTime> startedAt;  // set exactly while it runs
    tk::Timer timer;                        // active exactly while it runs
    bool isRunning() const { return startedAt.has_value(); }
  };

  void dropCountdown(const std::string& id);
  void syncCountdowns();

  tk::Scheduler& scheduler_;
  Clock clock_;
  std::vector<Activity> entries_;
  std::map<std::string, Countdown> countdowns_;
  // Copes with listeners that change the stack, or destroy it, while called.
  tk::ChangeNotifier notifier_;
};

}  // namespace ui

/*
 * Keeps activities in a ranked list next to a map of countdowns that share their ids. Registering
 * and removing edit both, then call syncCountdowns(), which starts the front entry's countdown and
 * pauses one that was running but is now covered; they notify last, so listeners see settled
 * timers. An expiring timer comes back through remove(), which brings the next entry to the front
 * and resumes its countdown.
 */
#include "ui/engine/activity_stack.h"

#include <algorithm>

namespace ui {
namespace {

int rank(ActivityPriority priority) { return static_cast<int>(priority); }

// Clamped because the clock may pass the deadline before the timer gets to fire: 5 s remaining,
// started 6 s ago, gives 0 rather than -1 s.
tk::Duration leftAfter(tk::Duration remaining, tk::WallTime startedAt, tk::WallTime now) {
  return std::max(tk::Duration(0), remaining - (now - startedAt));
}

}  // namespace

ActivityStack::ActivityStack(tk::Scheduler& scheduler, Clock clock)
    : scheduler_(scheduler), clock_(std::move(clock)) {
  if (!clock_) clock_ = [s = &scheduler_] { return s->now(); };
}

void ActivityStack::registerActivity(Activity activity) {
  // 1-2. A new record starts a fresh, paused countdown.
  dropCountdown(activity.id);
  // Without a lifetime there is no map entry at all, which is how the queries tell such an
  // activity from one with no time left.
  if (activity.lifetime) countdowns_[activity.id].remaining = *activity.lifetime;

  // 3. Replace in place, or insert before the first entry of equal or lower rank.
  auto same = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Activity& entry) { return entry.id == activity.id; });
  if (same != entries_.end()) {
    *same = std::move(activity);
  } else {
    // Stopping at an equal rank puts the newcomer ahead of its peers: into call, alert, shelf a
    // second alert goes at index 1.
    auto before = std::find_if(entries_.begin(), entries_.end(), [&](const Activity& entry) {
      return rank(entry.priority) >= rank(activity.priority);
    });
    entries_.insert(before, std::move(activity));
  }

  // 4.
  syncCountdowns();
  notifier_.notifyListeners();
}

void ActivityStack::remove(const std::string& id) {
  dropCountdown(id);
  const auto removed = std::erase_if(entries_, [&](const Activity& entry) { return entry.id == id; });
  if (removed == 0) return;
  syncCountdowns();
  notifier_.notifyListeners();
}

std::optional<Activity> ActivityStack::top() const {
  if (entries_.empty()) return std::nullopt;
  return entries_.front();
}

bool ActivityStack::contains(const std::string& id) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Activity& entry) { return entry.id == id; });
}

std::vector<Activity> ActivityStack::entries() const { return entries_; }

std::optional<tk::Duration> ActivityStack::remainingOf(const std::string& id) const {
  auto found = countdowns_.find(id);
  if (found == countdowns_.end()) return std::nullopt;
  const Countdown& countdown = found->second;
  if (!countdown.isRunning()) return countdown.remaining;
  return leftAfter(countdown.remaining, *countdown.startedAt, clock_());
}

std::optional<tk::WallTime> ActivityStack::deadlineOf(const std::string& id) const {
  auto found = countdowns_.find(id);
  if (found == countdowns_.end() || !found->second.isRunning()) return std::nullopt;
  return *found->second.startedAt + found->second.remaining;
}

void ActivityStack::dropCountdown(const std::string& id) {
  // Erasing destroys the countdown's Timer, which cancels it.
  countdowns_.erase(id);
}

void ActivityStack::syncCountdowns() {
  const std::string* topId = entries_.empty() ? nullptr : &entries_.front().id;
  const tk::WallTime now = clock_();
  for (auto& [id, countdown] : countdowns_) {
    const bool onTop = topId && *topId == id;
    // A top countdown that already runs is left alone, so a change further down the stack does not
    // restart its time.
    if (onTop && !countdown.isRunning()) {
      countdown.startedAt = now;
      // Timers never fire synchronously, so the map is not changed under this loop.
      countdown.timer = tk::Timer::singleShot(
          countdown.remaining,
          [this, id = id] {
            // The firing timer is destroyed by remove(); keep the id on the stack.
            const std::string expired = id;
            remove(expired);
          },
          scheduler_);
    } else if (!onTop && countdown.isRunning()) {
      // Bank the unspent time while startedAt is still set: 10 s remaining after 4 s on top leaves
      // 6 s for the next turn.
      countdown.remaining = leftAfter(countdown.remaining, *countdown.startedAt, now);
      countdown.timer.cancel();
      countdown.startedAt.reset();
    }
  }
}

}  // namespace ui

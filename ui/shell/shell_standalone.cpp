/*
 * Keeps a map from task id to the wall time at which its own activity ends, with one timer for the
 * earliest end still to come. open only writes the map, so a call to scheduleTimer or extend has
 * to follow before a refresh is due. When the timer fires it may extend the windows, then asks the
 * shell to refresh; with the pointer away it does not arm itself again for the next end.
 */
#include "ui/shell/shell_standalone.h"

namespace ui {

ShellStandalone::ShellStandalone(ActivityStack& stack, PointerInside pointerInside, Refresh refresh,
                                 tk::Scheduler& scheduler)
    : stack_(stack), pointerInside_(std::move(pointerInside)), refresh_(std::move(refresh)), scheduler_(scheduler) {}

ShellStandalone::~ShellStandalone() { dispose(); }

tk::Duration ShellStandalone::windowFor(const std::string& id) {
  return id == kNowPlayingActivityId ? kNowPlayingWindow : kTaskWindow;
}

void ShellStandalone::open(const std::string& id) { standaloneUntil_[id] = scheduler_.now() + windowFor(id); }

void ShellStandalone::retainTasks(const std::set<std::string>& ids) {
  std::erase_if(standaloneUntil_, [&ids](const auto& entry) { return !ids.contains(entry.first); });
  if (focusedTaskId_ && !ids.contains(*focusedTaskId_)) focusedTaskId_.reset();
}

// The focused task counts as open even without a window. An end equal to now is already closed.
bool ShellStandalone::isOpen(const std::string& id) const {
  if (focusedTaskId_ == id) return true;
  const auto end = windowEnd(id);
  return end && *end > scheduler_.now();
}

std::optional<tk::WallTime> ShellStandalone::windowEnd(const std::string& id) const {
  const auto it = standaloneUntil_.find(id);
  if (it == standaloneUntil_.end()) return std::nullopt;
  return it->second;
}

void ShellStandalone::extend(tk::Duration grace) {
  if (disposed_) return;
  const tk::WallTime now = scheduler_.now();
  // 1. A window that ended longer than `grace` ago stays closed.
  for (auto& [id, end] : standaloneUntil_) {
    // With a grace of 1 s, a task window that ended 0.6 s ago reopens for 5 s; with zero grace
    // only windows still running are renewed.
    if (end > now - grace) end = now + windowFor(id);
  }
  // 2. The finished download's card on top gets its 5 s again.
  if (lastDoneCard_) {
    // Checked so that a card already replaced or gone is not put back.
    const auto top = stack_.top();
    if (top && top->id == lastDoneCard_->id) stack_.registerActivity(*lastDoneCard_);
  }
  // 3.
  scheduleTimer();
}

void ShellStandalone::scheduleTimer() {
  standaloneTimer_.cancel();
  if (disposed_) return;
  const tk::WallTime now = scheduler_.now();
  std::optional<tk::WallTime> earliest;
  for (const auto& [id, end] : standaloneUntil_) {
    // Ended windows stay in the map until retainTasks drops them or they are renewed, so they are
    // skipped here; otherwise a past end would keep winning.
    if (end > now && (!earliest || end < *earliest)) earliest = end;
  }
  if (!earliest) return;
  standaloneTimer_ = tk::Timer::singleShot(
      (*earliest - now) + kTimerSlack,
      [this] {
        // Released before the calls below, which may arm a new timer that a later reset would
        // drop.
        standaloneTimer_ = tk::Timer();
        if (disposed_) return;
        // Must come before the refresh: the window ended about 30 ms ago, and extending it first
        // lets the refresh find it open.
        if (pointerInside_ && pointerInside_()) extend(kPointerGrace);
        if (refresh_) refresh_();
      },
      scheduler_);
}

std::optional<tk::WallTime> ShellStandalone::deadlineFor(const std::string& activityId) const {
  if (activityId == kNowPlayingActivityId) return windowEnd(kNowPlayingActivityId);
  if (activityId == "downloads") {
    return latestEnd([](const std::string& id) { return id.starts_with("download:"); });
  }
  if (activityId.starts_with("clock-awareness")) {
    return latestEnd([](const std::string& id) { return id.starts_with("timer:") || id == "stopwatch"; });
  }
  return std::nullopt;
}

// Gives none when no id matches. Ended windows are not filtered out, so the result may lie in the
// past.
std::optional<tk::WallTime> ShellStandalone::latestEnd(const std::function<bool(const std::string&)>& matches) const {
  std::optional<tk::WallTime> latest;
  for (const auto& [id, end] : standaloneUntil_) {
    if (matches(id) && (!latest || end > *latest)) latest = end;
  }
  return latest;
}

std::string ShellStandalone::clockActivityId() const {
  return kClockAwarenessIdPrefix + std::to_string(clockGeneration_);
}

std::optional<std::string> ShellStandalone::setClockView(std::optional<ClockAwarenessView> view) {
  // The generation stays, so clockActivityId still names the card to take down, and the next view
  // gets a fresh id.
  if (!view) {
    clockView_.reset();
    return std::nullopt;
  }
  if (view == clockView_) return std::nullopt;
  std::string previous = clockActivityId();
  ++clockGeneration_;
  clockView_ = view;
  return previous;
}

bool ShellStandalone::endInteraction() {
  const bool wasFocused = focusedTaskId_.has_value();
  timerInteraction_ = false;
  focusedTaskId_.reset();
  return wasFocused;
}

void ShellStandalone::dispose() {
  disposed_ = true;
  standaloneTimer_.cancel();
}

}  // namespace ui

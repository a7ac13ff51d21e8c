/*
 * Merges now playing, timers, the stopwatch, downloads and live calls into one task list, and
 * keeps what the records alone don't tell: first-seen times, timers paused here, and finished
 * downloads with their countdowns. The shell overwrites its own records and then calls
 * refreshTasks, which rebuilds the whole list, prunes state of vanished tasks, passes the list
 * through update and lastly has the standalone cards refreshed. User actions change the paused or
 * finished entries first and rebuild afterwards, because the list is derived from those entries.
 * Callbacks handed to cards and tiles hold a weak handle, so they may outlive this object.
 */
#include "ui/shell/shell_dashboard.h"

#include <algorithm>
#include <set>

#include "ui/providers/dashboard/dashboard_activity.h"
#include "ui/providers/files/download_activity.h"

namespace ui {

ShellDashboard::ShellDashboard(ActivityStack& stack, ShellLifecycle& lifecycle, ShellStandalone& standalone,
                               Records records, Hooks hooks, tk::Scheduler& scheduler)
    : stack_(stack),
      lifecycle_(lifecycle),
      standalone_(standalone),
      records_(records),
      hooks_(std::move(hooks)),
      scheduler_(scheduler),
      nowPlayingGate_(
          kNowPlayingHideDelay,
          [this] {
            // The gate works on its own delay, not on an arriving record, so the list has to be
            // rebuilt from here.
            if (mounted()) refreshTasks();
          },
          scheduler) {}

ShellDashboard::~ShellDashboard() { dispose(); }

// Both the status rules and refreshTasks write through here, so the registered card follows
// dashboard_. The change receives the current data and returns its full replacement.
void ShellDashboard::update(const std::function<DashboardData(DashboardData)>& change) {
  if (!mounted()) return;
  dashboard_ = change(dashboard_);
  if (dashboard_.isEmpty()) {
    stack_.remove(kDashboardActivityId);
  } else {
    stack_.registerActivity(buildDashboardActivity(dashboard_));
  }
}

// Only the first sighting stores a time and opens a window; later rebuilds get the stored time
// back. A task first seen at 10:00 and rebuilt at 10:05 still reports 10:00. Once its id is pruned
// by refreshTasks, the same id counts as new again.
tk::WallTime ShellDashboard::seen(const std::string& id, bool opensWindow) {
  const auto [it, first] = seenAt_.try_emplace(id, scheduler_.now());
  if (first && opensWindow) standalone_.open(id);
  return it->second;
}

void ShellDashboard::refreshTasks() {
  if (!mounted()) return;
  // 1. Once the host reports a timer again, it runs. A report must come after
  //    the pause: the snapshot at hand may still list the timer as running.
  static const std::vector<ClockRunningTimer> kNoTimers;
  // Without a clock record the list is empty, so no paused timer is released.
  const std::vector<ClockRunningTimer>& reported = records_.clock ? records_.clock->timers : kNoTimers;
  std::erase_if(pausedTimers_, [&reported](const PausedTimer& entry) {
    return std::any_of(reported.begin(), reported.end(), [&entry](const ClockRunningTimer& t) {
      // A timer paused at 12:00:05 stays held by a report received at 12:00:03 and is released by
      // one from 12:00:06. A report without a receive time counts as fresh.
      return t.id == entry.timer.id && (!t.receivedAt || *t.receivedAt > entry.since);
    });
  });
  // 2.
  nowPlayingGate_.update(records_.nowPlaying && records_.nowPlaying->playing);
  // 3.
  DashboardTasks tasks;
  if (records_.nowPlaying && nowPlayingVisible()) {
    tasks.push_back(std::make_shared<NowPlayingTask>(seen(kNowPlayingActivityId), *records_.nowPlaying));
  }
  for (const ClockRunningTimer& timer : runningTimers()) {
    tasks.push_back(std::make_shared<TimerTask>(seen("timer:" + timer.id), timer, false));
  }
  // Uses the same "timer:" id as a running timer, so pausing or resuming keeps the first-seen time
  // and the window. An entry being resumed is listed as not paused.
  for (const PausedTimer& entry : pausedTimers_) {
    tasks.push_back(std::make_shared<TimerTask>(seen("timer:" + entry.timer.id), entry.timer, !entry.resuming));
  }
  if (records_.clock && records_.clock->stopwatch) {
    tasks.push_back(std::make_shared<StopwatchTask>(seen("stopwatch"), *records_.clock->stopwatch));
  }
  for (const DownloadTransfer& transfer : records_.transfers) {
    tasks.push_back(std::make_shared<DownloadTask>(seen("download:" + transfer.id), transfer));
  }
  tasks.insert(tasks.end(), doneTasks_.begin(), doneTasks_.end());
  // A call has its own pill: no standalone window.
  for (const CallEvent& call : hooks_.calls().liveCalls()) {
    tasks.push_back(std::make_shared<CallTask>(seen("call:" + call.id, false), call));
  }
  // 4.
  std::set<std::string> ids;
  // Pruning needs the complete list: done earlier, it would forget tasks not yet added, and the
  // next rebuild would take them for new and reopen their windows.
  for (const DashboardTaskPtr& task : tasks) ids.insert(task->id());
  std::erase_if(seenAt_, [&ids](const auto& entry) { return !ids.contains(entry.first); });
  standalone_.retainTasks(ids);
  // 5.
  const DashboardActionsPtr& taskActions = actions();
  // The list is moved out, which works because update calls the change just once.
  update([&tasks, &taskActions](const DashboardData& data) {
    return data.copyWith({.tasks = std::move(tasks), .actions = taskActions});
  });
  // 6.
  if (hooks_.refreshStandalone) hooks_.refreshStandalone();
}

// --- paused timers ----------------------------------------------------------

ShellDashboard::PausedTimer* ShellDashboard::pausedEntry(const std::string& timerId) {
  const auto it = std::find_if(pausedTimers_.begin(), pausedTimers_.end(),
                               [&timerId](const PausedTimer& entry) { return entry.timer.id == timerId; });
  // The pointer leads into the vector, so it must not be used after an entry is added or erased.
  return it == pausedTimers_.end() ? nullptr : &*it;
}

// A timer with a paused entry is left out even while it is resuming; otherwise it would be listed
// twice under one id.
std::vector<ClockRunningTimer> ShellDashboard::runningTimers() const {
  std::vector<ClockRunningTimer> running;
  if (!records_.clock) return running;
  for (const ClockRunningTimer& timer : records_.clock->timers) {
    const bool kept = std::any_of(pausedTimers_.begin(), pausedTimers_.end(),
                                  [&timer](const PausedTimer& entry) { return entry.timer.id == timer.id; });
    if (!kept) running.push_back(timer);
  }
  return running;
}

// Takes the time left now, not the time left when the host reported it, and gives the copy no
// receive time.
ClockRunningTimer ShellDashboard::frozen(const ClockRunningTimer& timer) const {
  return ClockRunningTimer{timer.id, timer.currentRemaining(scheduler_.now()), timer.title, timer.duration,
                           std::nullopt};
}

// Does not rebuild the list; that is left to the caller. Pausing again also clears the resuming
// mark and renews the moment that reports must be later than.
void ShellDashboard::keepPausedTimer(const ClockRunningTimer& timer) {
  PausedTimer entry{frozen(timer), false, scheduler_.now()};
  // A timer paused again keeps its place in the list.
  if (PausedTimer* kept = pausedEntry(timer.id)) {
    *kept = std::move(entry);
  } else {
    pausedTimers_.push_back(std::move(entry));
  }
}

void ShellDashboard::markResuming(const std::string& timerId) {
  if (PausedTimer* kept = pausedEntry(timerId)) {
    kept->resuming = true;
    // Moving the moment forward keeps a report from between the pause and the resume from
    // releasing the entry.
    kept->since = scheduler_.now();
  }
}

void ShellDashboard::dropPausedTimer(const std::string& timerId) {
  std::erase_if(pausedTimers_, [&timerId](const PausedTimer& entry) { return entry.timer.id == timerId; });
}

// With the entries gone, timers still in the clock record are listed as running again.
void ShellDashboard::releasePausedTimers() {
  if (!mounted() || pausedTimers_.empty()) return;
  pausedTimers_.clear();
  refreshTasks();
}

// --- finished downloads -----------------------------------------------------

void ShellDashboard::addDoneDownload(const DownloadFinished& finished) {
  if (!mounted()) return;
  // 1.
  const std::string id = std::to_string(doneCounter_++);
  // 2.
  doneTasks_.push_back(std::make_shared<const DownloadDoneTask>(
      scheduler_.now(), DownloadDoneTask::Fields{id, finished.name, finished.operation, finished.path,
                                                 finished.sizeBytes, finished.kind}));
  // 3.
  startDoneTimer(id, kDoneLifetime);
  refreshTasks();
  // 4. The card's id is its builder's own; the card may call back after it
  //    has gone, or after the shell has.
  auto weak = alive_.handle();
  // The dismiss callback is built before the card's id exists, so both share a string that is
  // filled in afterwards.
  auto cardId = std::make_shared<std::string>();
  Activity card = buildDownloadCompleteActivity(
      finished.kind, finished.name,
      [this, weak] {
        if (!weak.expired() && mounted() && hooks_.touchStandalone) hooks_.touchStandalone();
      },
      // 5.
      [this, weak, id, cardId] {
        if (!weak.expired() && mounted()) dismissDoneCard(id, *cardId);
      },
      finished.operation, finished.path, finished.sizeBytes);
  *cardId = card.id;
  // The copy is kept so that focusTask can show the card again; it has to be taken before the move
  // below.
  standalone_.setLastDoneCard(card);
  stack_.registerActivity(std::move(card));
}

void ShellDashboard::dismissDoneCard(const std::string& doneId, const std::string& cardId) {
  removeDone(doneId);
  // The top must be read before the removal, after which another card would be there. The pill
  // collapses only if the dismissed card was the one showing.
  const auto top = stack_.top();
  const bool onTop = top && top->id == cardId;
  stack_.remove(cardId);
  if (onTop && lifecycle_.isExpanded()) lifecycle_.collapse();
}

void ShellDashboard::startDoneTimer(const std::string& id, tk::Duration duration) {
  // The deadline is stored beside the timer so that a hover can work out how much time is left.
  doneDeadlines_[id] = scheduler_.now() + duration;
  doneTimers_[id] = tk::Timer::singleShot(duration, [this, id] { removeDone(id); }, scheduler_);
}

void ShellDashboard::removeDone(const std::string& id) {
  doneTimers_.erase(id);
  doneDeadlines_.erase(id);
  doneRemaining_.erase(id);
  // The card, if still registered, keeps its own countdown.
  const auto removed = std::erase_if(doneTasks_, [&id](const auto& task) { return task->done.doneId == id; });
  // A second removal of the same id finds nothing and causes no rebuild.
  if (removed > 0 && mounted()) refreshTasks();
}

// --- the dashboard's actions ------------------------------------------------

template <typename... Args>
std::function<void(Args...)> ShellDashboard::guarded(void (ShellDashboard::*action)(Args...)) {
  return [this, weak = alive_.handle(), action](Args... args) {
    // The handle is tested first, since mounted() reads an object that may already be gone.
    if (!weak.expired() && mounted()) (this->*action)(std::forward<Args>(args)...);
  };
}

const DashboardActionsPtr& ShellDashboard::actions() {
  if (!actions_) {
    actions_ = std::make_shared<const DashboardActions>(DashboardActions{
        .startAutoCollapse = guarded(&ShellDashboard::startAutoCollapse),
        .pauseTimer = guarded(&ShellDashboard::pauseTimer),
        .resumeTimer = guarded(&ShellDashboard::resumeTimer),
        .cancelTimer = guarded(&ShellDashboard::cancelTimer),
        .hoverDone = guarded(&ShellDashboard::hoverDone),
        .dismissDone = guarded(&ShellDashboard::dismissDone),
        .focusTask = guarded(&ShellDashboard::focusTask),
        .callTileAction = guarded(&ShellDashboard::callTileAction),
    });
  }
  return actions_;
}

// 1.
void ShellDashboard::startAutoCollapse() { lifecycle_.startAutoCollapseTimer(); }

// 2.
void ShellDashboard::pauseTimer(const TimerTask& task) {
  // The entry is made before the host is asked, so a report answering the request is later than
  // the pause.
  keepPausedTimer(task.timer);
  (void)ClockAwarenessControl::pauseTimer();
  refreshTasks();
  lifecycle_.startAutoCollapseTimer();
}

// 3. Until the host reports the timer running again, or 4 s pass, it is
//    listed as not paused at its frozen time.
void ShellDashboard::resumeTimer(const TimerTask& task) {
  const std::string timerId = task.timer.id;
  // A timer without an entry counts as running, and the toggle below would pause it.
  if (!pausedEntry(timerId)) return;
  markResuming(timerId);
  // The host toggles the Clock app's one pause button.
  (void)ClockAwarenessControl::pauseTimer();
  resumeTimers_[timerId] = tk::Timer::singleShot(
      kResumeWait,
      [this, timerId] {
        resumeTimers_.erase(timerId);
        const PausedTimer* kept = pausedEntry(timerId);
        // The entry may have been released by a report, or paused again during the wait: resumed
        // at 0 s and paused at 2 s, it is no longer resuming at 4 s and must stay.
        if (!mounted() || !kept || !kept->resuming) return;
        dropPausedTimer(timerId);
        refreshTasks();
      },
      scheduler_);
  refreshTasks();
  lifecycle_.startAutoCollapseTimer();
}

// 4.
void ShellDashboard::cancelTimer(const TimerTask& task) {
  // Without its entry the timer is listed only while the clock record still holds it.
  dropPausedTimer(task.timer.id);
  (void)ClockAwarenessControl::cancelTimer();
  refreshTasks();
  lifecycle_.startAutoCollapseTimer();
}

// 5.
void ShellDashboard::hoverDone(const DownloadDoneTask& task, bool hovering) {
  const std::string& id = task.done.doneId;
  const bool listed = std::any_of(doneTasks_.begin(), doneTasks_.end(),
                                  [&id](const auto& done) { return done->done.doneId == id; });
  if (!listed) return;
  if (hovering) {
    const auto deadline = doneDeadlines_.find(id);
    if (deadline == doneDeadlines_.end()) return;
    // While held the countdown has no deadline, so a second hover keeps
    // what the first one held.
    doneRemaining_[id] = deadline->second - scheduler_.now();
    doneDeadlines_.erase(deadline);
    doneTimers_.erase(id);
    return;
  }
  const auto held = doneRemaining_.find(id);
  // Nothing is held if no hover stopped the countdown, which then runs on unchanged.
  if (held == doneRemaining_.end()) return;
  // The rest is raised to the minimum, so an entry hovered at its last instant doesn't vanish as
  // soon as the pointer leaves.
  const tk::Duration remaining = std::max(held->second, kShortestDoneRest);
  doneRemaining_.erase(held);
  startDoneTimer(id, remaining);
}

// 6.
void ShellDashboard::dismissDone(const DownloadDoneTask& task) { removeDone(task.done.doneId); }

// 7.
void ShellDashboard::focusTask(const DashboardTask& task, QRectF tileRect) {
  // Calls have no standalone window to focus, so the tap becomes the call's open action.
  if (const auto* call = dynamic_cast<const CallTask*>(&task)) {
    callTileAction(*call, CallAction::open);
    return;
  }
  // Must be set before the standalone refresh below, which lets the focused task win the slot
  // shared by now playing and the clock cards.
  standalone_.setFocusedTaskId(task.id());
  focusRect_ = tileRect.translated(kDeckInset, kDeckInset);
  // Tapping another tile replaces the timer, so the newest rectangle gets the full time.
  focusTimer_ = tk::Timer::singleShot(
      kFocusHighlight,
      [this] {
        focusTimer_ = tk::Timer();
        focusRect_.reset();
      },
      scheduler_);
  // The card of the latest finished download comes back with a fresh 5 s,
  // whichever finished tile was tapped.
  if (task.kind() == DashboardTaskKind::downloadDone && standalone_.lastDoneCard()) {
    stack_.registerActivity(*standalone_.lastDoneCard());
  }
  if (hooks_.refreshStandalone) hooks_.refreshStandalone();
  lifecycle_.startAutoCollapseTimer();
}

// 8.
void ShellDashboard::callTileAction(const CallTask& task, CallAction action) {
  (void)hooks_.calls().press(task.event, action);
  lifecycle_.startAutoCollapseTimer();
}

// Runs from the shell's tear-down and again from the destructor, where the flag makes it do
// nothing. It stops the timers but leaves the stack and the lists as they are.
void ShellDashboard::dispose() {
  if (disposed_) return;
  disposed_ = true;
  nowPlayingGate_.dispose();
  doneTimers_.clear();
  resumeTimers_.clear();
  focusTimer_.cancel();
}

}  // namespace ui

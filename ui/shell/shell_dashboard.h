#pragma once

#include <QRectF>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/calls/call_pill_controller.h"
#include "ui/providers/clock/clock_awareness_provider.h"
#include "ui/providers/dashboard/dashboard_tasks.h"
#include "ui/providers/files/download_provider.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"
#include "ui/providers/now_playing/now_playing_visibility_gate.h"
#include "ui/shell/shell_lifecycle.h"
#include "ui/shell/shell_standalone.h"

namespace ui {

// The dashboard the shell shows when nothing urgent runs: its one
// DashboardData, the task list rebuilt from the shell's latest records, the
// task state the host does not report (timers paused from the panel, finished
// downloads and their 5 s life), the highlighted tile of the last focused
// task, and the eight actions the dashboard's tiles call. Opens the
// standalone window of every task it meets for the first time. Borrows the
// stack, the lifecycle, the standalone windows and the records, which must
// outlive it. Loop-thread only; not copyable.
class ShellDashboard final {
 public:
  static constexpr tk::Duration kDoneLifetime = tk::seconds(5);
  // A finished download left by the pointer never goes sooner than this.
  static constexpr tk::Duration kShortestDoneRest = tk::seconds(1);
  // How long a resume asked from the panel waits for the host to report the timer running.
  static constexpr tk::Duration kResumeWait = tk::seconds(4);
  static constexpr tk::Duration kFocusHighlight = tk::milliseconds(440);
  // The deck's inset within the expanded card.
  static constexpr double kDeckInset = 6.0;
  static constexpr tk::Duration kNowPlayingHideDelay = tk::seconds(60);

  // The shell's latest records that the task list is built from.
  struct Records {
    const std::optional<NowPlayingSnapshot>& nowPlaying;
    const std::optional<ClockAwarenessSnapshot>& clock;
    const std::vector<DownloadTransfer>& transfers;
  };
  // What the dashboard asks of the shell around it.
  struct Hooks {
    // The call-pill controller, made on first use.
    std::function<CallPillController&()> calls;
    // Registers or removes the standalone cards.
    std::function<void()> refreshStandalone;
    // A touch of a standalone card keeps the open windows and the card alive.
    std::function<void()> touchStandalone;
  };

  ShellDashboard(ActivityStack& stack, ShellLifecycle& lifecycle, ShellStandalone& standalone, Records records,
                 Hooks hooks, tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~ShellDashboard();
  ShellDashboard(const ShellDashboard&) = delete;
  ShellDashboard& operator=(const ShellDashboard&) = delete;

  const DashboardData& data() const { return dashboard_; }
  // Applies `change` to the data, then registers the dashboard, or removes it
  // when nothing is left to show.
  void update(const std::function<DashboardData(DashboardData)>& change);
  // Rebuilds the task list from the records, then the standalone cards.
  void refreshTasks();

  // False once now playing has stayed paused for a minute: it leaves the
  // dashboard and its card until it plays again.
  bool nowPlayingVisible() const { return !nowPlayingGate_.expired(); }

  // The timers paused from the panel are listed from their kept entries only
  // until the pill collapses.
  void releasePausedTimers();
  // The clock card's callbacks keep the kept entries in step: a frozen copy
  // of `timer` as paused, resuming, or gone.
  void keepPausedTimer(const ClockRunningTimer& timer);
  void markResuming(const std::string& timerId);
  void dropPausedTimer(const std::string& timerId);

  // Lists a finished transfer for 5 s and shows its card.
  void addDoneDownload(const DownloadFinished& finished);

  // The tapped tile the focused task's card grows out of, in card
  // coordinates, for 440 ms after the tap.
  const std::optional<QRectF>& focusRect() const { return focusRect_; }
  // The dashboard's callbacks, made on first use.
  const DashboardActionsPtr& actions();

  // Stops every timer and the gate; after it no callback handed out changes anything.
  void dispose();

 private:
  struct PausedTimer {
    ClockRunningTimer timer;  // a frozen copy: no receive time
    bool resuming{false};
    // The pause or the resume request: only a report of the timer received
    // after it tells how the Clock app stands since.
    tk::WallTime since;
  };

  tk::WallTime seen(const std::string& id, bool opensWindow = true);
  PausedTimer* pausedEntry(const std::string& timerId);
  // The host's running timers minus those kept paused, in the host's order.
  std::vector<ClockRunningTimer> runningTimers() const;
  ClockRunningTimer frozen(const ClockRunningTimer& timer) const;
  void startDoneTimer(const std::string& id, tk::Duration duration);
  void removeDone(const std::string& id);
  void dismissDoneCard(const std::string& doneId, const std::string& cardId);
  bool mounted() const { return !disposed_; }
  // Wraps an action so it does nothing once the shell is gone.
  template <typename... Args>
  std::function<void(Args...)> guarded(void (ShellDashboard::*action)(Args...));

  // The eight actions.
  void startAutoCollapse();
  void pauseTimer(const TimerTask& task);
  void resumeTimer(const TimerTask& task);
  void cancelTimer(const TimerTask& task);
  void hoverDone(const DownloadDoneTask& task, bool hovering);
  void dismissDone(const DownloadDoneTask& task);
  void focusTask(const DashboardTask& task, QRectF tileRect);
  void callTileAction(const CallTask& task, CallAction action);

  ActivityStack& stack_;
  ShellLifecycle& lifecycle_;
  ShellStandalone& standalone_;
  Records records_;
  Hooks hooks_;
  tk::Scheduler& scheduler_;

  DashboardData dashboard_;
  std::map<std::string, tk::WallTime> seenAt_;
  std::vector<PausedTimer> pausedTimers_;  // in the order they were paused
  std::map<std::string, tk::Timer> resumeTimers_;
  std::vector<std::shared_ptr<const DownloadDoneTask>> doneTasks_;
  int doneCounter_{0};
  std::map<std::string, tk::Timer> doneTimers_;
  std::map<std::string, tk::WallTime> doneDeadlines_;
  std::map<std::string, tk::Duration> doneRemaining_;
  std::optional<QRectF> focusRect_;
  tk::Timer focusTimer_;
  DashboardActionsPtr actions_;
  NowPlayingVisibilityGate nowPlayingGate_;
  bool disposed_{false};
  tk::LifeGuard alive_;
};

}  // namespace ui

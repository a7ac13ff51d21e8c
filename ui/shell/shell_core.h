#pragma once

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/engine/root_view.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/foundation/stream.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/now_playing/audio_route_values.h"
#include "ui/providers/calls/call_pill_controller.h"
#include "ui/providers/clock/clock_awareness_activity.h"
#include "ui/providers/clock/clock_awareness_provider.h"
#include "ui/providers/files/download_provider.h"
#include "ui/providers/now_playing/lock_card_bridge.h"
#include "ui/providers/now_playing/now_playing_snapshot.h"
#include "ui/shell/clock_tier.h"
#include "ui/shell/shell_dashboard.h"
#include "ui/shell/shell_files.h"
#include "ui/shell/shell_lifecycle.h"
#include "ui/shell/shell_privacy.h"
#include "ui/shell/shell_standalone.h"
#include "ui/shell/shell_status.h"

namespace ui {

// The shell's state without its views: it owns the activity stack, the
// lifecycle and the controllers, runs the start-up (geometry, subscriptions,
// first frame) and the tear-down, and turns stack changes into the lifecycle's
// rules. OrbelShell's view state holds one and draws what it reports; the
// lifecycle's calls for drawing and focus reach the delegate, those for the
// standalone windows stay here. Borrows the delegate, which must outlive it.
// Loop-thread only; not copyable.
class ShellCore final : private ShellLifecycleDelegate {
 public:
  // The delay before the n-th retry of a refused geometry request: 1 s, then
  // doubling up to 30 s.
  static constexpr tk::Duration kFirstGeometryRetry = tk::seconds(1);
  static constexpr tk::Duration kLongestGeometryRetry = tk::seconds(30);

  explicit ShellCore(ShellLifecycleDelegate& delegate, tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~ShellCore() override;
  ShellCore(const ShellCore&) = delete;
  ShellCore& operator=(const ShellCore&) = delete;

  // The set-up step, once, when the shell enters the view tree: listens to the
  // stack, takes over the window channel's two host calls and starts the
  // bootstrap without waiting for it.
  void start();
  // The tear-down, once: after it no timer, stream or host reply changes anything.
  void dispose();

  ActivityStack& stack() { return stack_; }
  const ActivityStack& stack() const { return stack_; }
  ShellLifecycle& lifecycle() { return lifecycle_; }
  const ShellLifecycle& lifecycle() const { return lifecycle_; }
  // Made on first use over the shell's stack.
  CallPillController& calls();
  const CallPillController* callsIfMade() const { return calls_.get(); }
  // The microphone, camera and screen-recording indicators and their dots.
  ShellPrivacy& privacy() { return privacy_; }
  const ShellPrivacy& privacy() const { return privacy_; }
  // The shelf and screenshot rules and what they remember.
  const ShellFiles& files() const { return files_; }
  // The running tasks' standalone windows.
  ShellStandalone& standalone() { return standalone_; }
  const ShellStandalone& standalone() const { return standalone_; }

  // The latest arbitrated now playing and audio route, once subscribed.
  const std::optional<NowPlayingSnapshot>& nowPlaying() const { return nowPlaying_; }
  const std::optional<AudioRouteSnapshot>& audioRoute() const { return audioRoute_; }
  // The latest active transfers.
  const std::vector<DownloadTransfer>& transfers() const { return transfers_; }
  // The latest Clock-app state, once one arrived.
  const std::optional<ClockAwarenessSnapshot>& clock() const { return clock_; }

  // The dashboard's data, tasks and actions.
  ShellDashboard& dashboard() { return dashboard_; }
  const ShellDashboard& dashboard() const { return dashboard_; }
  // Applies `change` to the dashboard's data and registers or removes the
  // dashboard to match: how the status rules reach it.
  void updateDashboard(const std::function<DashboardData(DashboardData)>& change);
  // What the clock card calls after its own control call, bound to `timer`,
  // the card's first open timer (none while only the stopwatch is open):
  // each keeps the shell's paused timers in step, then touches the card.
  struct ClockCardCallbacks {
    std::function<void()> cancel;
    std::function<void()> pause;
    std::function<void()> resume;
  };
  ClockCardCallbacks clockCardCallbacks(const std::optional<ClockRunningTimer>& timer);

  // The dashboard tile the focused task's card grows out of, in card
  // coordinates, for 440 ms after the tap; none otherwise.
  const std::optional<QRectF>& focusRect() const { return dashboard_.focusRect(); }

  // The expanded pill's key rule: a Space press over now playing toggles
  // playback and restarts the auto-collapse countdown. True when handled.
  bool handleKeyEvent(const tk::KeyEvent& event);

  // The top activity's running countdown deadline, taken at every stack change.
  std::optional<tk::WallTime> alertDeadline() const { return alertDeadline_; }
  // Where the hold cue over `activity` drains to: its countdown's end when it
  // has a lifetime; else, while no task is focused, the end of its task's
  // standalone window; else none (no hold cue).
  std::optional<tk::WallTime> topDeadline(const Activity& activity) const;
  // True once the streams are subscribed (the bootstrap got its geometry).
  bool isSubscribed() const { return subscribed_; }

 private:
  // ShellLifecycleDelegate
  void lifecycleChanged() override { delegate_.lifecycleChanged(); }
  void expansionStarted() override { delegate_.expansionStarted(); }
  void collapseStarted() override { delegate_.collapseStarted(); }
  void extendStandaloneWindows() override;
  void collapseInteractionEnded() override;

  // Registers or removes the downloads, now-playing and clock cards by their
  // windows and the clock tier.
  void refreshStandalone();
  ClockTierWinner clockTierWinner(bool nowPlayingOpen, bool stopwatchOpen,
                                  const std::optional<ClockRunningTimer>& timer) const;
  void showClockCard(ClockAwarenessView view, std::vector<ClockRunningTimer> openTimers, bool stopwatchOpen,
                     const std::optional<ClockRunningTimer>& timer);
  // One clock-card callback: `timerPart` for the card's timer, when it has
  // one, then the touch.
  std::function<void()> clockCallback(std::optional<ClockRunningTimer> timer,
                                      std::function<void(const ClockRunningTimer&)> timerPart);
  // Keeps the open standalone cards and the card's auto-collapse alive: every
  // touch of a standalone card.
  void touchStandalone();
  void handleDownload(const DownloadEvent& event);
  void addDoneDownload(const DownloadFinished& finished);
  void onStackChanged();
  void bootstrap();
  void retryGeometryLater();
  void subscribeStreams();
  void trackAlertDeadline();
  void handleMediaKey();
  void refreshDashboardTasks();
  bool nowPlayingOnTop() const;

  ShellLifecycleDelegate& delegate_;
  tk::Scheduler& scheduler_;
  ActivityStack stack_;
  ShellLifecycle lifecycle_;
  std::unique_ptr<CallPillController> calls_;
  LockCardBridge lockCard_;
  ShellPrivacy privacy_;
  ShellStandalone standalone_;
  ShellFiles files_;

  std::optional<tk::WallTime> alertDeadline_;
  std::optional<ActivityStack::ListenerId> stackListener_;
  tk::Subscription callEvents_;
  std::optional<NowPlayingSnapshot> nowPlaying_;
  std::optional<AudioRouteSnapshot> audioRoute_;
  std::optional<ClockAwarenessSnapshot> clock_;
  std::vector<DownloadTransfer> transfers_;
  // Every stream but the calls', in the order they were subscribed.
  std::vector<tk::Subscription> streams_;
  tk::Timer geometryRetry_;
  tk::Duration nextGeometryRetry_{kFirstGeometryRetry};
  bool started_{false};
  bool subscribed_{false};
  bool disposed_{false};
  ShellDashboard dashboard_;
  // The status and clock alerts and what they remember.
  ShellStatus status_;
  tk::LifeGuard alive_;
};

}  // namespace ui

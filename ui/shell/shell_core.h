#pragma once

#include <memory>
#include <optional>

#include "toolkit/engine/root_view.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/foundation/stream.h"
#include "ui/engine/activity_stack.h"
#include "ui/providers/audio_route_values.h"
#include "ui/providers/call_pill_controller.h"
#include "ui/providers/lock_card_bridge.h"
#include "ui/providers/now_playing_snapshot.h"
#include "ui/shell/shell_lifecycle.h"

namespace ui {

// The shell's state without its views: it owns the activity stack, the
// lifecycle and the controllers, runs the start-up (geometry, subscriptions,
// first frame) and the tear-down, and turns stack changes into the lifecycle's
// rules. OrbelShell's view state holds one and draws what it reports.
// Borrows the delegate, which must outlive it. Loop-thread only; not copyable.
class ShellCore final {
 public:
  // The delay before the n-th retry of a refused geometry request: 1 s, then
  // doubling up to 30 s.
  static constexpr tk::Duration kFirstGeometryRetry = tk::seconds(1);
  static constexpr tk::Duration kLongestGeometryRetry = tk::seconds(30);

  explicit ShellCore(ShellLifecycleDelegate& delegate, tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~ShellCore();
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

  // The latest arbitrated now playing and audio route, once subscribed.
  const std::optional<NowPlayingSnapshot>& nowPlaying() const { return nowPlaying_; }
  const std::optional<AudioRouteSnapshot>& audioRoute() const { return audioRoute_; }

  // The expanded pill's key rule: a Space press over now playing toggles
  // playback and restarts the auto-collapse countdown. True when handled.
  bool handleKeyEvent(const tk::KeyEvent& event);

  // The top activity's running countdown deadline, taken at every stack change.
  std::optional<tk::WallTime> alertDeadline() const { return alertDeadline_; }
  // True once the streams are subscribed (the bootstrap got its geometry).
  bool isSubscribed() const { return subscribed_; }

 private:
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

  std::optional<tk::WallTime> alertDeadline_;
  std::optional<ActivityStack::ListenerId> stackListener_;
  tk::Subscription callEvents_;
  std::optional<NowPlayingSnapshot> nowPlaying_;
  std::optional<AudioRouteSnapshot> audioRoute_;
  tk::Subscription nowPlayingEvents_;
  tk::Subscription audioRouteEvents_;
  tk::Timer geometryRetry_;
  tk::Duration nextGeometryRetry_{kFirstGeometryRetry};
  bool started_{false};
  bool subscribed_{false};
  bool disposed_{false};
  tk::LifeGuard alive_;
};

}  // namespace ui

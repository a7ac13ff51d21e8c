#include "ui/shell/shell_core.h"

#include <algorithm>

#include "channels/now_playing_keys.h"

#include "ui/providers/audio_route_provider.h"
#include "ui/providers/call_activity.h"
#include "ui/providers/call_provider.h"
#include "ui/providers/call_simulator.h"
#include "ui/providers/now_playing_provider.h"
#include "ui/shell/orbel_window_channel.h"

namespace ui {

ShellCore::ShellCore(ShellLifecycleDelegate& delegate, tk::Scheduler& scheduler)
    : delegate_(delegate),
      scheduler_(scheduler),
      stack_(scheduler),
      lifecycle_(stack_, delegate, scheduler),
      lockCard_(scheduler) {}

ShellCore::~ShellCore() { dispose(); }

CallPillController& ShellCore::calls() {
  // Call lengths are measured on the stack's clock, so a refresh and an end
  // read the same time as the countdowns.
  if (!calls_) {
    calls_ = std::make_unique<CallPillController>(stack_, buildCallActivity, nullptr,
                                                  [this] { return scheduler_.now(); });
  }
  return *calls_;
}

void ShellCore::start() {
  if (started_ || disposed_) return;
  started_ = true;
  // 1.
  stackListener_ = stack_.addListener([this] { onStackChanged(); });
  // 2.
  OrbelWindowChannel::ensureDispatcherInstalled();
  OrbelWindowChannel::setOutsideClickCallback([this] { lifecycle_.handleOutsideClick(); });
  OrbelWindowChannel::setScreenChangedCallback([this](const NotchGeometry& g) { lifecycle_.handleScreenChange(g); });
  // 3.
  NowPlayingProvider::setMediaKeyHandler([this](const std::string&) { handleMediaKey(); });
  // 4.
  bootstrap();
}

void ShellCore::bootstrap() {
  // 1. No time-out: the host answers once it knows its screen.
  OrbelWindowChannel::notchGeometry().then([this, weak = alive_.handle()](const tk::Result<NotchGeometry>& reply) {
    if (weak.expired() || disposed_) return;
    if (!reply.ok()) {
      retryGeometryLater();
      return;
    }
    // 2.
    subscribeStreams();
    // 3. The geometry is stored and the first frame sent only now, after
    //    every subscription exists.
    lifecycle_.setGeometry(reply.value());
    (void)lifecycle_.applyFrame(false);
  });
}

void ShellCore::retryGeometryLater() {
  // The host may have no screen yet (a display waking, a headless start); ask
  // again, less and less often, until it has one.
  const tk::Duration delay = nextGeometryRetry_;
  nextGeometryRetry_ = std::min(nextGeometryRetry_ * 2, kLongestGeometryRetry);
  geometryRetry_ = tk::Timer::singleShot(
      delay,
      [this] {
        geometryRetry_ = tk::Timer();
        if (!disposed_) bootstrap();
      },
      scheduler_);
}

void ShellCore::subscribeStreams() {
  if (subscribed_) return;
  subscribed_ = true;
  // The lock-card bridge starts first, then the streams subscribe in this
  // order: now playing, audio route, battery, Bluetooth battery, Bluetooth
  // classic, calls, microphone, camera, screen capture, clock, Wi-Fi,
  // weather, downloads, calamity alerts, shelf, screenshot. The streams
  // before the calls go above the calls, the rest below the simulator.
  lockCard_.start();
  nowPlayingEvents_ = NowPlayingProvider::updates().listen([this](const std::optional<NowPlayingSnapshot>& snapshot) {
    nowPlaying_ = snapshot;
    lockCard_.nowPlaying(snapshot);
    refreshDashboardTasks();
  });
  audioRouteEvents_ = AudioRouteProvider::updates().listen([this](const std::optional<AudioRouteSnapshot>& route) {
    audioRoute_ = route;
    lockCard_.audioRoute(route);
    refreshDashboardTasks();
  });

  // Calls: the dashboard's task refresh becomes the controller's change callback.
  CallPillController& controller = calls();
  callEvents_ = CallProvider::updates().listen([&controller](const CallEvent& event) { controller.handle(event); });
  (void)CallSimulator::start(
      [this](bool hovered) {
        if (hovered) {
          lifecycle_.handleHoverEnter();
        } else {
          lifecycle_.handleHoverExit();
        }
      },
      [this](bool expanded) { lifecycle_.simulateView(expanded); });
}

void ShellCore::onStackChanged() {
  if (disposed_) return;
  delegate_.lifecycleChanged();
  // The alert deadline, then the screenshot rule, then the lifecycle rules.
  trackAlertDeadline();
  // The screenshot rule goes here: a shown screenshot whose entry is gone is
  // forgotten and the screenshot source cleared.
  lifecycle_.stackChanged();
}

void ShellCore::refreshDashboardTasks() {
  // The dashboard's task list is rebuilt here once the dashboard exists.
}

bool ShellCore::nowPlayingOnTop() const {
  const auto top = stack_.top();
  return top && top->id == kNowPlayingActivityId;
}

void ShellCore::handleMediaKey() {
  if (disposed_) return;
  if (nowPlayingOnTop() && lifecycle_.isExpanded()) lifecycle_.startAutoCollapseTimer();
}

bool ShellCore::handleKeyEvent(const tk::KeyEvent& event) {
  constexpr int kSpaceKey = 32;
  if (disposed_ || event.kind != tk::KeyEvent::Kind::down || event.key != kSpaceKey || !nowPlayingOnTop()) return false;
  (void)NowPlayingProvider::send(now_playing::kCommandToggle);
  lifecycle_.startAutoCollapseTimer();
  return true;
}

void ShellCore::trackAlertDeadline() {
  auto top = stack_.top();
  alertDeadline_ = top ? stack_.deadlineOf(top->id) : std::nullopt;
}

void ShellCore::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // In the order the shell tears down: the stack listener, the window
  // channel's slots (and the media-key handler), the call events, the
  // lifecycle's timers, the other subscriptions and the lock-card bridge.
  if (stackListener_) stack_.removeListener(*stackListener_);
  stackListener_.reset();
  if (started_) {
    OrbelWindowChannel::setOutsideClickCallback(nullptr);
    OrbelWindowChannel::setScreenChangedCallback(nullptr);
    NowPlayingProvider::setMediaKeyHandler(nullptr);
  }
  callEvents_.cancel();
  geometryRetry_.cancel();
  lifecycle_.dispose();
  nowPlayingEvents_.cancel();
  audioRouteEvents_.cancel();
  lockCard_.dispose();
}

}  // namespace ui

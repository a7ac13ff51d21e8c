#include "ui/shell/shell_core.h"

#include <algorithm>

#include "channels/now_playing_keys.h"

#include "ui/providers/audio_route_provider.h"
#include "ui/providers/call_activity.h"
#include "ui/providers/call_provider.h"
#include "ui/providers/call_simulator.h"
#include "ui/providers/download_activity.h"
#include "ui/providers/now_playing_provider.h"
#include "ui/providers/screenshot_provider.h"
#include "ui/providers/shelf_provider.h"
#include "ui/providers/status_providers.h"
#include "ui/shell/orbel_window_channel.h"

namespace ui {

ShellCore::ShellCore(ShellLifecycleDelegate& delegate, tk::Scheduler& scheduler)
    : delegate_(delegate),
      scheduler_(scheduler),
      stack_(scheduler),
      lifecycle_(stack_, *this, scheduler),
      lockCard_(scheduler),
      privacy_(stack_, scheduler),
      standalone_(
          stack_, [this] { return lifecycle_.pointerInside(); }, [this] { refreshStandalone(); }, scheduler),
      files_(stack_, lifecycle_, privacy_.screenCapture()) {}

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

  microphoneEvents_ = MicrophoneActivityProvider::updates().listen(
      [this](const bool& inUse) { privacy_.microphone().handle(inUse); });
  cameraEvents_ = CameraActivityProvider::updates().listen([this](const bool& inUse) { privacy_.camera().handle(inUse); });
  screenCaptureEvents_ = ScreenCaptureActivityProvider::updates().listen([this](const bool& inUse) {
    privacy_.screenCapture().handle(inUse);
    // A recording may end in a screenshot file: the catcher looks at once.
    if (inUse) ScreenshotControl::lookForNew();
  });
  downloadEvents_ = DownloadProvider::updates().listen([this](const DownloadEvent& event) { handleDownload(event); });
  shelfEvents_ = ShelfProvider::updates().listen([this](const ShelfSnapshot& shelf) { files_.handleShelf(shelf); });
  screenshotEvents_ = ScreenshotProvider::updates().listen(
      [this](const ScreenshotSnapshot& screenshot) { files_.handleScreenshot(screenshot); });
}

void ShellCore::onStackChanged() {
  if (disposed_) return;
  delegate_.lifecycleChanged();
  // The alert deadline, then the screenshot rule, then the lifecycle rules.
  trackAlertDeadline();
  files_.stackChanged();
  lifecycle_.stackChanged();
}

void ShellCore::extendStandaloneWindows() {
  if (!disposed_) standalone_.extend();
}

void ShellCore::collapseInteractionEnded() {
  if (disposed_) return;
  const bool wasFocused = standalone_.endInteraction();
  // The timers paused from the card are released here once the dashboard keeps them.
  if (wasFocused) refreshStandalone();
}

void ShellCore::touchStandalone() {
  if (disposed_) return;
  standalone_.extend();
  lifecycle_.startAutoCollapseTimer();
}

void ShellCore::refreshStandalone() {
  if (disposed_) return;
  // 2. The downloads card while some transfer's window is open.
  const bool downloadOpen = std::any_of(transfers_.begin(), transfers_.end(), [this](const DownloadTransfer& t) {
    return standalone_.isOpen("download:" + t.id);
  });
  if (downloadOpen) {
    stack_.registerActivity(
        buildDownloadActivity(transfers_, [this, weak = alive_.handle()] {
          if (!weak.expired()) touchStandalone();
        }));
  } else {
    stack_.remove("downloads");
  }
  // The now-playing and clock cards are registered or removed here, by their
  // windows and the clock tier, once the clock card's builder exists.
  // 9.
  standalone_.scheduleTimer();
}

void ShellCore::handleDownload(const DownloadEvent& event) {
  if (disposed_) return;
  if (const auto* active = std::get_if<DownloadsActive>(&event)) {
    transfers_ = active->transfers;
    refreshDashboardTasks();
    return;
  }
  // A transfer that failed or was cancelled leaves no card.
  const auto& finished = std::get<DownloadFinished>(event);
  if (finished.completed) addDoneDownload(finished);
}

void ShellCore::addDoneDownload(const DownloadFinished& finished) {
  // The dashboard lists the finished task, with its 5 s removal timer, here
  // once it keeps its tasks. The card's id is its builder's own.
  auto weak = alive_.handle();
  auto cardId = std::make_shared<std::string>();
  Activity card = buildDownloadCompleteActivity(
      finished.kind, finished.name,
      [this, weak] {
        if (!weak.expired()) touchStandalone();
      },
      // The card may call it after it has gone, or after the shell has.
      [this, weak, cardId] {
        if (weak.expired() || disposed_) return;
        const auto top = stack_.top();
        const bool onTop = top && top->id == *cardId;
        stack_.remove(*cardId);
        if (onTop && lifecycle_.isExpanded()) lifecycle_.collapse();
      },
      finished.operation, finished.path, finished.sizeBytes);
  *cardId = card.id;
  standalone_.setLastDoneCard(card);
  stack_.registerActivity(std::move(card));
}

std::optional<tk::WallTime> ShellCore::topDeadline(const Activity& activity) const {
  // 1.
  if (activity.lifetime) return alertDeadline_;
  // 2. A focused task stays until the pill collapses: nothing drains.
  if (!standalone_.focusedTaskId()) return standalone_.deadlineFor(activity.id);
  // 3.
  return std::nullopt;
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
  // channel's slots (and the media-key handler), the privacy indicators, the
  // call events, the lifecycle's timers, the other subscriptions, the
  // lock-card bridge and the standalone timer.
  if (stackListener_) stack_.removeListener(*stackListener_);
  stackListener_.reset();
  if (started_) {
    OrbelWindowChannel::setOutsideClickCallback(nullptr);
    OrbelWindowChannel::setScreenChangedCallback(nullptr);
    NowPlayingProvider::setMediaKeyHandler(nullptr);
  }
  privacy_.dispose();
  callEvents_.cancel();
  geometryRetry_.cancel();
  lifecycle_.dispose();
  nowPlayingEvents_.cancel();
  audioRouteEvents_.cancel();
  files_.dispose();
  microphoneEvents_.cancel();
  cameraEvents_.cancel();
  screenCaptureEvents_.cancel();
  downloadEvents_.cancel();
  shelfEvents_.cancel();
  screenshotEvents_.cancel();
  lockCard_.dispose();
  standalone_.dispose();
}

}  // namespace ui

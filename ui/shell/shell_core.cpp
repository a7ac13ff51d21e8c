#include "ui/shell/shell_core.h"

#include <algorithm>
#include <iterator>

#include "channels/now_playing_keys.h"

#include "ui/providers/now_playing/audio_route_provider.h"
#include "ui/providers/calls/call_activity.h"
#include "ui/providers/calls/call_provider.h"
#include "ui/providers/calls/call_simulator.h"
#include "ui/providers/files/download_activity.h"
#include "ui/providers/now_playing/card/now_playing_activity.h"
#include "ui/providers/now_playing/now_playing_provider.h"
#include "ui/providers/files/screenshot_provider.h"
#include "ui/providers/files/shelf_provider.h"
#include "ui/providers/status/status_providers.h"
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
      files_(stack_, lifecycle_, privacy_.screenCapture()),
      dashboard_(stack_, lifecycle_, standalone_, ShellDashboard::Records{nowPlaying_, clock_, transfers_},
                 ShellDashboard::Hooks{.calls = [this]() -> CallPillController& { return calls(); },
                                       .refreshStandalone = [this] { refreshStandalone(); },
                                       .touchStandalone = [this] { touchStandalone(); }},
                 scheduler),
      status_(stack_, scheduler, [this](const ShellStatus::DashboardChange& change) { updateDashboard(change); }) {}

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
  streams_.push_back(NowPlayingProvider::updates().listen([this](const std::optional<NowPlayingSnapshot>& snapshot) {
    nowPlaying_ = snapshot;
    lockCard_.nowPlaying(snapshot);
    refreshDashboardTasks();
  }));
  streams_.push_back(AudioRouteProvider::updates().listen([this](const std::optional<AudioRouteSnapshot>& route) {
    audioRoute_ = route;
    lockCard_.audioRoute(route);
    refreshDashboardTasks();
  }));
  streams_.push_back(
      BatteryProvider::updates().listen([this](const BatterySnapshot& battery) { status_.handleBattery(battery); }));
  streams_.push_back(BluetoothBatteryProvider::updates().listen(
      [this](const std::vector<BluetoothDeviceBattery>& devices) { status_.handleBluetoothBatteries(devices); }));
  streams_.push_back(BluetoothClassicProvider::updates().listen(
      [this](const BluetoothClassicEvent& event) { status_.handleBluetoothClassic(event); }));

  // Calls: the dashboard's task refresh becomes the controller's change callback.
  CallPillController& controller = calls();
  controller.setOnChanged([this] { refreshDashboardTasks(); });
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

  streams_.push_back(MicrophoneActivityProvider::updates().listen(
      [this](const bool& inUse) { privacy_.microphone().handle(inUse); }));
  streams_.push_back(
      CameraActivityProvider::updates().listen([this](const bool& inUse) { privacy_.camera().handle(inUse); }));
  streams_.push_back(ScreenCaptureActivityProvider::updates().listen([this](const bool& inUse) {
    privacy_.screenCapture().handle(inUse);
    // A recording may end in a screenshot file: the catcher looks at once.
    if (inUse) ScreenshotControl::lookForNew();
  }));
  streams_.push_back(ClockAwarenessProvider::updates().listen([this](const ClockAwarenessSnapshot& snapshot) {
    clock_ = snapshot;
    status_.handleClock(snapshot);
    refreshDashboardTasks();
  }));
  streams_.push_back(
      WiFiConnectionProvider::updates().listen([this](const WiFiConnectionEvent& event) { status_.handleWiFi(event); }));
  streams_.push_back(
      WeatherProvider::updates().listen([this](const WeatherSnapshot& weather) { status_.handleWeather(weather); }));
  streams_.push_back(DownloadProvider::updates().listen([this](const DownloadEvent& event) { handleDownload(event); }));
  streams_.push_back(
      CalamityAlertProvider::updates().listen([this](const CalamityAlert& alert) { status_.handleCalamity(alert); }));
  streams_.push_back(ShelfProvider::updates().listen([this](const ShelfSnapshot& shelf) { files_.handleShelf(shelf); }));
  streams_.push_back(ScreenshotProvider::updates().listen(
      [this](const ScreenshotSnapshot& screenshot) { files_.handleScreenshot(screenshot); }));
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
  dashboard_.releasePausedTimers();
  if (wasFocused) refreshStandalone();
}

void ShellCore::touchStandalone() {
  if (disposed_) return;
  standalone_.extend();
  lifecycle_.startAutoCollapseTimer();
}

void ShellCore::refreshStandalone() {
  if (disposed_) return;
  auto weak = alive_.handle();
  auto touch = [this, weak] {
    if (!weak.expired()) touchStandalone();
  };
  // 2. The downloads card while some transfer's window is open.
  const bool downloadOpen = std::any_of(transfers_.begin(), transfers_.end(), [this](const DownloadTransfer& t) {
    return standalone_.isOpen("download:" + t.id);
  });
  if (downloadOpen) {
    stack_.registerActivity(buildDownloadActivity(transfers_, touch));
  } else {
    stack_.remove("downloads");
  }
  // 3.
  const bool nowPlayingOpen =
      nowPlaying_ && dashboard_.nowPlayingVisible() && standalone_.isOpen(kNowPlayingActivityId);
  // 4.
  std::vector<ClockRunningTimer> openTimers;
  if (clock_) {
    std::copy_if(clock_->timers.begin(), clock_->timers.end(), std::back_inserter(openTimers),
                 [this](const ClockRunningTimer& t) { return standalone_.isOpen("timer:" + t.id); });
  }
  const bool stopwatchOpen = clock_ && clock_->stopwatch && standalone_.isOpen("stopwatch");
  const std::optional<ClockRunningTimer> timer =
      openTimers.empty() ? std::nullopt : std::optional<ClockRunningTimer>(openTimers.front());
  // 5. and 6.
  const ClockTierWinner winner = clockTierWinner(nowPlayingOpen, stopwatchOpen, timer);
  if (winner == ClockTierWinner::nowPlaying || winner == ClockTierWinner::none) {
    // 7.
    standalone_.setClockView(std::nullopt);
    stack_.remove(standalone_.clockActivityId());
    if (winner == ClockTierWinner::nowPlaying && nowPlaying_) {
      stack_.registerActivity(buildNowPlayingActivity(*nowPlaying_, audioRoute_, touch));
    } else {
      stack_.remove(kNowPlayingActivityId);
    }
  } else {
    // 8.
    const ClockAwarenessView view =
        winner == ClockTierWinner::timer ? ClockAwarenessView::timer : ClockAwarenessView::stopwatch;
    showClockCard(view, std::move(openTimers), stopwatchOpen, timer);
  }
  // 9.
  standalone_.scheduleTimer();
}

ClockTierWinner ShellCore::clockTierWinner(bool nowPlayingOpen, bool stopwatchOpen,
                                           const std::optional<ClockRunningTimer>& timer) const {
  // 5. The task picked from the dashboard wins while it is open.
  const std::optional<std::string>& focused = standalone_.focusedTaskId();
  if (focused == kNowPlayingActivityId && nowPlayingOpen) return ClockTierWinner::nowPlaying;
  if (focused == "stopwatch" && stopwatchOpen) return ClockTierWinner::stopwatch;
  if (focused && focused->starts_with("timer:") && timer) return ClockTierWinner::timer;
  // 6. A timer the user is working from its card keeps the slot.
  if (standalone_.timerInteraction() && timer) return ClockTierWinner::timer;
  return resolveClockTierWinner(stopwatchOpen, nowPlayingOpen,
                                timer ? std::optional<tk::Duration>(timer->remaining) : std::nullopt);
}

void ShellCore::showClockCard(ClockAwarenessView view, std::vector<ClockRunningTimer> openTimers, bool stopwatchOpen,
                              const std::optional<ClockRunningTimer>& timer) {
  if (!clock_) return;
  const std::optional<std::string> previousId = standalone_.setClockView(view);
  stack_.remove(kNowPlayingActivityId);
  // The card shows only the open tasks; ringing flags and alarms stay.
  ClockAwarenessSnapshot snapshot = *clock_;
  snapshot.timers = std::move(openTimers);
  if (!stopwatchOpen) snapshot.stopwatch.reset();
  ClockCardCallbacks callbacks = clockCardCallbacks(timer);
  stack_.registerActivity(buildClockAwarenessActivity(snapshot, view, standalone_.clockGeneration(),
                                                      std::move(callbacks.cancel), std::move(callbacks.pause),
                                                      std::move(callbacks.resume)));
  // Only one clock card is ever registered.
  if (previousId) stack_.remove(*previousId);
}

ShellCore::ClockCardCallbacks ShellCore::clockCardCallbacks(const std::optional<ClockRunningTimer>& timer) {
  return ClockCardCallbacks{
      .cancel = clockCallback(timer,
                              [this](const ClockRunningTimer& t) {
                                standalone_.setTimerInteraction(false);
                                dashboard_.dropPausedTimer(t.id);
                              }),
      .pause = clockCallback(timer,
                             [this](const ClockRunningTimer& t) {
                               standalone_.setTimerInteraction(true);
                               dashboard_.keepPausedTimer(t);
                             }),
      .resume = clockCallback(timer,
                              [this](const ClockRunningTimer& t) {
                                standalone_.setTimerInteraction(false);
                                dashboard_.markResuming(t.id);
                              }),
  };
}

std::function<void()> ShellCore::clockCallback(std::optional<ClockRunningTimer> timer,
                                               std::function<void(const ClockRunningTimer&)> timerPart) {
  return [this, weak = alive_.handle(), timer = std::move(timer), timerPart = std::move(timerPart)] {
    if (weak.expired() || disposed_) return;
    // A card with only the stopwatch open has no timer to keep in step, and
    // never a paused entry for a timer that is not there.
    if (timer) timerPart(*timer);
    touchStandalone();
  };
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

void ShellCore::addDoneDownload(const DownloadFinished& finished) { dashboard_.addDoneDownload(finished); }

void ShellCore::updateDashboard(const std::function<DashboardData(DashboardData)>& change) {
  if (!disposed_) dashboard_.update(change);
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
  if (!disposed_) dashboard_.refreshTasks();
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
  // call events, the lifecycle's timers, the dashboard's gate and timers, the
  // other subscriptions, the lock-card bridge and the standalone timer.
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
  dashboard_.dispose();
  files_.dispose();
  status_.dispose();
  for (tk::Subscription& stream : streams_) stream.cancel();
  lockCard_.dispose();
  standalone_.dispose();
}

}  // namespace ui

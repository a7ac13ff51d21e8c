/*
 * Runs the pill panel from waking to drop handling. Waking creates the view controller, installs
 * it as the panel's content, registers the channels on its messenger, configures and places the
 * panel, then schedules the tries to move it into the private space. Afterwards the window channel
 * drives setInteractive() and setPillFrame(), while drags are answered with the help of the
 * screenshot and shelf sources. The first setPillFrame() also sets placedByUi_, which lets a later
 * paint release the task held by afterFirstFrame(). Callbacks given to the scheduler go through
 * lifeGuard_, because they may come due after this object is gone.
 */
#include "macos/Runner/panel/MainPanelWindow.h"

#include <QEvent>
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "channels/battery_keys.h"
#include "channels/bluetooth_battery_keys.h"
#include "channels/bluetooth_classic_keys.h"
#include "channels/calamity_alert_keys.h"
#include "channels/screenshot_keys.h"
#include "channels/window_keys.h"
#include "channels/weather_keys.h"
#include "channels/wifi_connection_keys.h"
#include "macos/Runner/lock_card/LockScreenCard.h"
#include "macos/Runner/panel/OrbelSpace.h"
#include "macos/Runner/panel/StatusItemController.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

namespace {

// Seconds to a duration without overflowing for absurdly long animations.
tk::Duration durationFromSeconds(double seconds) {
  // The ceiling is half the 64-bit range read as microseconds, about 4.6 trillion seconds.
  // Clamping there comes before the conversion, since turning an out-of-range double into an
  // integer is undefined.
  constexpr double kMaxSeconds = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2) / 1'000'000.0;
  // The negated test also catches NaN, for which every comparison is false, so NaN gives zero just
  // as zero and negative values do.
  if (!(seconds > 0)) return tk::Duration(0);
  if (seconds >= kMaxSeconds) return tk::Duration(std::numeric_limits<std::int64_t>::max() / 2);
  return tk::seconds(seconds);
}

// Tells of every paint of the widget it filters.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(std::function<void()> painted) : painted_(std::move(painted)) {}
  // Qt calls a filter before the widget handles the event, so painted_ runs ahead of the paint
  // itself. Returning false lets the event go on to the widget.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted_();
    return false;
  }

 private:
  std::function<void()> painted_;
};

}  // namespace

// Each source is built from services_, so that field has to stay declared ahead of them. The key
// policy captures this object, which is why the destructor clears it.
MainPanelWindow::MainPanelWindow(const HostServices& services, QString appLibraryPath)
    : services_(services),
      appLibraryPath_(std::move(appLibraryPath)),
      batteryStreamHandler_(services_.powerSources),
      nowPlayingChannel_(NowPlayingServices{services_.coreAudio, services_.processPaths, services_.bundleIdentifiers,
                                            services_.runningApplications, services_.accessibility,
                                            services_.scriptRunner, services_.eventMonitors},
                         services_.resourcesFolder),
      audioRouteChannel_(services_.coreAudio),
      bluetoothBatteryChannel_(services_.bluetoothLE, services_.scheduler),
      bluetoothClassicChannel_(services_.bluetoothClassic, services_.systemLogTool, services_.scheduler),
      microphoneActivityChannel_(services_.coreAudio),
      cameraActivityChannel_(services_.systemLogTool, services_.scheduler),
      screenCaptureActivityChannel_(services_.systemLogTool, services_.scheduler),
      wifiConnectionChannel_(services_.wifiClient, services_.locationServices, services_.scheduler),
      clockActivityChannel_(ClockServices{services_.preferences, services_.accessibility,
                                          services_.runningApplications, services_.systemLogTool,
                                          services_.scheduler}),
      weatherChannel_(services_.httpClient, services_.locationProvider, services_.scheduler,
                      services_.feedAddresses.forecast),
      calamityAlertChannel_(services_.httpClient, services_.locationProvider, services_.scheduler,
                            services_.feedAddresses.earthquakes, services_.feedAddresses.disasters),
      shelfChannel_(services_.scheduler, services_.panel, services_.userFolders, services_.volumes),
      screenshotChannel_(services_.scheduler, services_.panel, services_.userFolders, services_.preferences,
                         services_.screenCaptureQuery, services_.fileViewer),
      downloadProgressChannel_(services_.scheduler, services_.userFolders, services_.transferProgress,
                               services_.fileViewer),
      callActivityChannel_(CallActivityServices{services_.coreAudio, services_.processPaths,
                                                services_.bundleIdentifiers, services_.runningApplications,
                                                services_.accessibility, services_.scriptRunner,
                                                services_.systemLogTool, services_.scheduler}),
      lockCardChannel_(services_.lockScreenCard, services_.runningApplications, services_.scheduler) {
  // The 17 source objects are built with their fields, in declaration order;
  // none starts any work before it is registered.
  services_.panel.setKeyPolicy([this] { return canBecomeKeyWindow(); });
}

MainPanelWindow::~MainPanelWindow() {
  if (paintWatch_ && hostViewController_) hostViewController_->removeEventFilter(paintWatch_.get());
  // The panel comes from services_ and is not destroyed here, so whatever leads from it back to
  // this object is taken off first.
  services_.panel.setOutline(nullptr);
  services_.panel.setDragDestination(nullptr);
  services_.panel.setKeyPolicy(nullptr);
  // Destroying the window channel clears its handler on the view controller's messenger, so it has
  // to go while the view controller still exists.
  windowChannel_.reset();
  // The panel was given a plain pointer to the view controller, which is destroyed with the fields
  // right after this body.
  services_.panel.setContentView(nullptr);
}

void MainPanelWindow::awakeFromNib() {
  // A second run would replace the view controller whose messenger the channels are registered on.
  // The flag is set before any work, so a nested call returns here too.
  if (awake_) return;
  awake_ = true;

  // 1. Keep the system from throttling the panel's timers and drawing.
  if (!napActivity_) {
    napActivity_ = services_.application.beginActivity(kNapActivityOptions, QString::fromLatin1(kNapActivityReason));
  }

  // 2. The view controller starts the engine, which loads the UI layer.
  hostViewController_ = std::make_unique<tk::ViewController>(nullptr, appLibraryPath_);
  // With no background of its own, the widget leaves the parts that the UI layer does not paint
  // see-through.
  hostViewController_->setAttribute(Qt::WA_TranslucentBackground);
  hostViewController_->setAutoFillBackground(false);
  // Without tracking, Qt reports mouse moves only while a button is held, and plain hovering would
  // go unnoticed.
  hostViewController_->setMouseTracking(true);

  // 3. Installing the content must not change the panel's size.
  const QRectF frameBefore = services_.panel.frame();
  services_.panel.setContentView(hostViewController_.get());
  services_.panel.setFrame(frameBefore);

  // 4. to 21.
  registerChannels(hostViewController_->messenger());

  // 22.
  configureAsOrbelPanel();
  // 23. The first try runs a quarter of a second from now.
  attachToOrbelSpace(0);
  // 24.
  services_.lockScreenCard.start();
  // 25.
  services_.statusItem.install();
  // 26. Nothing more: the panel is shown by the main interface.
}

// Before waking, or while an earlier watch is still in place, the call is ignored and its task
// dropped. Otherwise two ways lead to firstFrameShown(): the paint filter, and a one-second timer
// for the case that the UI layer never places the panel or nothing is painted.
void MainPanelWindow::afterFirstFrame(std::function<void()> task) {
  if (!hostViewController_ || paintWatch_) return;
  afterFirstFrame_ = std::move(task);
  paintWatch_ = std::make_unique<PaintWatch>([this] {
    // Paints before the first setPillFrame() show the panel at its starting frame and do not
    // count.
    if (placedByUi_) firstFrameShown();
  });
  hostViewController_->installEventFilter(paintWatch_.get());
  firstFrameWait_ = tk::Timer::singleShot(kLongestFirstFrameWait, lifeGuard_.guard([this] { firstFrameShown(); }),
                                          services_.scheduler);
}

// Entered from the paint filter or from the timer, whichever comes first; the flag makes a second
// entry do nothing.
void MainPanelWindow::firstFrameShown() {
  if (firstFrameShown_) return;
  firstFrameShown_ = true;
  firstFrameWait_.cancel();
  hostViewController_->removeEventFilter(paintWatch_.get());
  // The paint runs to its end first: the task comes on a later turn.
  services_.scheduler.post(lifeGuard_.guard([this] {
    // The watch cannot be destroyed in firstFrameShown() itself: that may be running inside the
    // watch's own callback, and the function being executed would be freed under it.
    paintWatch_.reset();
    // The field is emptied before the task runs, so the task and whatever it captured are released
    // once it is done.
    if (auto task = std::exchange(afterFirstFrame_, nullptr)) task();
  }));
}

// Sources that are stream handlers themselves are hooked up by address under their channel name;
// the others set up their channels in registerOn(). The addresses hold because the sources are
// fields of this panel.
void MainPanelWindow::registerChannels(tk::BinaryMessenger& messenger) {
  // 4. The window channel comes before every other channel.
  windowChannel_ = OrbelWindowChannel::registerOn(*this, messenger, services_.screens, services_.mouseMonitor);
  // 5.
  tk::EventChannel(messenger, std::string(ui::battery::kUpdatesChannel)).setStreamHandler(&batteryStreamHandler_);
  // 6.
  nowPlayingChannel_.registerOn(messenger);
  // 7.
  audioRouteChannel_.registerOn(messenger);
  // 8.
  tk::EventChannel(messenger, std::string(ui::bluetooth_battery::kUpdatesChannel))
      .setStreamHandler(&bluetoothBatteryChannel_);
  // 9.
  tk::EventChannel(messenger, std::string(ui::bluetooth_classic::kUpdatesChannel))
      .setStreamHandler(&bluetoothClassicChannel_);
  // 10.
  microphoneActivityChannel_.registerOn(messenger);
  // 11.
  cameraActivityChannel_.registerOn(messenger);
  // 12.
  screenCaptureActivityChannel_.registerOn(messenger);
  // 13.
  tk::EventChannel(messenger, std::string(ui::wifi_connection::kUpdatesChannel))
      .setStreamHandler(&wifiConnectionChannel_);
  // 14.
  clockActivityChannel_.registerOn(messenger);
  // 15.
  tk::EventChannel(messenger, std::string(ui::weather::kUpdatesChannel)).setStreamHandler(&weatherChannel_);
  // 16.
  tk::EventChannel(messenger, std::string(ui::calamity_alert::kUpdatesChannel))
      .setStreamHandler(&calamityAlertChannel_);
  // 17.
  shelfChannel_.registerOn(messenger);
  // 18. The catcher starts watching at once, not on listen.
  screenshotChannel_.registerOn(messenger);
  // 19.
  downloadProgressChannel_.registerOn(messenger);
  // 20.
  callActivityChannel_.registerOn(messenger);
  // 21.
  lockCardChannel_.registerOn(messenger);
}

void MainPanelWindow::configureAsOrbelPanel() {
  platform::PanelConfiguration configuration;
  // 1. Only the non-activating bit: no title bar, border or resizing.
  configuration.nonActivating = true;
  // 2.
  configuration.opaque = false;
  // With no opaque backing, no background colour and no shadow, only what the UI layer paints is
  // seen.
  configuration.clearBackground = true;
  configuration.hasShadow = false;
  // The UI layer decides the frame, so dragging the background must not move the panel.
  configuration.movableByBackground = false;
  // Closing the window must not free it, since this class goes on using it through services_.
  configuration.releasedWhenClosed = false;
  // AppKit panels hide by default when their application stops being active, and this one has to
  // stay visible while other programs are in use.
  configuration.hidesOnDeactivate = false;
  // 3.
  configuration.level = platform::kStatusWindowLevel;
  // 4.
  configuration.collectionBehavior =
      platform::collection_behavior::kCanJoinAllSpaces | platform::collection_behavior::kStationary |
      platform::collection_behavior::kIgnoresCycle | platform::collection_behavior::kFullScreenAuxiliary;
  // 5.
  configuration.clearContentBackground = true;
  services_.panel.configure(configuration);
  services_.panel.setOutline(&pillOutline);
  // 6.
  positionUnderNotch();
  // 7.
  services_.panel.registerForDraggedTypes(acceptedDragTypes());
  // The accepted types are registered before this, and from here on drags over the panel are
  // answered by this object.
  services_.panel.setDragDestination(this);
}

// The radius is half the shorter side, which gives fully round ends, until the cap takes over. At
// the starting size of 220 by 32 the half is 16, so the radius is 16 or the cap, whichever is
// smaller.
QPainterPath MainPanelWindow::pillOutline(QSizeF size) {
  const double radius = std::min(std::min(size.width(), size.height()) / 2, ui::window::kPillMaxCornerRadius);
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
  return path;
}

void MainPanelWindow::positionUnderNotch() {
  // 1. Without a main screen the frame stays until the UI layer sends one.
  const auto screen = services_.screens.mainScreen();
  if (!screen) return;
  // 2. and 3.
  const double top = screen->safeAreaTop;
  // A screen with a safe area at its top, such as one with a notch, gets 6 points below that area;
  // any other gets 10 points below its top edge.
  const double gap = top > 0 ? 6 : 10;
  // 4.
  const double x = screen->frame.x() + screen->frame.width() / 2 - kStartingWidth / 2;
  // Coordinates grow upwards, so the panel's height is subtracted as well to reach its bottom
  // edge. On a screen 1512 wide starting at x 0, with its top at 982 and a safe area of 32, x is
  // 756 - 110 = 646 and y is 982 - 32 - 6 - 32 = 912.
  const double y = screen->top() - top - gap - kStartingHeight;
  services_.panel.setFrame(QRectF(x, y, kStartingWidth, kStartingHeight));
}

// Even the first try is delayed, because a window that is not on screen has no number to move, and
// the panel is shown only after waking ends. Attempts 0 to 12 make thirteen tries 250 ms apart, so
// the last comes about 3.25 seconds after waking.
void MainPanelWindow::attachToOrbelSpace(int attempt) {
  // 1. The try holds the panel weakly.
  services_.scheduler.scheduleOnce(kAttachRetryDelay, lifeGuard_.guard([this, attempt] {
    // 2.
    if (services_.orbelSpace.attach(services_.panel)) {
      // 3.
      services_.logger.log("OrbelSpace: attached window " + std::to_string(services_.panel.windowNumber()));
      return;
    }
    // 4.
    if (attempt >= kLastAttachAttempt) {
      // Giving up is not fatal: the panel keeps the level and workspace behaviour set by
      // configureAsOrbelPanel().
      services_.logger.log("OrbelSpace: could not attach; window stays in its normal space");
      return;
    }
    // This only schedules the next try, so tries do not overlap and the call stack does not grow
    // with them.
    attachToOrbelSpace(attempt + 1);
  }));
}

void MainPanelWindow::setInteractive(bool interactive) {
  if (interactive == isInteractive_) return;
  // The flag changes before makeKeyWindow(), because the key policy reads it through
  // canBecomeKeyWindow() and would otherwise still answer no.
  isInteractive_ = interactive;
  if (interactive) {
    services_.panel.makeKeyWindow();
  } else if (services_.panel.isKeyWindow()) {
    services_.panel.resignKeyWindow();
  }
}

void MainPanelWindow::setPillFrame(const QRectF& frame, bool animated, double durationSeconds,
                                   platform::CubicCurve curve) {
  // Set before the frame changes, so that a paint caused by the change already counts as the first
  // frame.
  placedByUi_ = true;
  if (animated) {
    services_.panel.animateFrame(frame, durationFromSeconds(durationSeconds), curve);
  } else {
    services_.panel.setFrame(frame);
  }
}

QStringList MainPanelWindow::acceptedDragTypes() {
  return {platform::kFileUrlType, platform::kRtfType, platform::kHtmlType, platform::kStringType};
}

// Entering and moving drags share this answer, so it does not depend on which of the two events
// asks. Ownership is tested first, so the panel's own screenshot is accepted whatever types it
// carries.
platform::DragOperation MainPanelWindow::dragOperationFor(const platform::DraggingInfo& info) const {
  // The panel's own screenshot dragged back over it is a copy.
  if (screenshotChannel_.owns(info)) return platform::DragOperation::copy;
  return info.carriesAnyOf(acceptedDragTypes()) ? platform::DragOperation::copy : platform::DragOperation::none;
}

platform::DragOperation MainPanelWindow::draggingEntered(const platform::DraggingInfo& info) {
  return dragOperationFor(info);
}

platform::DragOperation MainPanelWindow::draggingUpdated(const platform::DraggingInfo& info) {
  return dragOperationFor(info);
}

// The ownership test comes first here too, matching dragOperationFor(), so the panel's own
// screenshot is never put on the shelf.
bool MainPanelWindow::performDragOperation(const platform::DraggingInfo& info) {
  // 1. The panel's own screenshot dropped back deletes it.
  if (screenshotChannel_.owns(info)) {
    screenshotChannel_.clear(std::string(ui::screenshot::kReasonDeleted));
    return true;
  }
  // 2. Everything else is the shelf's.
  return shelfChannel_.performDragOperation(info);
}

}  // namespace runner

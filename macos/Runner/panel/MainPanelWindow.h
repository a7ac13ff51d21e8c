#pragma once

#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "macos/Runner/now_playing/AudioRouteChannel.h"
#include "macos/Runner/status/BatteryStreamHandler.h"
#include "macos/Runner/status/BluetoothBatteryChannel.h"
#include "macos/Runner/status/BluetoothClassicChannel.h"
#include "macos/Runner/status/CalamityAlertChannel.h"
#include "macos/Runner/calls/CallActivityChannel.h"
#include "macos/Runner/privacy/CameraActivityChannel.h"
#include "macos/Runner/clock/ClockActivityChannel.h"
#include "macos/Runner/files/DownloadProgressChannel.h"
#include "macos/Runner/panel/HostServices.h"
#include "macos/Runner/lock_card/LockCardChannel.h"
#include "macos/Runner/privacy/MicrophoneActivityChannel.h"
#include "macos/Runner/now_playing/NowPlayingChannel.h"
#include "macos/Runner/panel/OrbelWindowChannel.h"
#include "macos/Runner/privacy/ScreenCaptureActivityChannel.h"
#include "macos/Runner/files/ScreenshotChannel.h"
#include "macos/Runner/files/ShelfChannel.h"
#include "macos/Runner/status/WeatherChannel.h"
#include "macos/Runner/status/WiFiConnectionChannel.h"
#include "platform/windows/cubic_curve.h"
#include "platform/windows/dragging.h"
#include "toolkit/engine/engine.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// The program's one panel: a borderless, non-activating panel floating under
// the notch on every workspace. It embeds the UI toolkit's view controller
// (whose engine loads the UI layer), owns one object per native source,
// registers every channel in a fixed order, moves itself into the private
// window space and takes drops for the file sources. Lives for the process;
// loop-thread only. Not copyable.
class MainPanelWindow final : public platform::DragDestination {
 public:
  static constexpr std::uint64_t kNapActivityOptions = 0xFF00EFFFFFULL;
  static constexpr const char* kNapActivityReason = "Marovell keeps its pill and lock-screen card responsive";
  static constexpr tk::Duration kAttachRetryDelay = std::chrono::milliseconds(250);
  static constexpr int kLastAttachAttempt = 12;
  static constexpr double kStartingWidth = 220;
  static constexpr double kStartingHeight = 32;

  // Creates the source objects (none starts any work) and nothing else. The
  // UI layer is loaded from `appLibraryPath` when the panel wakes.
  explicit MainPanelWindow(const HostServices& services, QString appLibraryPath = tk::Engine::defaultAppPath());
  ~MainPanelWindow() override;
  MainPanelWindow(const MainPanelWindow&) = delete;
  MainPanelWindow& operator=(const MainPanelWindow&) = delete;

  // The start-up road; runs once.
  void awakeFromNib();

  // Runs `task` once, on the loop turn after the panel has painted the UI
  // layer's first frame (its first paint once the UI layer has placed it),
  // or kLongestFirstFrameWait after this call if no such frame comes. Work
  // that the first frame does not need waits here. Call after waking.
  void afterFirstFrame(std::function<void()> task);
  static constexpr tk::Duration kLongestFirstFrameWait = std::chrono::seconds(1);

  bool canBecomeKeyWindow() const { return isInteractive_; }
  bool canBecomeMainWindow() const { return false; }

  bool isInteractive() const { return isInteractive_; }
  // Acts only on a change: true makes the panel key, false resigns key when it is.
  void setInteractive(bool interactive);
  // Sets the frame (bottom-left coordinates) at once, or animates it over
  // `durationSeconds` along `curve`.
  void setPillFrame(const QRectF& frame, bool animated, double durationSeconds, platform::CubicCurve curve);
  QRectF frame() const { return services_.panel.frame(); }

  platform::PanelWindow& window() { return services_.panel; }
  // Empty until the panel wakes.
  tk::ViewController* hostViewController() const { return hostViewController_.get(); }
  CallActivityChannel& callActivityChannel() { return callActivityChannel_; }
  ShelfChannel& shelfChannel() { return shelfChannel_; }
  ScreenshotChannel& screenshotChannel() { return screenshotChannel_; }
  DownloadProgressChannel& downloadProgressChannel() { return downloadProgressChannel_; }
  BluetoothClassicChannel& bluetoothClassicChannel() { return bluetoothClassicChannel_; }

  // What the pill shows of a panel of `size`: all of it, its corners rounded
  // as the UI layer rounds them.
  static QPainterPath pillOutline(QSizeF size);

  // The types a drop on the panel may carry.
  static QStringList acceptedDragTypes();

  // Start-up steps 4 to 21: registers the window channel, then every source's
  // channels, on `messenger` in their fixed order. Part of waking; public so
  // the order can be checked on a messenger that records it.
  void registerChannels(tk::BinaryMessenger& messenger);

  // platform::DragDestination
  platform::DragOperation draggingEntered(const platform::DraggingInfo& info) override;
  platform::DragOperation draggingUpdated(const platform::DraggingInfo& info) override;
  bool performDragOperation(const platform::DraggingInfo& info) override;

 private:
  void configureAsOrbelPanel();
  void positionUnderNotch();
  void attachToOrbelSpace(int attempt);
  void firstFrameShown();
  platform::DragOperation dragOperationFor(const platform::DraggingInfo& info) const;

  HostServices services_;
  QString appLibraryPath_;

  // The fields in their fixed order: the view controller, one object per
  // native source, then the interactive flag. The sources come after the
  // view controller, so they go before the messenger they registered on.
  // 1.
  std::unique_ptr<tk::ViewController> hostViewController_;
  // 2. "marovell/battery/updates"
  BatteryStreamHandler batteryStreamHandler_;
  // 3. "marovell/now-playing/updates", "marovell/audio-output/updates", "marovell/now-playing/control"
  NowPlayingChannel nowPlayingChannel_;
  // 4. "marovell/audio-route/updates", "marovell/audio-output/control"
  AudioRouteChannel audioRouteChannel_;
  // 5. "marovell/bluetooth-battery/updates"
  BluetoothBatteryChannel bluetoothBatteryChannel_;
  // 6. "marovell/bluetooth-classic/updates"
  BluetoothClassicChannel bluetoothClassicChannel_;
  // 7. "marovell/microphone-activity/updates"
  MicrophoneActivityChannel microphoneActivityChannel_;
  // 8. "marovell/camera-activity/updates"
  CameraActivityChannel cameraActivityChannel_;
  // 9. "marovell/screen-capture-activity/updates"
  ScreenCaptureActivityChannel screenCaptureActivityChannel_;
  // 10. "marovell/wifi-connection/updates"
  WiFiConnectionChannel wifiConnectionChannel_;
  // 11. "marovell/clock-activity/updates", "marovell/clock-awareness/control"
  ClockActivityChannel clockActivityChannel_;
  // 12. "marovell/weather/updates"
  WeatherChannel weatherChannel_;
  // 13. "marovell/calamity-alert/updates"
  CalamityAlertChannel calamityAlertChannel_;
  // 14. "marovell/shelf/updates", "marovell/shelf/control"
  ShelfChannel shelfChannel_;
  // 15. "marovell/screenshot/updates", "marovell/screenshot/control"
  ScreenshotChannel screenshotChannel_;
  // 16. "marovell/downloads/updates", "marovell/downloads/control"
  DownloadProgressChannel downloadProgressChannel_;
  // 17. "marovell/call-activity/updates", "marovell/call-activity/control"
  CallActivityChannel callActivityChannel_;
  // 18. "marovell/lock-card"
  LockCardChannel lockCardChannel_;
  // 19.
  bool isInteractive_{false};

  std::unique_ptr<OrbelWindowChannel> windowChannel_;
  bool awake_{false};
  // What waits for the UI layer's first frame.
  bool placedByUi_{false};
  bool firstFrameShown_{false};
  std::function<void()> afterFirstFrame_;
  std::unique_ptr<QObject> paintWatch_;
  tk::Timer firstFrameWait_;
  // Begun when the panel wakes and held while it lives, which in the program
  // is the whole process. The panel's own, so no state outlives it.
  std::optional<std::uint64_t> napActivity_;
  // Last: pending attach tries check it before touching the panel.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

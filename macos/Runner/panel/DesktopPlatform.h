#pragma once

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

#include "macos/Runner/panel/HostServices.h"
#include "platform/applications/accessibility.h"
#include "platform/applications/application.h"
#include "platform/applications/event_monitors.h"
#include "platform/windows/image_assets.h"
#include "platform/processes/logger.h"
#include "platform/windows/mouse_monitor.h"
#include "platform/processes/process_paths.h"
#include "platform/processes/process_runner.h"
#include "platform/preferences/preferences_store.h"
#include "platform/preferences/settings_preferences_store.h"
#include "platform/session/session_monitor.h"
#include "platform/windows/qt_panel_window.h"
#include "platform/applications/running_applications.h"
#include "platform/windows/screens.h"
#include "platform/applications/script_runner.h"
#include "platform/files/desktop_file_viewer.h"
#include "platform/files/file_viewer.h"
#include "platform/files/local_files.h"
#include "platform/files/screen_capture_query.h"
#include "platform/files/transfer_progress.h"
#include "platform/files/user_folders.h"
#include "platform/audio/pulse_audio_core_audio.h"
#include "platform/audio/simulated_core_audio.h"
#include "platform/windows/status_bar.h"
#include "platform/processes/system_log_tool.h"
#include "platform/windows/window_server.h"
#include "platform/bluetooth/bluetooth_central.h"
#include "platform/bluetooth/bluetooth_classic.h"
#include "platform/http/http_client.h"
#include "platform/http/loaded_http_client.h"
#include "platform/location/location_services.h"
#include "platform/network/wifi_client.h"
#include "platform/power/power_sources.h"
#include "platform/bluetooth/bluez_bluetooth_classic.h"
#include "platform/bluetooth/bluez_bluetooth_le.h"
#include "platform/bluetooth/bluez_objects.h"
#include "platform/location/geoclue_location_services.h"
#include "platform/network/network_manager_wifi_client.h"

namespace runner {

// The platform modules of a real desktop session: Qt's screens, a real panel
// window and tray item, real child processes, log lines on standard error.
// The private window space has no Linux counterpart and uses the stand-in
// window server. The system log is the standard stand-in on the user's feed
// unless another tool is given (the demo's own feed, a test's). Create after
// the QApplication; one per process.
class DesktopPlatform final {
 public:
  explicit DesktopPlatform(QApplication& app, tk::Scheduler& scheduler = tk::Scheduler::instance(),
                           const platform::SystemLogTool& systemLogTool = platform::SystemLogTool::standard());
  ~DesktopPlatform();
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  PlatformServices services();

  platform::QtMouseMonitor& mouseMonitor() { return mouseMonitor_; }
  platform::Logger& logger() { return logger_; }
  platform::Application& application() { return application_; }

  // The modules Linux has no counterpart for run on their simulated
  // backends, which start empty (no audio device, no running application,
  // no media key); the demo's world fills them. Process paths come from
  // /proc, and entries the world sets come first.
  platform::SimulatedCoreAudio& coreAudio() { return coreAudio_; }
  // From now on the host hears the session's sound server instead (the
  // program does; the demo keeps the simulated store): PulseAudio, which
  // PipeWire desktops serve too, at `server` or where the session's clients
  // find it. Logs "Audio: PulseAudio" when it answers, else "Audio:
  // unavailable"; the host then sees no device until a server appears, and
  // none again if it goes away. Call before services(). With
  // SessionAudioConnect::later the server is first asked at
  // connectSessionAudio(), and until then the host sees no device.
  enum class SessionAudioConnect { now, later };
  void useSessionAudio(std::optional<std::string> server = std::nullopt,
                       SessionAudioConnect connect = SessionAudioConnect::now);
  void connectSessionAudio();
  platform::SimulatedProcessPaths& processPaths() { return processPaths_; }
  platform::SimulatedBundleIdentifiers& bundleIdentifiers() { return bundleIdentifiers_; }
  platform::SimulatedRunningApplications& runningApplications() { return runningApplications_; }
  platform::SimulatedAccessibility& accessibility() { return accessibility_; }
  platform::SimulatedScriptRunner& scriptRunner() { return scriptRunner_; }
  platform::SimulatedEventMonitors& eventMonitors() { return eventMonitors_; }
  platform::SimulatedPreferencesStore& preferences() { return preferences_; }
  // The lock-screen card. The session has no Linux counterpart (see
  // SimulatedSessionMonitor) and stays unlocked and awake unless the demo's
  // world locks it; the card's window is a real one. The program's own
  // settings are the user's, read from Qt's settings file for the program.
  platform::SimulatedSessionMonitor& sessionMonitor() { return sessionMonitor_; }
  platform::QtPanelWindow& lockCardPanel() { return lockCardPanel_; }
  const platform::SettingsPreferencesStore& userPreferences() const { return userPreferences_; }
  // The status sources. The battery and HTTP are the machine's own; Wi-Fi,
  // location and Bluetooth are simulated unless useSystemBusServices() is
  // called, and start empty: location never authorized, no Wi-Fi interface,
  // Bluetooth off. Nothing is reported rather than something invented.
  platform::SimulatedWiFiClient& wifiClient() { return wifiClient_; }
  platform::SimulatedLocationServices& locationServices() { return locationServices_; }
  platform::SimulatedBluetoothLE& bluetoothLE() { return bluetoothLE_; }
  platform::SimulatedBluetoothClassic& bluetoothClassic() { return bluetoothClassic_; }
  // From now on Wi-Fi, Bluetooth and the position come from the machine's
  // services on the system bus (NetworkManager, BlueZ, GeoClue), each of
  // which the host follows as it comes and goes; the log says for each
  // source whether its service answers now, and again each time it appears
  // or goes. Without a system bus they stay simulated. The program calls it;
  // the demo and tests that drive the simulated ones do not. Call before
  // services().
  void useSystemBusServices();
  // From now on the host gets a simulated battery instead of the machine's
  // (the demo's world sets it); call before services().
  platform::SimulatedPowerSources& simulatePowerSources();
  // The file sources: the session's own folders unless the demo gives its
  // own; transfers and the screen-capture index simulated. Reveal goes to the
  // desktop's file manager unless simulateFileViewer() was called (the demo),
  // before services().
  void setUserFolders(platform::UserFolders folders) { userFolders_ = std::move(folders); }
  const platform::UserFolders& userFolders() const { return userFolders_; }
  platform::SimulatedTransferProgressHub& transferProgress() { return transferProgress_; }
  platform::SimulatedScreenCaptureQuery& screenCaptureQuery() { return screenCaptureQuery_; }
  platform::SimulatedFileViewer& fileViewer() { return fileViewer_; }
  platform::SimulatedFileViewer& simulateFileViewer();
  // From now on the host reads the program's own settings from the simulated
  // store too, never the user's settings file (the demo); call before services().
  platform::SimulatedPreferencesStore& simulateProgramSettings();

 private:
  tk::Scheduler& scheduler_;
  platform::StderrLogger logger_;
  platform::QtApplication application_;
  platform::QtScreens screens_;
  platform::QtPanelWindow panel_;
  platform::QtMouseMonitor mouseMonitor_;
  platform::SimulatedWindowServer windowServer_;
  platform::QtStatusBar statusBar_;
  platform::ImageAssets imageAssets_;
  platform::QtProcessRunner processRunner_;
  platform::SimulatedCoreAudio coreAudio_;
  std::unique_ptr<platform::PulseAudioCoreAudio> sessionAudio_;
  bool sessionAudioStarted_{false};
  platform::SystemProcessPaths systemProcessPaths_;
  platform::SimulatedProcessPaths processPaths_{&systemProcessPaths_};
  platform::SimulatedBundleIdentifiers bundleIdentifiers_;
  platform::SimulatedRunningApplications runningApplications_;
  platform::SimulatedAccessibility accessibility_;
  platform::SimulatedScriptRunner scriptRunner_;
  platform::SimulatedEventMonitors eventMonitors_;
  // The status sources' modules.
  platform::SysfsPowerSources systemPowerSources_;
  platform::SimulatedPowerSources simulatedPowerSources_;
  platform::PowerSources* powerSources_{&systemPowerSources_};
  platform::SimulatedWiFiClient wifiClient_;
  platform::SimulatedLocationServices locationServices_;
  platform::LoadedHttpClient httpClient_;
  platform::SimulatedBluetoothLE bluetoothLE_;
  platform::SimulatedBluetoothClassic bluetoothClassic_;
  platform::UserFolders userFolders_;
  platform::Volumes volumes_;
  platform::SimulatedTransferProgressHub transferProgress_;
  platform::SimulatedScreenCaptureQuery screenCaptureQuery_;
  platform::SimulatedFileViewer fileViewer_;
  platform::DesktopFileViewer desktopFileViewer_;
  platform::FileViewer* fileViewerInUse_{&desktopFileViewer_};
  platform::SimulatedPreferencesStore preferences_;
  // The lock-screen card's modules.
  platform::SimulatedSessionMonitor sessionMonitor_;
  platform::QtPanelWindow lockCardPanel_;
  platform::SettingsPreferencesStore userPreferences_;
  platform::PreferencesStore* preferencesInUse_{&userPreferences_};
  const platform::SystemLogTool& systemLogTool_;
  // The status sources on the system bus, when it is used; the modules in use.
  QString systemBusName_;
  std::unique_ptr<platform::NetworkManagerWiFiClient> networkManager_;
  std::unique_ptr<platform::BlueZObjects> bluez_;
  std::unique_ptr<platform::BlueZBluetoothLE> bluezLE_;
  std::unique_ptr<platform::BlueZBluetoothClassic> bluezClassic_;
  std::unique_ptr<platform::GeoClueLocationServices> geoClue_;
  std::vector<platform::Subscription> serviceLogs_;
  platform::WiFiClient* wifiClientInUse_{&wifiClient_};
  platform::LocationServices* locationServicesInUse_{&locationServices_};
  platform::BluetoothLE* bluetoothLEInUse_{&bluetoothLE_};
  platform::BluetoothClassic* bluetoothClassicInUse_{&bluetoothClassic_};
};

}  // namespace runner

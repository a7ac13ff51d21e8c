#pragma once

#include <QString>
#include <optional>

#include "platform/applications/accessibility.h"
#include "platform/applications/application.h"
#include "platform/audio/core_audio.h"
#include "platform/applications/event_monitors.h"
#include "platform/windows/image_assets.h"
#include "platform/processes/logger.h"
#include "platform/windows/mouse_monitor.h"
#include "platform/windows/panel_window.h"
#include "platform/processes/process_paths.h"
#include "platform/processes/process_runner.h"
#include "platform/preferences/preferences_store.h"
#include "platform/applications/running_applications.h"
#include "platform/windows/screens.h"
#include "platform/applications/script_runner.h"
#include "platform/files/file_viewer.h"
#include "platform/files/local_files.h"
#include "platform/files/screen_capture_query.h"
#include "platform/files/transfer_progress.h"
#include "platform/files/user_folders.h"
#include "platform/windows/status_bar.h"
#include "platform/processes/system_log_tool.h"
#include "platform/windows/window_server.h"
#include "macos/Runner/status/FeedAddresses.h"
#include "platform/bluetooth/bluetooth_central.h"
#include "platform/bluetooth/bluetooth_classic.h"
#include "platform/http/http_client.h"
#include "platform/location/location_services.h"
#include "platform/network/wifi_client.h"
#include "platform/power/power_sources.h"
#include "platform/session/session_monitor.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

class LocationProvider;
class LockScreenCard;
class OrbelSpace;
class StatusItemController;

// The platform modules the host borrows. The program wires the real ones, the
// demo the simulated ones with its world, tests whatever they need. Each must
// outlive the host. A new source adds the modules it needs here.
struct PlatformServices {
  tk::Scheduler& scheduler;
  platform::Logger& logger;
  platform::Application& application;
  platform::Screens& screens;
  platform::PanelWindow& panel;
  platform::MouseMonitor& mouseMonitor;
  platform::WindowServerLibrary& windowServer;
  platform::StatusBar& statusBar;
  platform::ImageAssets& imageAssets;
  platform::ProcessRunner& processRunner;
  platform::CoreAudio& coreAudio;
  platform::ProcessPaths& processPaths;
  platform::BundleIdentifiers& bundleIdentifiers;
  platform::RunningApplications& runningApplications;
  platform::Accessibility& accessibility;
  platform::ScriptRunner& scriptRunner;
  platform::EventMonitors& eventMonitors;
  // The lock-screen card: the session's lock, sleep and wake, and the card's
  // own window, apart from the panel's.
  platform::SessionMonitor& sessionMonitor;
  platform::PanelWindow& lockCardPanel;
  // The log tool and the feed it reads, for the camera and screen-capture
  // indicators and the call detector's camera.
  const platform::SystemLogTool& systemLogTool;
  // The status sources: the power sources, the Wi-Fi client, location
  // services, the shared HTTP client and Bluetooth LE and classic.
  platform::PowerSources& powerSources;
  platform::WiFiClient& wifiClient;
  platform::LocationServices& locationServices;
  platform::HttpClient& httpClient;
  platform::BluetoothLE& bluetoothLE;
  platform::BluetoothClassic& bluetoothClassic;
  // The native file sources: the user's folders, which volume a file is on,
  // transfer publications, the screen-capture query and the file manager.
  const platform::UserFolders& userFolders;
  const platform::Volumes& volumes;
  platform::TransferProgressHub& transferProgress;
  platform::ScreenCaptureQuery& screenCaptureQuery;
  platform::FileViewer& fileViewer;
  // Other applications' user defaults (the Clock app's, the screenshot
  // location) and the program's own.
  platform::PreferencesStore& preferences;
  // Where the program's resources lie (the now-playing adapter's folder among
  // them); none: there are none and nothing that needs them runs. Values
  // follow the modules.
  std::optional<QString> resourcesFolder{};
  // Where the weather and disaster feeds are fetched from.
  FeedAddresses feedAddresses{};
};

// What the panel window works with: the platform modules and the process-long
// helpers, one of each per process (MainInterface makes them).
struct HostServices : PlatformServices {
  OrbelSpace& orbelSpace;
  StatusItemController& statusItem;
  // The machine's position, shared by the weather and calamity sources.
  LocationProvider& locationProvider;
  // The media card over the locked screen, which owns the card's model.
  LockScreenCard& lockScreenCard;
};

}  // namespace runner

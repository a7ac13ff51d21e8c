#include "macos/Runner/panel/DesktopPlatform.h"

#include <malloc.h>

#include <memory>
#include <utility>

#include "macos/Runner/now_playing/NowPlayingAdapter.h"
#include "platform/support/system_bus.h"

namespace runner {

namespace {
constexpr int kOwnMappingFrom = 4 << 20;

// Each source's service on the system bus, as the log names it.
struct SystemBusSource {
  const char* component;
  const char* service;
  const char* backend;
};
constexpr SystemBusSource kWiFiSource{"Wi-Fi", platform::NetworkManagerWiFiClient::kService, "NetworkManager"};
constexpr SystemBusSource kBluetoothSource{"Bluetooth", platform::BlueZObjects::kService, "BlueZ"};
constexpr SystemBusSource kLocationSource{"Location", platform::GeoClueLocationServices::kService, "GeoClue"};

std::string logLine(const SystemBusSource& source, bool answers) {
  return std::string(source.component) + ": " + (answers ? source.backend : "unavailable");
}

}  // namespace

DesktopPlatform::DesktopPlatform(QApplication& app, tk::Scheduler& scheduler,
                                 const platform::SystemLogTool& systemLogTool)
    : scheduler_(scheduler),
      application_(app),
      screens_(scheduler),
      panel_(scheduler),
      systemPowerSources_(QStringLiteral("/sys/class/power_supply"), scheduler),
      wifiClient_(),
      locationServices_(scheduler),
      httpClient_(scheduler, &logger_),
      bluetoothLE_(scheduler),
      userFolders_(platform::UserFolders::standard()),
      screenCaptureQuery_(scheduler),
      sessionMonitor_(scheduler),
      lockCardPanel_(scheduler),
      userPreferences_(platform::SettingsPreferencesStore::userSettingsFile(), preferences_),
      systemLogTool_(systemLogTool) {
  wifiClient_.setHasInterface(false);
  // The allocator raises its thresholds after the first large block it frees,
  // and then keeps later ones (a decoded screenshot, megabytes) in its heaps,
  // where a thread's heap holds them for the life of the process. A screen's
  // worth of pixels is mapped on its own and unmapped when freed instead;
  // what a card's frame allocates stays well below.
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingFrom);
}

DesktopPlatform::~DesktopPlatform() {
  // The backends go before the connection they use.
  serviceLogs_.clear();
  geoClue_.reset();
  bluezClassic_.reset();
  bluezLE_.reset();
  bluez_.reset();
  networkManager_.reset();
  if (!systemBusName_.isEmpty()) QDBusConnection::disconnectFromBus(systemBusName_);
}

void DesktopPlatform::useSystemBusServices() {
  if (!systemBusName_.isEmpty()) return;
  // A name of this platform's own: a test may start the program more than once.
  static int launches = 0;
  systemBusName_ = QStringLiteral("marovell-system-bus-%1").arg(++launches);
  const std::optional<QDBusConnection> bus = platform::connectToSystemBus(systemBusName_);
  if (!bus) {
    for (const SystemBusSource& source : {kWiFiSource, kBluetoothSource, kLocationSource})
      logger_.log(logLine(source, false));
    return;
  }
  networkManager_ = std::make_unique<platform::NetworkManagerWiFiClient>(*bus, scheduler_);
  bluez_ = std::make_unique<platform::BlueZObjects>(*bus);
  bluezLE_ = std::make_unique<platform::BlueZBluetoothLE>(*bluez_, scheduler_);
  bluezClassic_ = std::make_unique<platform::BlueZBluetoothClassic>(*bluez_);
  geoClue_ = std::make_unique<platform::GeoClueLocationServices>(*bus, scheduler_);
  wifiClientInUse_ = networkManager_.get();
  bluetoothLEInUse_ = bluezLE_.get();
  bluetoothClassicInUse_ = bluezClassic_.get();
  locationServicesInUse_ = geoClue_.get();
  // A line for each source now, and again whenever what it says changes. A
  // service the bus starts on demand is there even while it is not running.
  const struct {
    SystemBusSource source;
    bool available;
    bool onDemand;
  } sources[] = {{kWiFiSource, networkManager_->isServiceAvailable(), false},
                 {kBluetoothSource, bluez_->isServiceAvailable(), false},
                 {kLocationSource, geoClue_->isServiceAvailable(), geoClue_->isActivatable()}};
  for (const auto& entry : sources) {
    logger_.log(logLine(entry.source, entry.available));
    auto logged = std::make_shared<bool>(entry.available);
    serviceLogs_.push_back(platform::watchService(
        *bus, QString::fromLatin1(entry.source.service),
        [this, source = entry.source, onDemand = entry.onDemand, logged](bool present) {
          const bool available = present || onDemand;
          if (std::exchange(*logged, available) != available) logger_.log(logLine(source, available));
        }));
  }
}

platform::SimulatedPowerSources& DesktopPlatform::simulatePowerSources() {
  powerSources_ = &simulatedPowerSources_;
  return simulatedPowerSources_;
}

platform::SimulatedFileViewer& DesktopPlatform::simulateFileViewer() {
  fileViewerInUse_ = &fileViewer_;
  return fileViewer_;
}

void DesktopPlatform::useSessionAudio(std::optional<std::string> server, SessionAudioConnect connect) {
  sessionAudio_ = std::make_unique<platform::PulseAudioCoreAudio>(scheduler_, &logger_, std::move(server));
  if (connect == SessionAudioConnect::now) connectSessionAudio();
}

void DesktopPlatform::connectSessionAudio() {
  if (sessionAudio_ && !sessionAudioStarted_) {
    sessionAudioStarted_ = true;
    sessionAudio_->start();
  }
}

platform::SimulatedPreferencesStore& DesktopPlatform::simulateProgramSettings() {
  preferencesInUse_ = &preferences_;
  return preferences_;
}

PlatformServices DesktopPlatform::services() {
  return PlatformServices{
      .scheduler = scheduler_,
      .logger = logger_,
      .application = application_,
      .screens = screens_,
      .panel = panel_,
      .mouseMonitor = mouseMonitor_,
      .windowServer = windowServer_,
      .statusBar = statusBar_,
      .imageAssets = imageAssets_,
      .processRunner = processRunner_,
      .coreAudio = sessionAudio_ ? static_cast<platform::CoreAudio&>(*sessionAudio_) : coreAudio_,
      .processPaths = processPaths_,
      .bundleIdentifiers = bundleIdentifiers_,
      .runningApplications = runningApplications_,
      .accessibility = accessibility_,
      .scriptRunner = scriptRunner_,
      .eventMonitors = eventMonitors_,
      // The lock-screen card's modules.
      .sessionMonitor = sessionMonitor_,
      .lockCardPanel = lockCardPanel_,
      .systemLogTool = systemLogTool_,
      // The status sources' modules.
      .powerSources = *powerSources_,
      .wifiClient = *wifiClientInUse_,
      .locationServices = *locationServicesInUse_,
      .httpClient = httpClient_,
      .bluetoothLE = *bluetoothLEInUse_,
      .bluetoothClassic = *bluetoothClassicInUse_,
      .userFolders = userFolders_,
      .volumes = volumes_,
      .transferProgress = transferProgress_,
      .screenCaptureQuery = screenCaptureQuery_,
      .fileViewer = *fileViewerInUse_,
      .preferences = *preferencesInUse_,
      .resourcesFolder = NowPlayingAdapter::defaultResourcesFolder(),
  };
}

}  // namespace runner

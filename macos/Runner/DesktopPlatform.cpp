/*
 * Builds the platform modules of a desktop session and hands them out as one bundle. The simulate
 * methods and useSessionAudio() choose which implementation stands behind power sources, file
 * viewer, preferences and audio, and services() reads those choices when it is called. Make them
 * first: a bundle returned earlier does not follow a later choice.
 */
#include "macos/Runner/DesktopPlatform.h"

#include "macos/Runner/NowPlayingAdapter.h"

namespace runner {

DesktopPlatform::DesktopPlatform(QApplication& app, tk::Scheduler& scheduler,
                                 const platform::SystemLogTool& systemLogTool)
    : scheduler_(scheduler),
      application_(app),
      screens_(scheduler),
      panel_(scheduler),
      systemPowerSources_(QStringLiteral("/sys/class/power_supply"), scheduler),
      wifiClient_(),
      locationServices_(scheduler),
      httpClient_(scheduler),
      bluetoothLE_(scheduler),
      userFolders_(platform::UserFolders::standard()),
      screenCaptureQuery_(scheduler),
      sessionMonitor_(scheduler),
      lockCardPanel_(scheduler),
      userPreferences_(platform::SettingsPreferencesStore::userSettingsFile(), preferences_),
      systemLogTool_(systemLogTool) {
  wifiClient_.setHasInterface(false);
}

platform::SimulatedPowerSources& DesktopPlatform::simulatePowerSources() {
  // The caller gets the same object that services() will hand out, so it can steer what the
  // modules see.
  powerSources_ = &simulatedPowerSources_;
  return simulatedPowerSources_;
}

platform::SimulatedFileViewer& DesktopPlatform::simulateFileViewer() {
  fileViewerInUse_ = &fileViewer_;
  return fileViewer_;
}

void DesktopPlatform::useSessionAudio(std::optional<std::string> server) {
  // A second call destroys the earlier session audio, so nothing may still be using it by then.
  sessionAudio_ = std::make_unique<platform::PulseAudioCoreAudio>(scheduler_, &logger_, std::move(server));
  sessionAudio_->start();
}

platform::SimulatedPreferencesStore& DesktopPlatform::simulateProgramSettings() {
  // The constructor also passes this store to userPreferences_; from here on services() hands out
  // the store itself.
  preferencesInUse_ = &preferences_;
  return preferences_;
}

PlatformServices DesktopPlatform::services() {
  // C++ requires these designated initializers to follow the order in which PlatformServices
  // declares its fields. The cast to the base type lets the conditional choose between two audio
  // implementations.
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
      .wifiClient = wifiClient_,
      .locationServices = locationServices_,
      .httpClient = httpClient_,
      .bluetoothLE = bluetoothLE_,
      .bluetoothClassic = bluetoothClassic_,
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

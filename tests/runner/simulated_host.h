#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "macos/Runner/panel/MainInterface.h"
#include <QTemporaryDir>

#include "platform/audio/simulated_core_audio.h"
#include "platform/files/file_viewer.h"
#include "platform/files/local_files.h"
#include "platform/files/screen_capture_query.h"
#include "platform/files/transfer_progress.h"
#include "platform/files/user_folders.h"
#include "platform/preferences/preferences_store.h"
#include "platform/test_qt_app.h"
#include "temporary_system_log.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/method_channel.h"

namespace runner {

// Volumes as the disk has them, except that one folder (and what is below
// it) can be declared another volume, so the copy between volumes runs on
// one disk.
class SplitVolumes final : public platform::Volumes {
 public:
  std::optional<std::filesystem::path> otherVolume;

  std::optional<std::uint64_t> volumeOf(const std::filesystem::path& path) const override {
    const auto device = platform::Volumes::volumeOf(path);
    if (!device || !otherVolume) return device;
    const std::string text = path.lexically_normal().string();
    const std::string other = otherVolume->lexically_normal().string();
    return text.starts_with(other) ? *device + 1 : *device;
  }
};

// The host on simulated platform modules and a system log of its own, on a
// manual scheduler, with no UI layer loaded: the test plays the UI layer on
// the engine's UI messenger.
class SimulatedHost {
 public:
  static constexpr const char* kNoUiLayer = "/nonexistent/libApp.so";

  SimulatedHost() {
    ::testing_support::qtApp();
    // The card's window is apart from the panel's in the window server.
    lockCardPanel.setWindowNumber(2);
  }
  ~SimulatedHost() { host.reset(); }

  PlatformServices services() { return services(scheduler, session); }
  // The same modules, with a scheduler and a session monitor that a test puts
  // in front of the simulated ones to watch what the host does with them.
  PlatformServices services(tk::Scheduler& hostScheduler, platform::SessionMonitor& hostSession) {
    return PlatformServices{
        .scheduler = hostScheduler,
        .logger = logger,
        .application = application,
        .screens = screens,
        .panel = panel,
        .mouseMonitor = mouse,
        .windowServer = windowServer,
        .statusBar = statusBar,
        .imageAssets = imageAssets,
        .processRunner = processes,
        .coreAudio = coreAudio,
        .processPaths = processPaths,
        .bundleIdentifiers = bundles,
        .runningApplications = runningApps,
        .accessibility = accessibility,
        .scriptRunner = scripts,
        .eventMonitors = eventMonitors,
        // The lock-screen card's modules.
        .sessionMonitor = hostSession,
        .lockCardPanel = lockCardPanel,
        .systemLogTool = systemLog.tool,
        // The status sources' modules.
        .powerSources = powerSources,
        .wifiClient = wifiClient,
        .locationServices = locationServices,
        .httpClient = httpClient,
        .bluetoothLE = bluetoothLE,
        .bluetoothClassic = bluetoothClassic,
        .userFolders = userFolders,
        .volumes = volumes,
        .transferProgress = transferProgress,
        .screenCaptureQuery = screenCaptureQuery,
        .fileViewer = fileViewer,
        .preferences = preferences,
    };
  }

  // Builds the host and runs its start-up road, as launching the program does.
  MainInterface& start() {
    host = std::make_unique<MainInterface>(services(), QString::fromLatin1(kNoUiLayer));
    host->load();
    return *host;
  }

  tk::BinaryMessenger& uiMessenger() { return host->panel().hostViewController()->engine().messenger(); }

  // Calls `method` on "marovell/window" from the UI side and returns the answer.
  tk::Result<tk::Value> callWindow(const std::string& method, const tk::Value& arguments = {}) {
    auto future = tk::MethodChannel(uiMessenger(), "marovell/window").invokeMethod(method, arguments);
    scheduler.runPending();
    if (const auto* result = future.peek()) return *result;
    return tk::Error::other("no_reply");
  }

  // Records the host's calls to the UI layer on "marovell/window".
  std::vector<tk::MethodCall>& recordHostCalls() {
    tk::MethodChannel(uiMessenger(), "marovell/window")
        .setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
          hostCalls.push_back(call);
          result.success();
        });
    return hostCalls;
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scopedScheduler{scheduler};
  platform::MemoryLogger logger;
  platform::SimulatedApplication application;
  platform::SimulatedScreens screens{{platform::SimulatedScreens::makeScreen(1512, 982, 37, 32)}};
  platform::SimulatedPanelWindow panel{scheduler};
  platform::InjectableMouseMonitor mouse{[this](QPointF p) { return panel.isVisible() && panel.frame().contains(p); }};
  platform::SimulatedWindowServer windowServer;
  platform::SimulatedStatusBar statusBar;
  platform::ImageAssets imageAssets{QStringList{}};
  platform::SimulatedProcessRunner processes;
  platform::SimulatedCoreAudio coreAudio;
  platform::SimulatedProcessPaths processPaths;
  platform::SimulatedBundleIdentifiers bundles;
  platform::SimulatedRunningApplications runningApps;
  platform::SimulatedAccessibility accessibility;
  platform::SimulatedScriptRunner scripts;
  platform::SimulatedEventMonitors eventMonitors;
  // The status sources' modules; HTTP is real and reaches only what a test
  // serves on 127.0.0.1.
  platform::SimulatedPowerSources powerSources;
  platform::SimulatedWiFiClient wifiClient;
  platform::SimulatedLocationServices locationServices{scheduler};
  platform::QtHttpClient httpClient{scheduler};
  platform::SimulatedBluetoothLE bluetoothLE{scheduler};
  platform::SimulatedBluetoothClassic bluetoothClassic;
  // The file sources work in folders of the test's own, never the user's.
  QTemporaryDir userRoot;
  platform::UserFolders userFolders{platform::UserFolders::under(userRoot.path().toStdString())};
  SplitVolumes volumes;
  platform::SimulatedTransferProgressHub transferProgress;
  platform::SimulatedScreenCaptureQuery screenCaptureQuery{scheduler};
  platform::SimulatedFileViewer fileViewer;
  platform::SimulatedPreferencesStore preferences;
  // The lock-screen card's modules.
  platform::SimulatedSessionMonitor session{scheduler};
  platform::SimulatedPanelWindow lockCardPanel{scheduler};
  testing_support::TemporarySystemLog systemLog;
  std::vector<tk::MethodCall> hostCalls;
  std::unique_ptr<MainInterface> host;
};

}  // namespace runner

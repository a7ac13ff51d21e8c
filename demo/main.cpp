// The demo: the host on a real desktop (or Qt's offscreen platform) with its
// sources driven by the world script. `--seconds N` ends it after N seconds;
// otherwise it runs until quit.
#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <memory>
#include <iostream>

#include "demo/panel_semantics_log.h"
#include "demo/world_script.h"
#include "macos/Runner/panel/DesktopPlatform.h"
#include "macos/Runner/panel/MainInterface.h"
#include "platform/http/canned_http_server.h"
#include "platform/processes/system_log_feed.h"
#include "platform/processes/system_log_tool.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Marovell"));
  QApplication::setApplicationDisplayName(QStringLiteral("Marovell"));

  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Marovell with its demo world"));
  options.addHelpOption();
  const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("End after N seconds."),
                                         QStringLiteral("N"));
  options.addOption(secondsOption);
  options.process(app);
  double seconds = 0;
  if (options.isSet(secondsOption)) {
    bool ok = false;
    seconds = options.value(secondsOption).toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 7 * 24 * 3600) {
      std::cerr << "--seconds takes a number of seconds greater than 0 and at most a week\n";
      return 2;
    }
  }

  // The world's system log lives in the demo's own folder, never in the user's
  // feed, and goes with the demo.
  QTemporaryDir logFolder;
  if (!logFolder.isValid()) {
    std::cerr << "no folder for the demo's system log: " << logFolder.errorString().toStdString() << "\n";
    return 1;
  }
  const platform::SystemLogTool logTool(platform::SystemLogTool::programBesideExecutable(),
                                        logFolder.filePath(QStringLiteral("system-log.feed")).toStdString());
  const platform::SystemLogFeed systemLog(logTool.feedPath());
  systemLog.clear();

  // The weather and disaster feeds come from a server of the demo's own on
  // 127.0.0.1: the demo reaches no other network.
  platform::CannedHttpServer feedServer;
  if (!feedServer.listen()) {
    std::cerr << "no local port for the demo's feeds\n";
    return 1;
  }

  // The file sources work in folders of the demo's own, which go with it.
  QTemporaryDir userRoot;
  if (!userRoot.isValid()) {
    std::cerr << "no folder for the demo's files: " << userRoot.errorString().toStdString() << "\n";
    return 1;
  }

  tk::Scheduler& scheduler = tk::Scheduler::instance();
  runner::DesktopPlatform desktop(app, scheduler, logTool);
  // The demo's battery is the world's, not the machine's.
  platform::SimulatedPowerSources& powerSources = desktop.simulatePowerSources();
  // The demo's settings are its own: the user's settings file is never read.
  platform::SimulatedPreferencesStore& preferences = desktop.simulateProgramSettings();
  // The demo's files are its own: reveal opens no file manager.
  desktop.simulateFileViewer();
  desktop.setUserFolders(platform::UserFolders::under(userRoot.path().toStdString()));
  // The host finds the world's player through the demo's own adapter folder.
  demo::DemoPlayer player(scheduler, desktop.logger());
  runner::PlatformServices services = desktop.services();
  services.resourcesFolder = player.resourcesFolder();
  services.feedAddresses = {feedServer.baseAddress(), feedServer.baseAddress(), feedServer.baseAddress()};
  runner::MainInterface interface(services);
  interface.load();
  // What a screen reader would hear of the panel, as the world changes it.
  std::unique_ptr<demo::PanelSemanticsLog> panelLog;
  if (auto* view = interface.panel().hostViewController())
    panelLog = std::make_unique<demo::PanelSemanticsLog>(*view, desktop.logger());

  demo::WorldScript script(scheduler, desktop.logger());
  // The Clock app keeps its store in the desktop's preferences and logs its tones in the world's log.
  platform::SimulatedClockApp clockApp(desktop.preferences(), desktop.accessibility(), &systemLog, scheduler);
  demo::World world{.panel = interface.panel(),
                    .mouseMonitor = desktop.mouseMonitor(),
                    .eventMonitors = desktop.eventMonitors(),
                    .player = player,
                    .coreAudio = desktop.coreAudio(),
                    .processPaths = desktop.processPaths(),
                    .bundleIdentifiers = desktop.bundleIdentifiers(),
                    .runningApplications = desktop.runningApplications(),
                    .accessibility = desktop.accessibility(),
                    .systemLog = systemLog,
                    .clockApp = clockApp,
                    .powerSources = powerSources,
                    .wifiClient = desktop.wifiClient(),
                    .locationServices = desktop.locationServices(),
                    .feedServer = feedServer,
                    .bluetoothLE = desktop.bluetoothLE(),
                    .bluetoothClassic = desktop.bluetoothClassic(),
                    .userFolders = desktop.userFolders(),
                    .transferProgress = desktop.transferProgress(),
                    .screenCaptureQuery = desktop.screenCaptureQuery(),
                    .session = desktop.sessionMonitor(),
                    .preferences = preferences,
                    .lockScreenCard = interface.lockScreenCard(),
                    .dropDragOutOnPanel = nullptr};
  if (QWidget* view = interface.panel().hostViewController()) {
    // A drag the panel began runs the window system's own drag loop: the
    // pointer moves over the panel and lets go there. Qt's offscreen
    // platform ends every drag the moment it begins, so there no drag is
    // ever under way.
    world.dropDragOutOnPanel = [view, &world] {
      QWindow* window = view->window()->windowHandle();
      if (!window || QGuiApplication::platformName() == QStringLiteral("offscreen") ||
          QGuiApplication::mouseButtons() == Qt::NoButton) {
        return false;
      }
      const QPoint point = view->mapTo(view->window(), view->rect().center());
      QTest::mouseMove(window, point);
      QTest::mouseRelease(window, Qt::LeftButton, {}, point);
      world.buttonHeld = false;
      return true;
    };
  }
  demo::setUpNowPlayingWorld(world);
  demo::setUpClockWorld(world);
  demo::setUpFileSourcesWorld(world);
  demo::addAllFacts(script, world);
  script.start();

  tk::Timer end;
  if (seconds > 0) {
    end = tk::Timer::singleShot(tk::seconds(seconds), [&desktop] { desktop.application().terminate(); }, scheduler);
  }
  return QApplication::exec();
}

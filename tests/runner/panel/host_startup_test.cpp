// The host started for real: on Qt's offscreen platform with the real UI
// layer, the real child-process stop at quit, and the program binary itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <utility>
#include <vector>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runner/desktop_host.h"
#include "support/written_file.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/method_channel.h"

extern char** environ;

namespace runner {
namespace {

using testing_support::DesktopHost;

QString besideTheTests(const char* file) {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/" + file;
}

// Starts /bin/sleep as a child of the test process; 0 when it cannot start.
pid_t startSleepingChild() {
  pid_t child = 0;
  char sleepPath[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleepPath, seconds, nullptr};
  return posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ) == 0 ? child : 0;
}

TEST(HostStartupTest, StartsOnTheDesktopWithTheUiLayerLoaded) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  DesktopHost host(scheduler);

  auto& panel = host.panel();
  ASSERT_NE(panel.hostViewController(), nullptr);
  EXPECT_TRUE(panel.hostViewController()->engine().errorString().isEmpty())
      << panel.hostViewController()->engine().errorString().toStdString();
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

  // The starting frame, before the UI layer sends its own.
  const auto screen = platform::QtScreens().mainScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(panel.frame(), QRectF(screen->frame.width() / 2 - 110, screen->top() - 10 - 32, 220, 32));
  EXPECT_TRUE(panel.window().isVisible());

  auto answer = tk::MethodChannel(panel.hostViewController()->engine().messenger(), "marovell/window")
                    .invokeMethod("notchGeometry");
  scheduler.runPending();
  ASSERT_NE(answer.peek(), nullptr);
  ASSERT_TRUE(answer.peek()->ok());
  EXPECT_EQ(answer.peek()->value(), OrbelWindowChannel::geometryPayload(*screen));
}

TEST(HostStartupTest, ShutDownSendsSigtermToTheChildProcesses) {
  ::testing_support::qtApp();
  const pid_t child = startSleepingChild();
  ASSERT_NE(child, 0);

  platform::SimulatedApplication application;
  application.setProcessId(::getpid());
  platform::MemoryLogger logger;
  platform::QtProcessRunner processes;
  AppDelegate delegate(application, logger, processes);
  application.terminate();

  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(logger.count("Marovell: quitting, stopping helper processes"), 1u);
}

TEST(HostStartupTest, QuitMarovellEndsTheLoopThroughTheShutDownStep) {
  QApplication& app = ::testing_support::qtApp();
  const pid_t child = startSleepingChild();
  ASSERT_NE(child, 0);
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  DesktopHost host(scheduler);

  // The tray's menu is a window of its own; its one command is the quit.
  QAction* quit = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
      for (QAction* action : menu->actions()) {
        if (action->text() == "Quit Marovell") quit = action;
      }
    }
  }
  ASSERT_NE(quit, nullptr);

  // Closing every window first must not end the program, not even an
  // ordinary one such as the UI layer's standalone windows; the command does.
  QWidget standalone;
  standalone.show();
  bool quitChosen = false;
  bool quitChosenBeforeTheEnd = false;
  QObject context;
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &context, [&] { quitChosenBeforeTheEnd = quitChosen; });
  QTimer::singleShot(0, &context, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
    QCoreApplication::processEvents();
    QTimer::singleShot(0, &context, [&] {
      quitChosen = true;
      quit->trigger();
    });
  });
  QApplication::exec();
  EXPECT_TRUE(quitChosenBeforeTheEnd);

  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Starts the program binary offscreen, with `environment` added to the test's own.
bool startTheProgram(QProcess& program, const std::vector<std::pair<QString, QString>>& environment = {}) {
  QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
  all.insert("QT_QPA_PLATFORM", "offscreen");
  for (const auto& [name, value] : environment) all.insert(name, value);
  program.setProcessEnvironment(all);
  program.start(besideTheTests("Marovell"), {});
  return program.waitForStarted(10000);
}

// Reads the program's standard error until `line` shows up or time runs out.
bool waitForLine(QProcess& process, QByteArray& seen, const QByteArray& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!seen.contains(line)) {
    if (std::chrono::steady_clock::now() > deadline || process.state() == QProcess::NotRunning) return false;
    process.waitForReadyRead(200);
    seen += process.readAllStandardError();
  }
  return true;
}

TEST(HostStartupTest, TheProgramRunsUntilToldToEndAndThenStopsItsHelpers) {
  ::testing_support::qtApp();
  QProcess program;
  ASSERT_TRUE(startTheProgram(program)) << program.errorString().toStdString();

  QByteArray seen;
  ASSERT_TRUE(waitForLine(program, seen, "StatusItem: installed, visible=")) << seen.toStdString();
  // The private-space try runs a quarter of a second later.
  ASSERT_TRUE(waitForLine(program, seen, "OrbelSpace: attached window ")) << seen.toStdString();
  EXPECT_EQ(program.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(30000));
  seen += program.readAllStandardError();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(seen.contains("Marovell: quitting, stopping helper processes\n")) << seen.toStdString();
}

// The program's helpers wait for the panel's first frame, and then start: the
// system-log stand-ins among them are the program's children.
TEST(HostStartupTest, TheHelpersStartOnceThePanelShows) {
  ::testing_support::qtApp();
  QProcess program;
  ASSERT_TRUE(startTheProgram(program)) << program.errorString().toStdString();
  const QString pid = QString::number(program.processId());
  const auto childCommands = [&pid] {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QStringList commands;
    if (!children.open(QIODevice::ReadOnly)) return commands;
    for (const QByteArray& child : children.readAll().split(' ')) {
      QFile command(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child.trimmed())));
      if (!child.trimmed().isEmpty() && command.open(QIODevice::ReadOnly))
        commands << QString::fromLocal8Bit(command.readAll().split('\0').value(0));
    }
    return commands;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  QStringList commands;
  while (!commands.join(' ').contains("marovell-log") && std::chrono::steady_clock::now() < deadline) {
    program.waitForReadyRead(100);
    commands = childCommands();
  }
  EXPECT_TRUE(commands.join(' ').contains("marovell-log")) << commands.join(' ').toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
}

// The sound server's client library is opened only once the panel shows; a
// broken one is named on the log and the program carries on without sound.
TEST(HostStartupTest, WithoutAUsableSoundLibraryTheProgramSaysSoAndRuns) {
  ::testing_support::qtApp();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(::testing_support::writeFile(folder.filePath("libpulse.so.0"), "not a library"));

  QProcess program;
  ASSERT_TRUE(startTheProgram(program, {{"LD_LIBRARY_PATH", folder.path()}})) << program.errorString().toStdString();

  QByteArray seen;
  ASSERT_TRUE(waitForLine(program, seen, "Audio: unavailable\n")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("Audio: " + folder.filePath("libpulse.so.0").toUtf8())) << seen.toStdString();
  ASSERT_TRUE(waitForLine(program, seen, "OrbelSpace: attached window ")) << seen.toStdString();
  EXPECT_EQ(program.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace runner

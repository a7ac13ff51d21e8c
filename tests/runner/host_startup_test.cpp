// The host started for real: on Qt's offscreen platform with the real UI
// layer, the real child-process stop at quit, and the program binary itself.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "macos/Runner/DesktopPlatform.h"
#include "macos/Runner/MainInterface.h"
#include "platform/test_qt_app.h"
#include "toolkit/manual_scheduler.h"
#include "toolkit/method_channel.h"

// POSIX leaves this declaration to the program. posix_spawn below gets it so that the child starts
// with this process's environment.
extern char** environ;

namespace runner {
namespace {

// On Linux /proc/self/exe links to the running binary, and canonicalPath follows the link to that
// binary's directory. The result therefore does not depend on the working directory: for tests in
// /build/bin, "Marovell" gives /build/bin/Marovell.
QString besideTheTests(const char* file) {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/" + file;
}

TEST(HostStartupTest, StartsOnTheDesktopWithTheUiLayerLoaded) {
  QApplication& app = testing_support::qtApp();
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  DesktopPlatform desktop(app, scheduler);
  MainInterface interface(desktop.services());
  interface.load();

  auto& panel = interface.panel();
  ASSERT_NE(panel.hostViewController(), nullptr);
  EXPECT_TRUE(panel.hostViewController()->engine().errorString().isEmpty())
      << panel.hostViewController()->engine().errorString().toStdString();
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

  // The starting frame, before the UI layer sends its own.
  const auto screen = platform::QtScreens().mainScreen();
  ASSERT_TRUE(screen);
  // A 220 × 32 frame, centred by taking half its width off the screen's middle. Its upper edge
  // lies 10 below the screen's top, with y growing upwards: a screen 800 wide with its top at 600
  // gives the origin (290, 558).
  EXPECT_EQ(panel.frame(), QRectF(screen->frame.width() / 2 - 110, screen->top() - 10 - 32, 220, 32));
  EXPECT_TRUE(panel.window().isVisible());

  auto answer = tk::MethodChannel(panel.hostViewController()->engine().messenger(), "marovell/window")
                    .invokeMethod("notchGeometry");
  // Nothing runs on a manual scheduler by itself, so the answer can be looked at only after the
  // pending work has been run here.
  scheduler.runPending();
  ASSERT_NE(answer.peek(), nullptr);
  ASSERT_TRUE(answer.peek()->ok());
  EXPECT_EQ(answer.peek()->value(), OrbelWindowChannel::geometryPayload(*screen));
}

TEST(HostStartupTest, ShutDownSendsSigtermToTheChildProcesses) {
  testing_support::qtApp();
  pid_t child = 0;
  char sleepPath[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleepPath, seconds, nullptr};
  ASSERT_EQ(posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ), 0);

  platform::SimulatedApplication application;
  // The application takes the test's own process id, which makes the sleep spawned above a child
  // of the process that quits.
  application.setProcessId(::getpid());
  platform::MemoryLogger logger;
  platform::QtProcessRunner processes;
  AppDelegate delegate(application, logger, processes);
  application.terminate();

  int status = 0;
  // waitpid blocks until the child ends. Without a signal, sleep would end by itself after 30
  // seconds and fail the WIFSIGNALED check, so the test cannot hang here.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(logger.count("Marovell: quitting, stopping helper processes"), 1u);
}

// Reads the program's standard error until `line` shows up or time runs out.
bool waitForLine(QProcess& process, QByteArray& seen, const QByteArray& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!seen.contains(line)) {
    if (std::chrono::steady_clock::now() > deadline || process.state() == QProcess::NotRunning) return false;
    process.waitForReadyRead(200);
    // Standard error is read after each wait, whatever the wait returned, because waitForReadyRead
    // concerns the current read channel, by default standard output. The loop then searches the
    // text before it looks at the process state, so a last line from a program that has just ended
    // still counts.
    seen += process.readAllStandardError();
  }
  return true;
}

TEST(HostStartupTest, TheProgramRunsUntilToldToEndAndThenStopsItsHelpers) {
  testing_support::qtApp();
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(besideTheTests("Marovell"), {});
  ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();

  // Both waits add to the same text, so a second line that arrived together with the first is
  // found without another read.
  QByteArray seen;
  ASSERT_TRUE(waitForLine(program, seen, "StatusItem: installed, visible=")) << seen.toStdString();
  // The private-space try runs a quarter of a second later.
  ASSERT_TRUE(waitForLine(program, seen, "OrbelSpace: attached window ")) << seen.toStdString();
  EXPECT_EQ(program.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(30000));
  seen += program.readAllStandardError();
  // A process killed by an unhandled SIGTERM would be reported as CrashExit. NormalExit with code
  // 0 means the program took the signal and left through its own quit path.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(seen.contains("Marovell: quitting, stopping helper processes\n")) << seen.toStdString();
}

}  // namespace
}  // namespace runner

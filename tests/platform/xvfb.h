#pragma once

// A private X server for tests of what only a real X server shows: the test
// starts Xvfb and runs itself again on it, on Qt's X11 platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

// A private X server on a free display, without a compositing manager;
// stopped when this goes.
class Xvfb {
 public:
  static constexpr const char* kProgram = "/usr/bin/Xvfb";

  static bool available() { return QFileInfo(QString::fromLatin1(kProgram)).isExecutable(); }

  explicit Xvfb(const char* screen = "800x600x24") {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    // Only the write end goes to the server, which writes its display number there.
    ::fcntl(pipe[1], F_SETFD, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string fd = std::to_string(pipe[1]);
    std::vector<std::string> args{kProgram, "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", screen};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kProgram, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string number;
    pollfd wait{pipe[0], POLLIN, 0};
    char c = 0;
    while (pid_ != 0 && ::poll(&wait, 1, 10'000) > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_{0};
  std::string display_;
};

// Runs the current test again in a child process on `server`, on Qt's X11
// platform, with `childVariable` set so that the child knows it is the one;
// the child's result is this test's.
inline void runThisTestOnX11(const Xvfb& server, const char* childVariable) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(server.display()));
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert(childVariable, "1");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  ASSERT_TRUE(child.waitForFinished(60'000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The current test's body on a private X server: in the child process that
// runThisTestOnX11 starts, `body` runs; otherwise a server is started and the
// test runs again there. Skipped where Xvfb is missing.
template <typename Body>
void onX11(const char* childVariable, Body body) {
  if (!qEnvironmentVariableIsEmpty(childVariable)) {
    body();
    return;
  }
  if (!Xvfb::available()) GTEST_SKIP() << "needs Xvfb";
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  runThisTestOnX11(server, childVariable);
}

// Lets Qt work until `done` holds or ten seconds pass.
template <typename Condition>
bool processEventsUntil(Condition done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace testing_support

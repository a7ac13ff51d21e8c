/*
 * Checks the command lines built for the log tool, then runs the program they name against feed
 * files in a temporary folder. Entries go in through a SystemLogFeed, the child reads the same
 * path, and its standard output comes back through handlers delivered on the manual scheduler. A
 * test therefore has to keep running the scheduler until the text or the end it waits for arrives.
 * The test of a vanishing reader spawns the program by hand, because it must hold the pipe's
 * reading end itself.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/processes/piped_process.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(SystemLogToolTest, CommandsKeepTheToolsArgumentOrder) {
  const SystemLogTool tool("/opt/m/marovell-log", "/tmp/feed");
  const std::string predicate = "subsystem == \"a\"";
  // The whole argument list is compared, so a flag out of place fails as well as a missing one.
  // The predicate stays one element, spaces and quotes included.
  EXPECT_EQ(tool.show("60m", predicate),
            (ToolCommand{"/opt/m/marovell-log",
                         {"show", "--last", "60m", "--info", "--style", "compact", "--predicate", predicate, "--feed",
                          "/tmp/feed"}}));
  EXPECT_EQ(tool.stream(predicate).arguments,
            (std::vector<std::string>{"stream", "--info", "--style", "compact", "--predicate", predicate, "--feed",
                                      "/tmp/feed"}));
  // With the second parameter true, --debug takes index 2, the place --style holds in the plain
  // stream command above.
  EXPECT_EQ(tool.stream(predicate, true).arguments[2], "--debug");
}

TEST(SystemLogToolTest, DefaultFeedIsInTheUsersHomeWhateverTheEnvironmentSays) {
  // Saved before anything is changed: the environment belongs to the whole process, so later tests
  // would inherit the altered values.
  const QByteArray home = qgetenv("HOME");
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  const std::string before = SystemLogTool::defaultFeedPath();
  qputenv("HOME", "/tmp/elsewhere");
  qputenv("XDG_DATA_HOME", "/tmp/elsewhere/data");
  const std::string after = SystemLogTool::defaultFeedPath();
  qputenv("HOME", home);
  // A null array means the variable was not set, which differs from set but empty. Writing an
  // empty value back would leave behind a variable that was not there before.
  if (dataHome.isNull()) {
    qunsetenv("XDG_DATA_HOME");
  } else {
    qputenv("XDG_DATA_HOME", dataHome);
  }
  EXPECT_EQ(after, before);
  EXPECT_TRUE(before.ends_with("/.local/share/marovell/system-log.feed")) << before;
}

// Runs the shipped stand-in on a feed and collects its whole output.
class StandInTest : public testing::Test {
 protected:
  // Suits commands that end by themselves, since it waits for the finish for at most ten seconds.
  // The handlers refer to locals; process is declared after those locals and so is destroyed
  // before them.
  std::string run(const ToolCommand& command) {
    std::string output;
    bool finished = false;
    auto process = PipedProcess::start(
        command, {[&](tk::Bytes chunk) { output.append(chunk.begin(), chunk.end()); }, [&] { finished = true; }},
        scheduler);
    EXPECT_TRUE(process);
    EXPECT_TRUE(scheduler.runUntil([&] { return finished; }, 10s));
    return output;
  }

  tk::ManualScheduler scheduler;
  QTemporaryDir dir;
  // The order of these members matters: the tool's path is made from dir, and the feed takes its
  // path from the tool. Writer and child thus share one file, which goes away with the folder.
  SystemLogTool tool{SystemLogTool::programBesideExecutable(), dir.filePath("feed").toStdString()};
  SystemLogFeed feed{tool.feedPath()};
};

TEST_F(StandInTest, ShowPrintsOneCompactLinePerMatchingEntry) {
  // The tab and the newline must each come out as a space, giving "camera added second line";
  // otherwise one entry would spread over two lines of output.
  ASSERT_TRUE(feed.append({"WindowServer", "com.apple.SkyLight", "StatusIndicator", "camera\tadded\nsecond line"}));
  // Fits the subsystem and the message text but not the category, so one failing term of the AND
  // must be enough to drop it.
  ASSERT_TRUE(feed.append({"WindowServer", "com.apple.SkyLight", "Other", "camera added"}));
  const std::string output = run(tool.show("1h", "subsystem == \"com.apple.SkyLight\" AND category == "
                                                 "\"StatusIndicator\" AND eventMessage CONTAINS \"camera\""));
  // Skips the first line of output. Without a newline, find gives npos, and npos + 1 wraps to 0,
  // so the whole output is kept.
  const auto line = output.substr(output.find('\n') + 1);
  EXPECT_NE(line.find(" WindowServer[0:0] [com.apple.SkyLight:StatusIndicator] camera added second line\n"),
            std::string::npos)
      << output;
  // The first newline is also the last character, so exactly one line follows the skipped one.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << output;
}

TEST_F(StandInTest, StreamFollowsAFeedWhoseFolderAppearsLater) {
  // Neither folder exists when the stream starts, so it has to wait for the folders as well as for
  // the file.
  const SystemLogTool later(tool.program(), dir.filePath("not/yet/feed").toStdString());
  std::string output;
  auto process = PipedProcess::start(later.stream("category == \"StatusIndicator\""),
                                     {[&](tk::Bytes chunk) { output.append(chunk.begin(), chunk.end()); }, [] {}},
                                     scheduler);
  ASSERT_TRUE(process);
  // Makes sure the child is up while the feed is still absent. An append made sooner could be
  // there before the child first looks, and the late appearance would go untested.
  ASSERT_TRUE(scheduler.runUntil([&] { return output.find("Timestamp") != std::string::npos; }, 10s)) << output;
  const SystemLogFeed laterFeed(later.feedPath());
  ASSERT_TRUE(laterFeed.append({"WindowServer", "com.apple.SkyLight", "StatusIndicator", "camera added"}));
  ASSERT_TRUE(scheduler.runUntil([&] { return output.find("camera added\n") != std::string::npos; }, 10s)) << output;
  // A second entry shows that the stream goes on following the file after first finding it.
  ASSERT_TRUE(laterFeed.append({"WindowServer", "com.apple.SkyLight", "StatusIndicator", "camera removed"}));
  EXPECT_TRUE(scheduler.runUntil([&] { return output.find("camera removed\n") != std::string::npos; }, 10s))
      << output;
}

// A stream sleeps until its feed changes, so it learns that its reader went
// from the pipe rather than from a timer.
TEST_F(StandInTest, StreamEndsWhenItsReaderGoes) {
  int pipe[2];
  // Both ends close on exec, so the child keeps only the copy that dup2 puts on its standard
  // output. If it inherited the reading end, the pipe would never break for it.
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const std::string program = tool.program();
  const std::string feedPath = tool.feedPath();
  std::vector<const char*> argv{program.c_str(), "stream", "--feed", feedPath.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  char header[64];
  ASSERT_GT(::read(pipe[0], header, sizeof header), 0);  // it runs and waits
  ::close(pipe[0]);
  // waitpid has no time limit, so it blocks on another thread while the test waits. WIFEXITED asks
  // for a normal exit: a child killed by SIGPIPE would be reaped but give false.
  auto ended = std::async(std::launch::async, [child] {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status);
  });
  // A future from std::async waits for its task when destroyed, so the child is killed before FAIL
  // returns; otherwise leaving the test would hang on waitpid.
  if (ended.wait_for(10s) != std::future_status::ready) {
    ::kill(child, SIGKILL);
    FAIL() << "the stream outlived its reader";
  }
  EXPECT_TRUE(ended.get());
}

TEST_F(StandInTest, MissingProgramDoesNotStart) {
  bool called = false;
  auto process = PipedProcess::start({dir.filePath("absent").toStdString(), {}},
                                     {[&](tk::Bytes) { called = true; }, [&] { called = true; }}, scheduler);
  EXPECT_FALSE(process);
  // Runs whatever may have been queued, since a failed start must show only in the null result and
  // never through a handler.
  scheduler.runPending();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace platform

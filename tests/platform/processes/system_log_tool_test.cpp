#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <chrono>
#include <string>
#include <vector>

#include "platform/processes/piped_process.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(SystemLogToolTest, CommandsKeepTheToolsArgumentOrder) {
  const SystemLogTool tool("/opt/m/marovell-log", "/tmp/feed");
  const std::string predicate = "subsystem == \"a\"";
  EXPECT_EQ(tool.show("60m", predicate),
            (ToolCommand{"/opt/m/marovell-log",
                         {"show", "--last", "60m", "--info", "--style", "compact", "--predicate", predicate, "--feed",
                          "/tmp/feed"}}));
  EXPECT_EQ(tool.stream(predicate).arguments,
            (std::vector<std::string>{"stream", "--info", "--style", "compact", "--predicate", predicate, "--feed",
                                      "/tmp/feed"}));
  EXPECT_EQ(tool.stream(predicate, true).arguments[2], "--debug");
}

TEST(SystemLogToolTest, DefaultFeedIsInTheUsersHomeWhateverTheEnvironmentSays) {
  const QByteArray home = qgetenv("HOME");
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  const std::string before = SystemLogTool::defaultFeedPath();
  qputenv("HOME", "/tmp/elsewhere");
  qputenv("XDG_DATA_HOME", "/tmp/elsewhere/data");
  const std::string after = SystemLogTool::defaultFeedPath();
  qputenv("HOME", home);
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
  SystemLogTool tool{SystemLogTool::programBesideExecutable(), dir.filePath("feed").toStdString()};
  SystemLogFeed feed{tool.feedPath()};
};

TEST_F(StandInTest, ShowPrintsOneCompactLinePerMatchingEntry) {
  ASSERT_TRUE(feed.append({"WindowServer", "com.apple.SkyLight", "StatusIndicator", "camera\tadded\nsecond line"}));
  ASSERT_TRUE(feed.append({"WindowServer", "com.apple.SkyLight", "Other", "camera added"}));
  const std::string output = run(tool.show("1h", "subsystem == \"com.apple.SkyLight\" AND category == "
                                                 "\"StatusIndicator\" AND eventMessage CONTAINS \"camera\""));
  const auto line = output.substr(output.find('\n') + 1);
  EXPECT_NE(line.find(" WindowServer[0:0] [com.apple.SkyLight:StatusIndicator] camera added second line\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << output;
}

TEST_F(StandInTest, MissingProgramDoesNotStart) {
  bool called = false;
  auto process = PipedProcess::start({dir.filePath("absent").toStdString(), {}},
                                     {[&](tk::Bytes) { called = true; }, [&] { called = true; }}, scheduler);
  EXPECT_FALSE(process);
  scheduler.runPending();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace platform

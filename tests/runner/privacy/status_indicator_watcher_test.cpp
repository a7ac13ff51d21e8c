/*
 * Follows log text from a tool's output to the on/off states reported for one keyword, first in
 * the parser alone, then through an adapter running real child processes. A start begins with a
 * look-back over past lines, which gives one state, and goes on with a live stream in which each
 * marker line gives another; when the tool ends, a timer starts the round again. Two clocks are at
 * work: child output is awaited in real time with runUntil, while restart timers move only when a
 * test advances the manual scheduler. The states collect in one fixture vector, which loops clear
 * between cases.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "macos/Runner/support/SystemLogWatcher.h"
#include "macos/Runner/privacy/WindowServerStatusIndicatorAdapter.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

struct StateCase {
  std::string what;
  std::string text;
  std::string keyword;
  bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StateCase. A failure then shows the case's name instead of raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.what; }

class MostRecentStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(MostRecentStateTest, LastMarkerLineDecides) {
  const auto& c = GetParam();
  EXPECT_EQ(WindowServerStatusIndicatorAdapter::mostRecentState(c.text, c.keyword), c.expected) << c.what;
}

// The last line with a marker wins, so added, removed, added reads as on. A marker is the keyword,
// a space and then the verb, which is why "screen captured" does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, MostRecentStateTest,
    testing::Values(
        StateCase{"empty", "", "camera", false},
        StateCase{"no marker", "Timestamp Ty Process\nsomething else\n", "camera", false},
        StateCase{"added removed added", "camera added\n\ncamera removed\nother\ncamera added\nother\n", "camera",
                  true},
        StateCase{"added removed", "x camera added y\nx camera removed y", "camera", false},
        StateCase{"both in one line count as added", "camera removed, camera added\n", "camera", true},
        StateCase{"two words", "... screen capture added ...\n", "screen capture", true},
        StateCase{"not a longer word", "screen captured\n", "screen capture", false},
        StateCase{"case-sensitive", "Screen capture added\n", "screen capture", false},
        StateCase{"other keyword", "camera added\n", "screen capture", false}));

TEST(StatusIndicatorPredicateTest, NamesTheKeyword) {
  EXPECT_EQ(WindowServerStatusIndicatorAdapter::predicate("screen capture"),
            "subsystem == \"com.apple.SkyLight\" AND category == \"StatusIndicator\" AND eventMessage CONTAINS "
            "\"screen capture\"");
}

// A watcher on a real child process; the tool is the shipped stand-in on a
// feed of the test's own, or a program of the test's choosing.
class StatusIndicatorWatcherTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

  void useTool(std::string program) {
    // The adapter is built on this tool, so the tool is made first. A new call replaces both, and
    // the new adapter has to be started again.
    tool = std::make_unique<platform::SystemLogTool>(std::move(program), path("system-log.feed"));
    adapter = std::make_unique<WindowServerStatusIndicatorAdapter>("camera", *tool, scheduler);
  }
  void useStandIn() { useTool(platform::SystemLogTool::programBesideExecutable()); }

  // A tool that prints `showOutput` for "show" and runs `streamScript` for "stream".
  void useScript(const std::string& showOutput, const std::string& streamScript) {
    // The text becomes printf's format inside single quotes: a written \n turns into a newline,
    // while a percent sign or a single quote in it would be misread.
    useScripts("printf '" + showOutput + "'", streamScript);
  }
  // A tool that runs `showScript` for "show" and `streamScript` for "stream".
  void useScripts(const std::string& showScript, const std::string& streamScript) {
    const std::string file = path("fake-log");
    QFile script(QString::fromStdString(file));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The exit after the show branch matters: without it a look-back would fall through into the
    // stream script.
    script.write(
        ("#!/bin/sh\nif [ \"$1\" = show ]; then " + showScript + "; exit 0; fi\n" + streamScript + "\n").c_str());
    // Closed before it is run: this flushes the text, and Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    useTool(file);
  }

  void log(const std::string& message, std::chrono::seconds age = 0s, std::string category = "StatusIndicator") {
    platform::SystemLogEntry entry{"WindowServer", "com.apple.SkyLight", std::move(category), message, std::nullopt};
    // An age of zero leaves the entry's time as constructed; otherwise the entry is dated that
    // many seconds back from now.
    if (age != 0s)
      entry.time = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) - age;
    ASSERT_TRUE(platform::SystemLogFeed(tool->feedPath()).append(entry));
  }

  void start() {
    adapter->start([this](bool on) { states.push_back(on); });
  }
  bool waitForStates(std::size_t count) {
    return scheduler.runUntil([&] { return states.size() >= count; }, 10s);
  }
  // The live log only shows what is logged after it started, so keep logging
  // the line until it arrives.
  bool logUntilReported(const std::string& message) {
    // Tries for about ten seconds. The same line may be logged several times, so callers look at
    // the last state rather than at an exact count.
    const std::size_t before = states.size();
    for (int i = 0; i < 100; ++i) {
      log(message);
      if (scheduler.runUntil([&] { return states.size() > before; }, 100ms)) return true;
    }
    return false;
  }
  bool waitForRestartTimer() {
    // The child's end arrives in real time. Advancing the manual clock before the timer exists
    // would not count towards its delay.
    return scheduler.runUntil([&] { return scheduler.pendingTimerCount() == 1; }, 10s);
  }

  // The scheduler and the folder come before the tool and the adapter, so they are destroyed after
  // them.
  tk::ManualScheduler scheduler;
  QTemporaryDir dir;
  std::unique_ptr<platform::SystemLogTool> tool;
  std::unique_ptr<WindowServerStatusIndicatorAdapter> adapter;
  std::vector<bool> states;
};

TEST_F(StatusIndicatorWatcherTest, LookBackDecidesThePresentState) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::chrono::seconds>> lines;
    bool expected;
  };
  const std::vector<Case> cases{
      {"nothing logged", {}, false},
      {"on within the hour", {{"camera added", 1800s}}, true},
      {"on and off again", {{"camera added", 1800s}, {"camera removed", 60s}}, false},
      {"on more than an hour ago", {{"camera added", 3700s}}, false},
      {"off, on, off, on", {{"camera removed", 50s}, {"camera added", 40s}, {"camera removed", 30s},
                            {"camera added", 20s}}, true},
  };
  for (const auto& c : cases) {
    states.clear();
    useStandIn();
    // All cases write to the same feed path, so lines of the previous case have to go first.
    ASSERT_TRUE(platform::SystemLogFeed(tool->feedPath()).clear());
    for (const auto& [message, age] : c.lines) log(message, age);
    // Outside the predicate: another category does not count.
    log("camera removed", 10s, "Other");
    start();
    ASSERT_TRUE(waitForStates(1)) << c.what;
    EXPECT_EQ(states, std::vector<bool>{c.expected}) << c.what;
    adapter->stop();
  }
}

// However long the look-back's output runs and however it is cut into lines,
// the last marker line in it decides.
TEST_F(StatusIndicatorWatcherTest, LookBackKeepsItsLastMarkerLineWhateverFollows) {
  // 9 × 1,048,576 = 9,437,184 bytes. Turned into x they form one unbroken line; turned into
  // newlines, as below, they form millions of empty ones.
  const std::string nineMiB = "head -c 9437184 /dev/zero | tr '\\0' x";
  const std::string nineMiBOfLines = "head -c 9437184 /dev/zero | tr '\\0' '\\n'";
  struct Case {
    std::string what;
    std::string show;
    bool expected;
  };
  // In the last case the byte \377 can never occur in UTF-8. The whole output is then discarded,
  // including the good marker line after it, and the result is false.
  const Case cases[] = {
      {"on, then a 9 MiB line", "printf 'camera added\\n'; " + nineMiB + "; printf '\\n'", true},
      {"on, then 9 MiB without a newline", "printf 'camera added\\n'; " + nineMiB, true},
      {"on, then 9 MiB of empty lines", "printf 'camera added\\n'; " + nineMiBOfLines, true},
      {"on, a 9 MiB line, then off", "printf 'camera added\\n'; " + nineMiB + "; printf '\\ncamera removed\\n'",
       false},
      {"on after a 9 MiB line", nineMiB + "; printf '\\ncamera added'", true},
      {"output that is not UTF-8 counts as empty", "printf '\\377\\ncamera added\\n'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    states.clear();
    // A silent stream that stays open adds no state and causes no restart. With exec, sleep takes
    // the shell's place, so the process being stopped is the sleep itself.
    useScripts(c.show, "exec sleep 30");
    start();
    ASSERT_TRUE(waitForStates(1));
    EXPECT_EQ(states, std::vector<bool>{c.expected});
    adapter->stop();
  }
}

TEST_F(StatusIndicatorWatcherTest, LiveLogReportsEveryMarkerLine) {
  useStandIn();
  start();
  // The look-back's state has to be in first, or it would be mistaken for the first live report.
  ASSERT_TRUE(waitForStates(1));
  ASSERT_TRUE(logUntilReported("Status indicator camera added"));
  EXPECT_TRUE(states.back());
  ASSERT_TRUE(logUntilReported("Status indicator camera removed"));
  EXPECT_FALSE(states.back());
  adapter->stop();
  EXPECT_FALSE(adapter->isStarted());
}

// On a desktop the stand-in learns the camera from the video capture devices
// themselves; here from a folder of the test's own, whose nodes are files
// that the test opens and closes as a camera app would.
class CameraDevicesTest : public StatusIndicatorWatcherTest {
 protected:
  void SetUp() override {
    StatusIndicatorWatcherTest::SetUp();
    ASSERT_TRUE(QDir(dir.path()).mkpath("dev"));
    for (const char* node : {"dev/video0", "dev/video1", "dev/media0"}) {
      QFile file(dir.filePath(node));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    tool = std::make_unique<platform::SystemLogTool>(platform::SystemLogTool::programBesideExecutable(),
                                                     path("system-log.feed"), path("dev"));
    adapter = std::make_unique<WindowServerStatusIndicatorAdapter>("camera", *tool, scheduler);
  }
  // Close-on-exec keeps the descriptor out of the child processes. A child that inherited it would
  // hold the node open after the test had closed it.
  int open(const char* node) { return ::open(path(node).c_str(), O_RDONLY | O_CLOEXEC); }
  // The live stream only hears opens made after it started: open until one is
  // heard, closing the ones that were not.
  int openUntilReported(const char* node) {
    const std::size_t before = states.size();
    for (int i = 0; i < 100; ++i) {
      const int fd = open(node);
      // The descriptor is returned still open and is the caller's to close; -1 means that no open
      // was heard in 100 tries.
      if (scheduler.runUntil([&] { return states.size() > before; }, 100ms)) return fd;
      ::close(fd);
    }
    return -1;
  }
  // The condition never holds, so the full span passes. It serves to show that nothing more
  // arrives.
  void quietFor(std::chrono::milliseconds span) { scheduler.runUntil([] { return false; }, span); }
};

TEST_F(CameraDevicesTest, OnFromTheFirstOpenUntilTheLastClose) {
  start();
  ASSERT_TRUE(waitForStates(1));
  EXPECT_FALSE(states[0]);
  const int first = openUntilReported("dev/video0");
  ASSERT_GE(first, 0);
  EXPECT_TRUE(states.back());
  // A second device, a shared descriptor and a node that is no camera change nothing.
  const int second = open("dev/video1");
  // A duplicate refers to the same open file, so closing the first descriptor leaves video0 in use
  // until this one is closed too.
  const int shared = ::dup(first);
  const int media = open("dev/media0");
  ::close(first);
  ::close(media);
  ::close(second);
  quietFor(300ms);
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  ::close(shared);
  ASSERT_TRUE(waitForStates(3));
  EXPECT_FALSE(states.back());
  adapter->stop();
}

TEST_F(CameraDevicesTest, InUseAtListenReadsAsOn) {
  // Opened before the start, so only the look-back can report it; the live stream hears later
  // opens.
  const int held = open("dev/video1");
  ASSERT_GE(held, 0);
  start();
  ASSERT_TRUE(waitForStates(1));
  EXPECT_TRUE(states[0]);
  adapter->stop();
  ::close(held);
}

TEST_F(StatusIndicatorWatcherTest, LiveLinesAreCutAtNewlinesOnly) {
  // A line split across writes, a line that is not UTF-8, and one longer than
  // the buffer's cap, then one good line.
  useScript("", "printf 'camera ad'; sleep 0.3; printf 'ded\\ncamera removed\\n\\377 camera added\\n';"
                " head -c 70000 /dev/zero | tr '\\0' x; printf 'camera added\\ncamera added\\n'; exec sleep 30");
  start();
  // The empty look-back gives false, the joined halves true, the removal false. The line with \377
  // is dropped, and the 70,000 x's swallow the first "camera added" that follows them on the same
  // line. The last line gives the fourth state, true.
  ASSERT_TRUE(waitForStates(4));
  scheduler.runUntil([] { return false; }, 200ms);
  EXPECT_EQ(states, (std::vector<bool>{false, true, false, true}));
}

TEST_F(StatusIndicatorWatcherTest, RestartsAfterBackOffBeginningWithLookBack) {
  // A tool that cannot be started, and one that ends at once.
  for (const std::string& program : {std::string("/nonexistent/marovell-log"), std::string("/bin/true")}) {
    states.clear();
    useTool(program);
    start();
    ASSERT_TRUE(waitForStates(1)) << program;
    EXPECT_FALSE(states[0]);
    // The delay doubles from 2 s and is capped, so 16 is followed by 30 and not 32, and then stays
    // there.
    for (int seconds : {2, 4, 8, 16, 30, 30}) {
      ASSERT_TRUE(waitForRestartTimer()) << program;
      const std::size_t before = states.size();
      // One millisecond short of the delay nothing may happen; the last millisecond below sets off
      // the relaunch.
      scheduler.advance(tk::seconds(seconds) - tk::milliseconds(1));
      EXPECT_EQ(states.size(), before) << program << " relaunched before " << seconds << " s";
      scheduler.advance(tk::milliseconds(1));
      ASSERT_TRUE(waitForStates(before + 1)) << program << " after " << seconds << " s";
      EXPECT_FALSE(states.back());
    }
    adapter->stop();
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  }
}

TEST_F(StatusIndicatorWatcherTest, StopDuringBackOffAndStartAgain) {
  useTool("/nonexistent/marovell-log");
  start();
  scheduler.advance(tk::seconds(2));
  scheduler.advance(tk::seconds(4));
  // One false at the start and one after each of the two delays. A launch that fails reports at
  // once, so no real-time waiting is needed.
  ASSERT_EQ(states.size(), 3u);
  adapter->stop();
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  scheduler.advance(tk::seconds(60));
  EXPECT_EQ(states.size(), 3u);

  start();
  EXPECT_EQ(states.size(), 4u);
  // The delay is back at 2 s. Had the back-off carried on from before the stop, the next one would
  // be 8 s.
  scheduler.advance(tk::seconds(2) - tk::milliseconds(1));
  EXPECT_EQ(states.size(), 4u);
  scheduler.advance(tk::milliseconds(1));
  EXPECT_EQ(states.size(), 5u);
}

TEST_F(StatusIndicatorWatcherTest, SecondStartOnlyReplacesTheSink) {
  useTool("/nonexistent/marovell-log");
  std::vector<bool> first;
  adapter->start([&](bool on) { first.push_back(on); });
  ASSERT_EQ(first.size(), 1u);
  start();
  EXPECT_TRUE(states.empty());
  // The running back-off is kept as it was: no second timer, and the relaunch after 2 s reports to
  // the new receiver only.
  EXPECT_EQ(scheduler.pendingTimerCount(), 1u);
  scheduler.advance(tk::seconds(2));
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(states, std::vector<bool>{false});
  EXPECT_EQ(scheduler.pendingTimerCount(), 1u);
}

TEST_F(StatusIndicatorWatcherTest, ReleasedWhileRunningIsSilent) {
  useScript("camera added\\n", "while :; do printf 'camera added\\n'; sleep 0.01; done");
  start();
  ASSERT_TRUE(waitForStates(3));
  // Destroyed without a stop while the child is still printing. The count is taken after this, so
  // a single late report would show.
  adapter.reset();
  const std::size_t seen = states.size();
  scheduler.runUntil([] { return false; }, 200ms);
  EXPECT_EQ(states.size(), seen);
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

TEST_F(StatusIndicatorWatcherTest, SinkMayStopTheWatcher) {
  useScript("", "printf 'camera added\\ncamera removed\\n'; exec sleep 30");
  adapter->start([this](bool on) {
    states.push_back(on);
    // Stops the adapter from inside its own callback. The removed line comes in the same printf
    // and may already have been read, yet it must not be reported.
    if (on) adapter->stop();
  });
  ASSERT_TRUE(waitForStates(2));
  scheduler.runUntil([] { return false; }, 200ms);
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
  // The stop must not leave a restart timer behind either.
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace runner

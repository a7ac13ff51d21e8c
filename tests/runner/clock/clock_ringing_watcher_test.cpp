/*
 * Checks how system log lines become a ringing state. Most cases run a log tool program over a
 * feed file in a temporary folder: entries are appended to the feed, the watcher reports states to
 * a callback, and the manual scheduler runs until enough have come. A look-back gives the first
 * state, and the live log gives those that follow. Tool and watcher are built together, and that
 * has to come before any logging or start.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "macos/Runner/clock/ClockAlarmRingingWatcher.h"
#include "platform/processes/system_log_feed.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using Kind = ClockAlarmRingingWatcher::Kind;

// Sizes count bytes: 5 for "-play", 3 for the one ellipsis character U+2026 in UTF-8 and 1 for the
// colon, 9 in all. The colon also ends the last hex escape, which would swallow a hex digit placed
// there.
const std::string kPlay = "-play\xE2\x80\xA6:";
const std::string kStop = "-stop\xE2\x80\xA6:";

std::string toneLine(const std::string& marker, const char* type) {
  return "player " + marker + " type = " + type + ", tone = Radial";
}

TEST(ClockRingingWatcherTest, PredicateNamesOnlyTheKind) {
  EXPECT_EQ(ClockAlarmRingingWatcher::predicate(Kind::timer),
            "subsystem == \"com.apple.ToneLibrary\" AND category == \"Playback\" AND eventMessage CONTAINS "
            "\"type = timer\"");
  EXPECT_EQ(ClockAlarmRingingWatcher::predicate(Kind::alarm),
            "subsystem == \"com.apple.ToneLibrary\" AND category == \"Playback\" AND eventMessage CONTAINS "
            "\"type = alarm\"");
  // Three full stops would be 9 bytes too, so the length alone does not tell them from the
  // ellipsis; a look-back case below does.
  EXPECT_EQ(ClockAlarmRingingWatcher::kPlayMarker.size(), 9u);
  EXPECT_EQ(ClockAlarmRingingWatcher::kStopMarker.size(), 9u);
}

// Watchers on the shipped log-tool stand-in over a feed of the test's own.
class ClockRingingWatcherLogTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

  void use(Kind kind, std::string program = platform::SystemLogTool::programBesideExecutable()) {
    // The old watcher was built on *tool, so it goes before the assignment below destroys that
    // tool.
    watcher.reset();
    tool = std::make_unique<platform::SystemLogTool>(std::move(program), path("system-log.feed"));
    watcher = std::make_unique<ClockAlarmRingingWatcher>(kind, *tool, scheduler);
  }

  void log(const std::string& message, std::chrono::seconds age = 0s, std::string subsystem = "com.apple.ToneLibrary") {
    platform::SystemLogEntry entry{"mobiletimerd", std::move(subsystem), "Playback", message, std::nullopt};
    // Ages count back from the system clock, not from the manual scheduler: 130s falls outside a
    // two-minute look-back, 60s inside.
    if (age != 0s)
      entry.time = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) - age;
    ASSERT_TRUE(platform::SystemLogFeed(tool->feedPath()).append(entry));
  }

  void start() {
    watcher->start([this](bool ringing) { states.push_back(ringing); });
  }
  bool waitForStates(std::size_t count) {
    return scheduler.runUntil([&] { return states.size() >= count; }, 10s);
  }

  // Members are destroyed in reverse order: the watcher before the tool it was built on, and both
  // before the folder with the feed and the scheduler.
  tk::ManualScheduler scheduler;
  QTemporaryDir dir;
  std::unique_ptr<platform::SystemLogTool> tool;
  std::unique_ptr<ClockAlarmRingingWatcher> watcher;
  std::vector<bool> states;
};

TEST_F(ClockRingingWatcherLogTest, LookBackOfTwoMinutesDecidesAtOnce) {
  struct Case {
    std::string what;
    Kind kind;
    std::vector<std::pair<std::string, std::chrono::seconds>> lines;
    bool expected;
  };
  const std::vector<Case> cases{
      {"nothing logged", Kind::timer, {}, false},
      {"a timer playing for 30 s", Kind::timer, {{toneLine(kPlay, "timer"), 30s}}, true},
      {"played and stopped", Kind::timer, {{toneLine(kPlay, "timer"), 60s}, {toneLine(kStop, "timer"), 30s}}, false},
      {"played more than two minutes ago", Kind::timer, {{toneLine(kPlay, "timer"), 130s}}, false},
      {"three full stops are no marker", Kind::timer, {{"player -play...: type = timer", 30s}}, false},
      {"an alarm's tone is not the timer's", Kind::timer, {{toneLine(kPlay, "alarm"), 30s}}, false},
      {"the alarm watcher hears it", Kind::alarm, {{toneLine(kPlay, "alarm"), 30s}}, true},
  };
  for (const auto& c : cases) {
    states.clear();
    use(c.kind);
    ASSERT_TRUE(platform::SystemLogFeed(tool->feedPath()).clear());
    for (const auto& [message, age] : c.lines) log(message, age);
    // Another subsystem's line with the marker does not count.
    log(toneLine(kPlay, "timer"), 5s, "com.example.Other");
    // The foreign line is only 5 s old and so the newest: if it counted, the timer cases that
    // expect false would report true.
    start();
    ASSERT_TRUE(waitForStates(1)) << c.what;
    EXPECT_EQ(states, std::vector<bool>{c.expected}) << c.what;
    watcher->stop();
  }
}

TEST_F(ClockRingingWatcherLogTest, LiveLogReportsEveryStartAndStopOfItsKind) {
  use(Kind::timer);
  start();
  ASSERT_TRUE(waitForStates(1));
  // The live log shows only what is logged after it started: log the alarm's
  // line, then the timer's, until the timer's arrives.
  const auto logUntilReported = [&](const std::string& marker) {
    const std::size_t before = states.size();
    // Lines logged before the live log is up are not seen, so the pair is logged again every 100
    // ms, up to 100 times, about 10 s.
    for (int i = 0; i < 100; ++i) {
      log(toneLine(marker, "alarm"));
      log(toneLine(marker, "timer"));
      if (scheduler.runUntil([&] { return states.size() > before; }, 100ms)) return true;
    }
    return false;
  };
  ASSERT_TRUE(logUntilReported(kPlay));
  ASSERT_TRUE(logUntilReported(kStop));
  // A second stop leaves the state at false, yet has to be reported again.
  ASSERT_TRUE(logUntilReported(kStop));
  // The condition is never met, so this runs for the full 200 ms and lets late reports come in.
  scheduler.runUntil([] { return false; }, 200ms);
  // One state per timer line, an unchanged one too; the alarm's never.
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states[0], false);
  EXPECT_EQ(states[1], true);
  for (std::size_t i = 2; i < states.size(); ++i) EXPECT_FALSE(states[i]) << i;
}

TEST_F(ClockRingingWatcherLogTest, RunsTheToolWithTheLookBackThenTheLiveLog) {
  // A tool that writes its arguments, one a line, to a file named after its
  // command. The shell makes the file before printf fills it, so it writes
  // under another name and renames: the name appears with its whole content.
  const std::string script = path("fake-log");
  const std::string args = path("args");
  QFile file(QString::fromStdString(script));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // For "show" the arguments land in args.show and the script exits without log output, which
  // still has to yield the first state. Otherwise it stays up, and exec puts sleep in the shell's
  // own process, so there is no child to outlive it.
  file.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args + ".part.'\"$1\"\nmv '" + args + ".part.'\"$1\" '" + args +
              ".'\"$1\"\n[ \"$1\" = show ] && exit 0\nexec sleep 30\n")
                 .c_str());
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  use(Kind::alarm, script);
  start();
  ASSERT_TRUE(waitForStates(1));
  const auto argumentsOf = [&](const char* command) {
    std::vector<std::string> lines;
    // Nothing is posted when the file appears: look again every little while.
    const auto written = [&] { return QFile::exists(QString::fromStdString(path("args.") + command)); };
    for (int i = 0; i < 100 && !written(); ++i) scheduler.runUntil(written, 50ms);
    QFile arguments(QString::fromStdString(path("args.") + command));
    // A file that did not appear in about 5 s (100 times 50 ms) gives an empty list, and the
    // comparison fails.
    if (!arguments.open(QIODevice::ReadOnly)) return lines;
    // The final newline leaves an empty piece after the split, which is dropped.
    for (const QByteArray& line : arguments.readAll().split('\n'))
      if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
  };
  const std::string predicate = ClockAlarmRingingWatcher::predicate(Kind::alarm);
  EXPECT_EQ(argumentsOf("show"), (std::vector<std::string>{"show", "--last", "2m", "--info", "--style", "compact",
                                                           "--predicate", predicate, "--feed", tool->feedPath()}));
  EXPECT_EQ(argumentsOf("stream"), (std::vector<std::string>{"stream", "--info", "--style", "compact", "--predicate",
                                                             predicate, "--feed", tool->feedPath()}));
  watcher->stop();
}

TEST(ClockRingingStateTest, LastMarkerLineDecides) {
  EXPECT_FALSE(ClockAlarmRingingWatcher::mostRecentState(""));
  // Lines without a marker are passed over: "other" comes last, but the start before it decides.
  EXPECT_TRUE(ClockAlarmRingingWatcher::mostRecentState("a " + kStop + "\n\nb " + kPlay + "\nother\n"));
  EXPECT_FALSE(ClockAlarmRingingWatcher::mostRecentState("a " + kPlay + "\nb " + kStop));
  // Both in one line count as a start.
  EXPECT_TRUE(ClockAlarmRingingWatcher::mostRecentState(kStop + " " + kPlay));
  EXPECT_FALSE(ClockAlarmRingingWatcher::mostRecentState("-Play\xE2\x80\xA6: type = timer"));
}

}  // namespace
}  // namespace runner

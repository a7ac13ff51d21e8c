#include "platform/processes/piped_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

ToolCommand shell(std::string script) { return {"/bin/sh", {"-c", std::move(script)}}; }

// Whether a process with this id is still there (running or not yet reaped).
bool exists(std::int64_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

class PipedProcessTest : public testing::Test {
 protected:
  std::unique_ptr<PipedProcess> start(const ToolCommand& command) {
    return PipedProcess::start(
        command,
        {[this](tk::Bytes chunk) {
           output.append(chunk.begin(), chunk.end());
           outputAfterFinish = outputAfterFinish || finishes > 0;
         },
         [this] { ++finishes; }},
        scheduler);
  }

  tk::ManualScheduler scheduler;
  std::string output;
  int finishes{0};
  bool outputAfterFinish{false};
};

TEST_F(PipedProcessTest, DeliversStandardOutputThenFinishesOnce) {
  struct Case {
    const char* name;
    std::string script;
    std::string expected;
  };
  const Case cases[] = {
      {"lines in order", "echo one; echo two; echo three", "one\ntwo\nthree\n"},
      {"nothing", "exit 0", ""},
      {"a failing program", "echo partial; exit 3", "partial\n"},
      {"standard error is not output", "echo hidden >&2; echo shown", "shown\n"},
      {"standard input is empty", "cat; echo after", "after\n"},
      {"a long output", "i=0; while [ $i -lt 20000 ]; do echo line$i; i=$((i+1)); done | tail -n 1",
       "line19999\n"},
      // A grandchild that keeps the pipe open does not hold the end back.
      {"the child ends before its pipe", "sleep 5 & echo parent", "parent\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    output.clear();
    finishes = 0;
    outputAfterFinish = false;
    auto process = start(shell(c.script));
    ASSERT_TRUE(process);
    EXPECT_GT(process->processId(), 0);
    ASSERT_TRUE(scheduler.runUntil([&] { return finishes > 0; }, 3s));
    scheduler.runUntil([] { return false; }, 50ms);
    EXPECT_EQ(output, c.expected);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(outputAfterFinish);
    // The ended child was reaped: no zombie keeps its id.
    EXPECT_FALSE(exists(process->processId()));
  }
}

TEST_F(PipedProcessTest, DestroyingEndsTheChildAndSilencesTheHandlers) {
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"a talkative child", "while :; do echo tick; sleep 0.01; done"},
      {"a quiet child", "echo started; exec sleep 30"},
      {"a child that ignores the polite request", "trap '' TERM; while :; do echo tick; sleep 0.05; done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    output.clear();
    finishes = 0;
    auto process = start(shell(c.script));
    ASSERT_TRUE(process);
    ASSERT_TRUE(scheduler.runUntil([&] { return !output.empty(); }, 3s));
    const std::int64_t pid = process->processId();
    // Let output queue up on the loop undelivered.
    std::this_thread::sleep_for(100ms);
    const auto before = std::chrono::steady_clock::now();
    process.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
    EXPECT_FALSE(exists(pid));
    output.clear();
    scheduler.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(output, "");
    EXPECT_EQ(finishes, 0);
  }
}

// A child that prints faster than the loop takes its output in: every chunk
// stays within the bound, and while the loop is busy elsewhere the child is
// held back by its full pipe rather than its output piling up in our memory.
TEST_F(PipedProcessTest, AFloodingChildIsReadInBoundedChunksAndHeldBackWhileTheLoopIsBusy) {
  constexpr std::size_t kChunkBound = 64 * 1024;
  constexpr std::size_t kFlood = 32 * 1024 * 1024;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string done = dir.filePath("done").toStdString();
  std::size_t received = 0, largest = 0;
  auto process = PipedProcess::start(
      shell("head -c " + std::to_string(kFlood) + " /dev/zero && touch '" + done + "'"),
      {[&](tk::Bytes chunk) {
         received += chunk.size();
         largest = std::max(largest, chunk.size());
       },
       [&] { ++finishes; }},
      scheduler);
  ASSERT_TRUE(process);
  // The loop is not run: a reader that keeps reading would let the child
  // write all of it well within this time.
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(done))) << "the child was never held back";
  ASSERT_TRUE(scheduler.runUntil([&] { return finishes > 0; }, 20s));
  EXPECT_EQ(received, kFlood);
  EXPECT_LE(largest, kChunkBound);
}

TEST_F(PipedProcessTest, DestroyingFromTheFinishedHandlerIsSafe) {
  std::unique_ptr<PipedProcess> process;
  process = PipedProcess::start(shell("echo done"), {nullptr, [&] { process.reset(); }}, scheduler);
  ASSERT_TRUE(process);
  EXPECT_TRUE(scheduler.runUntil([&] { return process == nullptr; }, 3s));
}

TEST_F(PipedProcessTest, AProgramThatCannotRunDoesNotStart) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile notExecutable(dir.filePath("script"));
  ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
  notExecutable.write("#!/bin/sh\necho no\n");
  notExecutable.close();
  struct Case {
    const char* name;
    std::string program;
  };
  const Case cases[] = {
      {"missing", dir.filePath("absent").toStdString()},
      {"not executable", notExecutable.fileName().toStdString()},
      {"a folder", dir.path().toStdString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(start({c.program, {}}));
  }
  scheduler.runPending();
  EXPECT_EQ(output, "");
  EXPECT_EQ(finishes, 0);
}

// Held starts wait for the release and then start in the order they were
// asked for; one whose owner went meanwhile never runs, and one that cannot
// run ends at once instead of vanishing without a word.
TEST(PipedProcessHeldStartTest, StartsAtTheReleaseInOrderWithoutTheOnesGone) {
  tk::ManualScheduler scheduler;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string trail = dir.filePath("trail").toStdString();
  const auto appending = [&](const std::string& word) { return shell("echo " + word + " >> '" + trail + "'"); };
  std::vector<std::string> finished;
  const auto startNoting = [&](const ToolCommand& command, std::string name) {
    return PipedProcess::start(command, {nullptr, [&finished, name] { finished.push_back(name); }}, scheduler);
  };

  PipedProcess::holdStarts();
  auto first = startNoting(appending("first"), "first");
  auto gone = startNoting(appending("gone"), "gone");
  auto missing = startNoting({dir.filePath("absent").toStdString(), {}}, "missing");
  auto second = startNoting(appending("second"), "second");
  ASSERT_TRUE(first && gone && missing && second);
  EXPECT_EQ(first->processId(), 0);
  gone.reset();
  scheduler.runUntil([] { return false; }, 100ms);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(trail)));
  EXPECT_TRUE(finished.empty());

  PipedProcess::releaseHeldStarts();
  EXPECT_GT(first->processId(), 0);
  EXPECT_EQ(missing->processId(), 0);
  ASSERT_TRUE(scheduler.runUntil([&] { return finished.size() == 3; }, 3s));
  EXPECT_NE(std::find(finished.begin(), finished.end(), "missing"), finished.end());
  EXPECT_EQ(std::find(finished.begin(), finished.end(), "gone"), finished.end());
  // The children run side by side, so which wrote first tells nothing; the
  // kernel hands out process ids in turn (wrapping at its maximum), so the
  // ids tell the order they were made in.
  QFile written(QString::fromStdString(trail));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  QList<QByteArray> words = written.readAll().split('\n');
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (QList<QByteArray>{"", "first", "second"}));
  QFile pidMaxFile(QStringLiteral("/proc/sys/kernel/pid_max"));
  ASSERT_TRUE(pidMaxFile.open(QIODevice::ReadOnly));
  const std::int64_t pidMax = pidMaxFile.readAll().trimmed().toLongLong();
  ASSERT_GT(pidMax, 0);
  const std::int64_t idsApart = (second->processId() - first->processId() + pidMax) % pidMax;
  EXPECT_GT(idsApart, 0);
  EXPECT_LT(idsApart, pidMax / 2);

  // Released, a start runs at once again.
  auto after = startNoting(appending("after"), "after");
  ASSERT_TRUE(after);
  EXPECT_GT(after->processId(), 0);
  EXPECT_FALSE(startNoting({dir.filePath("absent").toStdString(), {}}, "absent"));
}

}  // namespace
}  // namespace platform

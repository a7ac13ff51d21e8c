/*
 * Drives the now-playing adapter against real child processes on a hand-moved clock, first with a
 * small echo script and then with the shipped adapter behind its channels. A line that the child
 * prints becomes a state change in the adapter, and the resulting event lands in events_, which
 * the tests count and inspect. Waiting on a condition lets the loop take in output and process
 * ends, while advancing the scheduler moves the restart timers. Scripts and their data files have
 * to be in place before a listen begins, because a listen that finds none stays silent.
 */
#include <gtest/gtest.h>

#include "channels/now_playing_keys.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "macos/Runner/now_playing/NowPlayingAdapter.h"
#include "macos/Runner/now_playing/NowPlayingChannel.h"
#include "runner/now_playing/now_playing_fixture.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"

namespace runner {
namespace {

using testing_support::AdapterFolder;
using testing_support::SimulatedNowPlayingServices;

// Children of this process that have ended but were never waited for.
std::size_t zombieChildren() {
  // Counts by reading /proc, so the result is 0 when that folder cannot be listed.
  std::size_t zombies = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries without a readable stat file are passed over: some are not processes at all, and a
    // process may end between the listing and the read.
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) continue;
    // Reading resumes after the last closing parenthesis, so "12 (a b) c) Z 7" leaves " Z 7",
    // which gives state Z and parent 7.
    std::istringstream rest(line.substr(nameEnd + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && state == 'Z' && parent == ::getpid()) ++zombies;
  }
  return zombies;
}

// Prints the framework folder's out.txt as it is, then waits to be ended.
constexpr const char* kEchoScript = R"(
open(my $fh, '<', "$ARGV[0]/out.txt") or exit 3;
local $/;
my $text = <$fh>;
$| = 1;
print $text;
sleep(60) while 1;
)";

// Shared set-up for both groups of tests: a manual scheduler made current, a temporary adapter
// folder and the events received so far.
class NowPlayingAdapterTest : public testing::Test {
 protected:
  // The callback holds a pointer to the fixture, so an adapter started with it must be gone or
  // stopped before the fixture is.
  NowPlayingAdapter::EventCallback collect() {
    return [this](const tk::Value& event) { events_.push_back(event); };
  }
  // Counts events since the test began, not since the last call, so a test asks for 1, then 2,
  // then 3.
  bool waitForEvents(std::size_t count) {
    return scheduler_.runUntil([&] { return events_.size() >= count; });
  }
  // For conditions that no task on the loop announces (a file written by a
  // child process): looks again every few milliseconds.
  bool eventually(const std::function<bool()>& condition) {
    // Up to 250 rounds of 20 ms, about 5 s in all, before the condition counts as failed.
    for (int i = 0; i < 250; ++i)
      if (scheduler_.runUntil(condition, std::chrono::milliseconds(20))) return true;
    return false;
  }
  bool waitForRestartPending(NowPlayingAdapter& adapter) {
    // A killed child is noticed only while the loop runs, so tests wait here before they look at
    // the restart count or move the clock.
    return scheduler_.runUntil([&] { return adapter.isRestartPending(); });
  }
  // An adapter running the echo script, which first prints `line`.
  std::unique_ptr<NowPlayingAdapter> startEchoing(const std::string& line) {
    // Both files are written before start(), which would otherwise find nothing to run. The script
    // goes on sleeping after its output, so the child stays alive until it is killed or stopped.
    folder_.installScript(kEchoScript);
    folder_.writeFrameworkFile("out.txt", line + "\n");
    auto adapter = std::make_unique<NowPlayingAdapter>(folder_.resources());
    adapter->start(collect());
    return adapter;
  }
  static void killProcess(const NowPlayingAdapter& adapter) {
    // Guards the dereference below. A failed assertion returns from this helper only; the calling
    // test carries on.
    ASSERT_TRUE(adapter.processId().has_value());
    ::kill(static_cast<pid_t>(*adapter.processId()), SIGKILL);
  }

  // Declared first because scope_ refers to it; members are destroyed in reverse, so the scope
  // ends before its scheduler does.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scope_{scheduler_};
  AdapterFolder folder_;
  std::vector<tk::Value> events_;
};

TEST_F(NowPlayingAdapterTest, KilledAdapterRestartsOnTheBackOffSchedule) {
  auto owned = startEchoing(R"({"payload":{"title":"A"}})");
  NowPlayingAdapter& adapter = *owned;
  ASSERT_TRUE(waitForEvents(1));

  // Seconds before each restart: doubling from 2 to 16, then 30 where doubling would give 32. The
  // second 30 shows that the delay stays at that limit.
  const std::vector<int> delays = {2, 4, 8, 16, 30, 30};
  for (std::size_t attempt = 0; attempt < delays.size(); ++attempt) {
    SCOPED_TRACE("restart " + std::to_string(attempt + 1));
    killProcess(adapter);
    ASSERT_TRUE(waitForRestartPending(adapter));
    EXPECT_FALSE(adapter.isRunning());
    EXPECT_EQ(adapter.restartAttempt(), static_cast<int>(attempt + 1));
    // Stopping 1 ms short and then adding it pins the exact delay: after the first kill the
    // adapter is still down at 1999 ms and up at 2000 ms.
    scheduler_.advance(tk::seconds(delays[attempt]) - tk::milliseconds(1));
    EXPECT_FALSE(adapter.isRunning());
    scheduler_.advance(tk::milliseconds(1));
    EXPECT_TRUE(adapter.isRunning());
    // One event came from the first start and one comes from each restart, so the first pass waits
    // for 2. The count of attempts keeps rising although each run delivered its event.
    ASSERT_TRUE(waitForEvents(attempt + 2));
  }
}

TEST_F(NowPlayingAdapterTest, StateSurvivesRestartsAndIsEmptiedOnlyAtListen) {
  auto owned = startEchoing(R"({"payload":{"title":"A","n":1}})");
  NowPlayingAdapter& adapter = *owned;
  ASSERT_TRUE(waitForEvents(1));

  // The restarted adapter speaks in diffs: they merge into the kept state.
  folder_.writeFrameworkFile("out.txt", "{\"diff\":true,\"payload\":{\"n\":2}}\n");
  // The running child read out.txt when it started, so only the restarted one sees the new
  // content.
  killProcess(adapter);
  ASSERT_TRUE(waitForRestartPending(adapter));
  scheduler_.advance(tk::seconds(2));
  ASSERT_TRUE(waitForEvents(2));
  // The title comes from before the kill and n from the diff, which replaced 1 with 2.
  EXPECT_EQ(events_[1], tk::Value(tk::mapOf({{"title", "A"}, {"n", 2}})));

  killProcess(adapter);
  ASSERT_TRUE(waitForRestartPending(adapter));
  EXPECT_EQ(adapter.restartAttempt(), 2);

  // Cancel keeps the state; the next listen empties it and resets the count.
  adapter.stop();
  // The stop falls in the middle of a pending restart: the timer is dropped but the merged state
  // can still be read.
  EXPECT_EQ(tk::Value(adapter.currentState()), tk::Value(tk::mapOf({{"title", "A"}, {"n", 2}})));
  EXPECT_FALSE(adapter.isRestartPending());
  adapter.start(collect());
  EXPECT_EQ(adapter.restartAttempt(), 0);
  ASSERT_TRUE(waitForEvents(3));
  // The same diff now merges into an empty state, so the title is gone.
  EXPECT_EQ(events_[2], tk::Value(tk::mapOf({{"n", 2}})));
  killProcess(adapter);
  ASSERT_TRUE(waitForRestartPending(adapter));
  EXPECT_EQ(adapter.restartAttempt(), 1);
}

TEST_F(NowPlayingAdapterTest, MalformedLinesAreSkippedWithoutStoppingTheStream) {
  // Four lines: plain text, a title with invalid UTF-8 (0xC3 needs a continuation byte, which 0x28
  // is not), an array instead of an object, and a good one. As lines are taken in order, finding
  // "A" in the first event shows that the other three sent none.
  auto owned = startEchoing("not json\n{\"payload\":{\"title\":\"\xC3\x28\"}}\n[1]\n{\"payload\":{\"title\":\"A\"}}");
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(events_[0], tk::Value(tk::mapOf({{"title", "A"}})));
  EXPECT_TRUE(owned->isRunning());
  EXPECT_EQ(owned->restartAttempt(), 0);
}

TEST_F(NowPlayingAdapterTest, CancelEndsTheProcessAndNothingMoreIsSent) {
  auto owned = startEchoing(R"({"payload":{"title":"A"}})");
  NowPlayingAdapter& adapter = *owned;
  ASSERT_TRUE(waitForEvents(1));
  const auto pid = *adapter.processId();

  adapter.stop();
  EXPECT_FALSE(adapter.isRunning());
  // Signal 0 delivers nothing and only asks whether the pid exists. An ended child that nobody
  // waited for would still be found, so -1 also shows that stop() waited for it.
  EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), -1);  // ended and reaped
  EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
  // Twice the longest restart delay, so a leftover restart would have shown itself.
  scheduler_.advance(tk::seconds(60));
  EXPECT_FALSE(adapter.isRunning());
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(NowPlayingAdapterTest, ASecondListenWithoutCancelKeepsOneProcess) {
  auto owned = startEchoing(R"({"payload":{"title":"A"}})");
  NowPlayingAdapter& adapter = *owned;
  ASSERT_TRUE(waitForEvents(1));
  const auto first = *adapter.processId();
  killProcess(adapter);
  ASSERT_TRUE(waitForRestartPending(adapter));

  // Listening again during the wait starts a new process at once and replaces the pending restart.
  adapter.start(collect());
  EXPECT_FALSE(adapter.isRestartPending());
  EXPECT_NE(*adapter.processId(), first);
  ASSERT_TRUE(waitForEvents(2));
  // The dropped restart would have been due by now; a third event would mean that it still ran.
  scheduler_.advance(tk::seconds(2));
  EXPECT_EQ(events_.size(), 2u);

  const auto second = *adapter.processId();
  adapter.start(collect());
  // Checked straight after start() with no turn of the loop between, so the previous process must
  // be ended and reaped before start() returns.
  EXPECT_EQ(::kill(static_cast<pid_t>(second), 0), -1);
  EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
}

TEST_F(NowPlayingAdapterTest, MissingFilesMeanSilenceUntilTheNextListen) {
  NowPlayingAdapter adapter(folder_.resources());
  adapter.start(collect());
  EXPECT_FALSE(adapter.isRunning());
  EXPECT_FALSE(adapter.isRestartPending());

  // The files appear: this listen stays silent, the next one uses them.
  folder_.installScript(kEchoScript);
  folder_.writeFrameworkFile("out.txt", "{\"payload\":{\"title\":\"A\"}}\n");
  // Well past the longest delay, to show that no retry looks for the files in the meantime.
  scheduler_.advance(tk::seconds(120));
  EXPECT_FALSE(adapter.isRunning());
  adapter.stop();
  adapter.start(collect());
  EXPECT_TRUE(adapter.isRunning());
  ASSERT_TRUE(waitForEvents(1));

  // With no resources folder at all the adapter behaves as it does with missing files.
  NowPlayingAdapter withoutResources(std::nullopt);
  withoutResources.start(collect());
  EXPECT_FALSE(withoutResources.isRunning());
  EXPECT_FALSE(withoutResources.isRestartPending());
}

// The shipped adapter under the real perl, driven through both channels the
// way the UI layer drives it.
class NowPlayingStreamTest : public NowPlayingAdapterTest {
 protected:
  void SetUp() override {
    folder_.installShippedAdapter();
    folder_.writeFrameworkFile("player.json", R"({
      "nowPlaying": {"bundleIdentifier": "com.example.player", "title": "First", "artist": "Someone",
                     "playing": false, "elapsedTime": 0, "duration": 100},
      "tracks": [{"title": "First", "duration": 100}, {"title": "Second", "duration": 50}],
      "position": 0})");
    channel_.registerOn(bus_.host());
  }

  tk::Value invoke(const std::string& method, const tk::Value& arguments) {
    auto reply = control_.invokeMethod(method, arguments);
    scheduler_.runUntil([&] { return reply.isComplete(); });
    // A missing or failed reply becomes the text "failed", which cannot be mistaken for the null
    // that a successful send answers.
    return reply.peek() && reply.peek()->ok() ? reply.peek()->value() : tk::Value("failed");
  }
  // Callers dereference the result, so the key has to be present in that event, if only with a
  // null value.
  const tk::Value* field(std::size_t event, const char* key) { return events_.at(event).find(key); }

  SimulatedNowPlayingServices services_;
  tk::MessageBus bus_{scheduler_};
  NowPlayingChannel channel_{services_.services(), folder_.resources()};
  tk::MethodChannel control_{bus_.ui(), std::string(ui::now_playing::kControlChannel)};
};

TEST_F(NowPlayingStreamTest, StreamsPlayTrackChangeAndPause) {
  auto subscription = tk::EventChannel(bus_.ui(), std::string(ui::now_playing::kUpdatesChannel))
                          .receiveBroadcastStream()
                          .listen([this](const tk::Value& event) { events_.push_back(event); });
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(*field(0, "title"), tk::Value("First"));
  EXPECT_EQ(*field(0, "playing"), tk::Value(false));

  EXPECT_EQ(invoke("send", 0), tk::Value());
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(*field(1, "playing"), tk::Value(true));
  EXPECT_EQ(*field(1, "title"), tk::Value("First"));  // every event is the whole state

  invoke("send", 4);
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(*field(2, "title"), tk::Value("Second"));
  EXPECT_EQ(*field(2, "artist"), tk::Value());  // the new track has none: kept as null
  EXPECT_EQ(*field(2, "playing"), tk::Value(true));

  invoke("send", 1);
  ASSERT_TRUE(waitForEvents(4));
  EXPECT_EQ(*field(3, "playing"), tk::Value(false));

  // The cancel travels over the bus, so the loop must run once before the adapter is seen to stop.
  subscription.cancel();
  scheduler_.runPending();
  EXPECT_FALSE(channel_.adapter().isRunning());
  invoke("send", 0);
  // The condition is never true, so this just lets the loop run for 700 ms, time in which a late
  // event from the play command would arrive.
  scheduler_.runUntil([] { return false; }, std::chrono::milliseconds(700));
  EXPECT_EQ(events_.size(), 4u);
}

TEST_F(NowPlayingStreamTest, OneShotRunsCarryTheirArguments) {
  struct Case {
    const char* method;
    tk::Value arguments;
    tk::Value reply;
    const char* logged;
  };
  // Seeks are logged in whole microseconds: 0.0005 s gives 500, and 0.0000025 s is 2.5, rounded to
  // 3. Negative and NaN positions become 0. A bundle that is not a string is ignored, so that seek
  // still goes to the adapter. Speeds keep a decimal, 2 being logged as 2.0.
  const std::vector<Case> cases = {
      {"send", 2, tk::Value(), "send 2"},
      {"seek", tk::mapOf({{"seconds", -4}}), true, "seek 0"},
      {"seek", tk::mapOf({{"seconds", 0.0005}}), true, "seek 500"},
      {"seek", tk::mapOf({{"seconds", 0.0000025}}), true, "seek 3"},
      {"seek", tk::mapOf({{"seconds", std::nan("")}}), true, "seek 0"},
      {"seek", tk::mapOf({{"seconds", 12.5}, {"bundle", 7}}), true, "seek 12500000"},
      {"setSpeed", 1.5, tk::Value(), "speed 1.5"},
      {"setSpeed", 2, tk::Value(), "speed 2.0"},
  };
  // Grows with the cases, since the log is appended to: after two of them it is "send 2" and "seek
  // 0", each on its own line.
  std::string expectedLog;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(invoke(c.method, c.arguments), c.reply);
    expectedLog += std::string(c.logged) + "\n";
    // Each run is waited for before the next, so the log keeps their order.
    EXPECT_TRUE(eventually([&] { return folder_.frameworkFile("commands.log") == expectedLog; }))
        << folder_.frameworkFile("commands.log");
  }
  // Runs that are never waited for still leave no ended child behind.
  EXPECT_TRUE(eventually([] { return zombieChildren() == 0; })) << zombieChildren() << " zombies";
}

}  // namespace
}  // namespace runner

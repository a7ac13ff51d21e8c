/*
 * Runs the now-playing channels end to end against test players on a private session bus. A player
 * is told its properties as JSON, the adapter process reads them from the bus, and the resulting
 * states arrive on the updates stream, where the fixture collects them in `events_`. Commands go
 * the opposite way, from the control channel to the player, which reports the calls it received.
 * Because another process is involved, the tests wait for a state to show up and don't count
 * events. A test has to call listen() before it waits for a state.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "channels/now_playing_keys.h"
#include "macos/Runner/now_playing/NowPlayingChannel.h"
#include "runner/now_playing/now_playing_fixture.h"
#include "runner/now_playing/mpris_player_fixture.h"
#include "support/private_bus.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::AdapterFolder;
using testing_support::MprisTestPlayer;
using testing_support::ScopedEnvironment;
using testing_support::SimulatedNowPlayingServices;

namespace keys = ui::now_playing;

// The shipped adapter, with its link to the desktop's players and no
// simulated player, on a session bus of the test's own: the host's source
// and control channel as the UI layer drives them.
class NowPlayingMprisTest : public testing::Test {
 protected:
  // The script and the bridge have to be in the folder before a test listens or sends a command,
  // since the adapter is run from there. The bus is checked first, so that a missing dbus-daemon
  // shows up as itself and not as a later timeout.
  void SetUp() override {
    ASSERT_TRUE(bus_.isRunning()) << "dbus-daemon did not start";
    folder_.installShippedAdapter();
    folder_.installShippedBridge();
    channel_.registerOn(messages_.host());
  }

  // Keeps the subscription in a member so that it outlasts this call, and appends each state to
  // `events_` in order of arrival.
  void listen() {
    subscription_ = tk::EventChannel(messages_.ui(), std::string(keys::kUpdatesChannel))
                        .receiveBroadcastStream()
                        .listen([this](const tk::Value& event) { events_.push_back(event); });
  }
  // Waits until the latest event satisfies `holds`.
  bool waitForState(const std::function<bool(const tk::Value&)>& holds) {
    // Looks at the latest event alone, so states in between may be passed over and a state that
    // already holds satisfies the wait at once. After 15 seconds without a match the answer is
    // false.
    return scheduler_.runUntil([&] { return !events_.empty() && holds(events_.back()); }, 15s);
  }
  bool waitForTitle(const std::string& title) {
    return waitForState([&](const tk::Value& s) { return text(s, keys::kTitle) == title; });
  }
  // Gives an empty string for a missing key as well as for a value that is not text. Use isAbsent
  // where that difference matters.
  static std::string text(const tk::Value& state, std::string_view key) {
    const tk::Value* value = state.find(key);
    return value && value->toString() ? *value->toString() : std::string();
  }
  static std::optional<double> number(const tk::Value& state, std::string_view key) {
    const tk::Value* value = state.find(key);
    return value ? value->toDouble() : std::nullopt;
  }
  // A key left out and a key sent as null both count as absent.
  static bool isAbsent(const tk::Value& state, std::string_view key) {
    const tk::Value* value = state.find(key);
    return !value || value->isNull();
  }
  // Runs the loop until the reply is complete. An error or a missing reply comes back as the text
  // "failed", so a caller that cares has to compare the result.
  tk::Value invoke(std::string_view method, const tk::Value& arguments) {
    auto reply = control_.invokeMethod(std::string(method), arguments);
    scheduler_.runUntil([&] { return reply.isComplete(); });
    return reply.peek() && reply.peek()->ok() ? reply.peek()->value() : tk::Value("failed");
  }

  ::testing_support::PrivateBus bus_{::testing_support::PrivateBus::Standing::Session};
  // Members are built from top to bottom and destroyed in reverse. The bus therefore stands before
  // the channel exists and stops after it is gone, and the scheduler is there before the scope and
  // the message bus that refer to it.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scope_{scheduler_};
  AdapterFolder folder_;
  SimulatedNowPlayingServices services_;
  tk::MessageBus messages_{scheduler_};
  NowPlayingChannel channel_{services_.services(), folder_.resources()};
  tk::MethodChannel control_{messages_.ui(), std::string(keys::kControlChannel)};
  tk::Subscription subscription_;
  std::vector<tk::Value> events_;
  QTemporaryDir files_;
};

// An order for the test player: each property is a pair of D-Bus type signature and value. Times
// are in microseconds, so the position of 30000000 is expected as 30.0 seconds and the length of
// 214000000 as 214.0. ART is a placeholder that withArt fills in.
constexpr const char* kTrack = R"({
  "root": {"DesktopEntry": ["s", "org.example.Tunes"]},
  "player": {"PlaybackStatus": ["s", "Playing"], "Position": ["x", 30000000], "Rate": ["d", 1.0],
             "Metadata": ["a{sv}", {"mpris:trackid": ["o", "/track/1"], "xesam:title": ["s", "Harbour Lights"],
                                    "xesam:artist": ["as", ["The Quiet Tides", "Mira Okafor"]],
                                    "xesam:album": ["s", "Low Water"], "mpris:length": ["x", 214000000],
                                    "mpris:artUrl": ["s", "file://ART"]}]}})";

std::string withArt(std::string order, const QString& path) {
  order.replace(order.find("ART"), 3, path.toStdString());
  return order;
}

TEST_F(NowPlayingMprisTest, StreamsThePlayersStateAndCarriesOutCommands) {
  const QString art = files_.filePath("cover.png");
  QImage cover(8, 8, QImage::Format_RGB32);
  cover.fill(Qt::darkBlue);
  ASSERT_TRUE(cover.save(art));
  QFile coverFile(art);
  ASSERT_TRUE(coverFile.open(QIODevice::ReadOnly));
  // Encodes the bytes of the saved file, not the pixels, so the comparison below holds only if the
  // artwork is passed on without being encoded again.
  const std::string coverBase64 = coverFile.readAll().toBase64().toStdString();

  MprisTestPlayer player(QStringLiteral("tunes"));
  ASSERT_TRUE(player.isReady());
  ASSERT_TRUE(player.tell(withArt(kTrack, art)));
  listen();
  ASSERT_TRUE(waitForTitle("Harbour Lights"));
  // A copy, because `events_` may grow and move its elements while the loop runs later in the
  // test.
  const tk::Value state = events_.back();
  EXPECT_EQ(text(state, keys::kBundleIdentifier), "org.example.Tunes");
  EXPECT_EQ(text(state, keys::kArtist), "The Quiet Tides, Mira Okafor");
  EXPECT_EQ(text(state, keys::kAlbum), "Low Water");
  EXPECT_EQ(*state.find(keys::kPlaying), tk::Value(true));
  EXPECT_EQ(number(state, keys::kDuration), 214.0);
  EXPECT_EQ(number(state, keys::kElapsedTime), 30.0);
  EXPECT_FALSE(text(state, keys::kTimestamp).empty());
  EXPECT_EQ(text(state, keys::kArtworkData), coverBase64);

  // Sends the status by itself. The title is checked afterwards to show that a change of one
  // property doesn't lose the rest of the track.
  ASSERT_TRUE(player.tell(R"({"player": {"PlaybackStatus": ["s", "Paused"]}})"));
  ASSERT_TRUE(waitForState([](const tk::Value& s) { return *s.find(keys::kPlaying) == tk::Value(false); }));
  EXPECT_EQ(text(events_.back(), keys::kTitle), "Harbour Lights");
  // Announces a jump to 95000000 microseconds, which has to come through as an elapsed time of
  // 95.0 seconds.
  ASSERT_TRUE(player.tell(R"({"seeked": 95000000})"));
  ASSERT_TRUE(waitForState([](const tk::Value& s) { return number(s, keys::kElapsedTime) == 95.0; }));

  struct Command {
    std::string_view method;
    tk::Value arguments;
    std::string call;
  };
  // Pairs a channel call with the call the player should report. The seek shows the conversion:
  // 12.5 seconds become 12500000 microseconds, sent along with the track id the player gave in
  // kTrack.
  const std::vector<Command> commands = {
      {keys::kSendMethod, keys::kCommandToggle, R"(["PlayPause"])"},
      {keys::kSendMethod, keys::kCommandPlay, R"(["Play"])"},
      {keys::kSendMethod, keys::kCommandPause, R"(["Pause"])"},
      {keys::kSendMethod, keys::kCommandNext, R"(["Next"])"},
      {keys::kSendMethod, keys::kCommandPrevious, R"(["Previous"])"},
      {keys::kSeekMethod, tk::mapOf({{"seconds", 12.5}}), R"(["SetPosition", "/track/1", 12500000])"},
      {keys::kSetSpeedMethod, 1.5, R"(["Set", "Rate", 1.5])"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.call);
    // The reply is not looked at, because the call that reaches the player is the proof. Commands
    // go one at a time, so each expected call is matched before the next is sent.
    invoke(command.method, command.arguments);
    EXPECT_EQ(player.nextCall(), command.call);
  }
}

TEST_F(NowPlayingMprisTest, FollowsPlayersThatComeAndGo) {
  listen();
  // Nobody plays yet: the first state is empty.
  ASSERT_TRUE(waitForState([](const tk::Value& s) { return isAbsent(s, keys::kTitle); }));

  // Leaves out the root properties on purpose: with no DesktopEntry, the identifier has to be
  // derived from the bus name.
  const auto playing = [](const std::string& title) {
    return R"({"player": {"PlaybackStatus": ["s", "Playing"], "Metadata": ["a{sv}", {"xesam:title": ["s", ")" +
           title + R"("]}]}})";
  };
  MprisTestPlayer first(QStringLiteral("first"));
  ASSERT_TRUE(first.isReady());
  ASSERT_TRUE(first.tell(playing("One")));
  ASSERT_TRUE(waitForTitle("One"));
  // Without a desktop entry the bus name tells the application.
  EXPECT_EQ(text(events_.back(), keys::kBundleIdentifier), "first");

  // The player that most recently started playing is in front...
  MprisTestPlayer second(QStringLiteral("second.instance4242"));
  ASSERT_TRUE(second.isReady());
  ASSERT_TRUE(second.tell(playing("Two")));
  ASSERT_TRUE(waitForTitle("Two"));
  // The instance suffix of the bus name is dropped: "second.instance4242" is reported as "second".
  EXPECT_EQ(text(events_.back(), keys::kBundleIdentifier), "second");
  // ...a stopped one is not, and one that vanishes leaves the other in front.
  ASSERT_TRUE(first.tell(R"({"player": {"PlaybackStatus": ["s", "Stopped"]}})"));
  // The first player was stopped just before, so once this one is gone no candidate is left and
  // the title has to disappear.
  second.vanish();
  ASSERT_TRUE(waitForState([](const tk::Value& s) { return isAbsent(s, keys::kTitle); }));
  // Paused is enough to be in front again, unlike stopped. The title returns with playing set to
  // false.
  ASSERT_TRUE(first.tell(R"({"player": {"PlaybackStatus": ["s", "Paused"]}})"));
  ASSERT_TRUE(waitForTitle("One"));
  EXPECT_EQ(*events_.back().find(keys::kPlaying), tk::Value(false));

  // The session ends: nothing plays, and the adapter is started again.
  bus_.stop();
  ASSERT_TRUE(waitForState([](const tk::Value& s) { return isAbsent(s, keys::kTitle); }));
}

TEST_F(NowPlayingMprisTest, HostileValuesGiveNeutralOnes) {
  const QString fifo = files_.filePath("fifo.png");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. An adapter that simply opened the artwork path would hang, and the wait for "T7" would
  // run out.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The name ends in .png but the content is text, so a check of the extension alone would let it
  // through.
  const QString notAnImage = files_.filePath("notes.png");
  {
    // The inner block closes the file, which flushes the text to disk before the adapter can read
    // it.
    QFile notes(notAnImage);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("a secret, not a picture");
  }
  const std::string huge(100000, 'x');
  const std::string odd = "Tab\\tBell\\u0007 \\u202eright-to-left \\ud83c\\udfb5 \\u00e9";

  MprisTestPlayer player(QStringLiteral("hostile"));
  ASSERT_TRUE(player.isReady());
  listen();
  struct Case {
    const char* what;
    // Both this and `player` are fragments of JSON without outer braces: the first goes inside the
    // Metadata dictionary, the second beside it among the player's properties.
    std::string metadata;
    std::string player;
    std::function<bool(const tk::Value&)> expected;
  };
  // Ties a check to the title of its own case. Without that, a condition such as "no duration"
  // could be met by the state left over from the case before. The lambda captures by value because
  // it outlives this call.
  const auto titled = [](const std::string& title, std::function<bool(const tk::Value&)> more) {
    return [title, more](const tk::Value& s) { return text(s, keys::kTitle) == title && more(s); };
  };
  const std::vector<Case> cases = {
      {"a title that is not a text", R"("xesam:title": ["i", 5], "xesam:album": ["s", "A1"])", "",
       [](const tk::Value& s) { return text(s, keys::kAlbum) == "A1" && isAbsent(s, keys::kTitle); }},
      {"odd characters pass unchanged", R"("xesam:title": ["s", ")" + odd + R"("])", "",
       titled("Tab\tBell\a \u202eright-to-left \U0001F3B5 \u00e9", [](const tk::Value&) { return true; })},
      {"huge texts are cut", R"("xesam:title": ["s", ")" + huge + R"("], "xesam:artist": ["as", [")" + huge + R"("]])",
       "", titled(std::string(1000, 'x'), [](const tk::Value& s) { return text(s, keys::kArtist).size() == 1000; })},
      {"a negative length is none, a negative position is 0",
       R"("xesam:title": ["s", "T1"], "mpris:length": ["x", -5000000])", R"("Position": ["x", -3000000])",
       titled("T1", [](const tk::Value& s) {
         // The length of -5000000 is dropped altogether, whereas the position of -3000000 is
         // raised to 0.
         return isAbsent(s, keys::kDuration) && number(s, keys::kElapsedTime) == 0.0;
       })},
      {"a position past the end is the end",
       R"("xesam:title": ["s", "T2"], "mpris:length": ["t", 60000000])", R"("Position": ["x", 9000000000000000000])",
       titled("T2", [](const tk::Value& s) {
         // The length of 60000000 microseconds is 60 seconds, and the far larger position is held
         // to that.
         return number(s, keys::kDuration) == 60.0 && number(s, keys::kElapsedTime) == 60.0;
       })},
      {"a length as text is none", R"("xesam:title": ["s", "T3"], "mpris:length": ["s", "214"])", "",
       titled("T3", [](const tk::Value& s) { return isAbsent(s, keys::kDuration); })},
      {"an unusable rate is none", R"("xesam:title": ["s", "T4"])", R"("Rate": ["d", NaN])",
       titled("T4", [](const tk::Value& s) { return isAbsent(s, "playbackRate"); })},
      {"art from the network is never fetched", R"("xesam:title": ["s", "T5"], "mpris:artUrl": ["s", "http://127.0.0.1:9/a.png"])",
       "", titled("T5", [](const tk::Value& s) { return isAbsent(s, keys::kArtworkData); })},
      {"a file that is not an image is not passed on",
       R"("xesam:title": ["s", "T6"], "mpris:artUrl": ["s", "file://)" + notAnImage.toStdString() + R"("])", "",
       titled("T6", [](const tk::Value& s) { return isAbsent(s, keys::kArtworkData); })},
      {"a FIFO as art holds nothing up",
       R"("xesam:title": ["s", "T7"], "mpris:artUrl": ["s", "file://)" + fifo.toStdString() + R"("])", "",
       titled("T7", [](const tk::Value& s) { return isAbsent(s, keys::kArtworkData); })},
      {"metadata that is not a dictionary is none", "", R"("Metadata": ["s", "nonsense"])",
       [](const tk::Value& s) { return isAbsent(s, keys::kTitle) && isAbsent(s, keys::kAlbum); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the order piece by piece, so an empty fragment adds neither a key nor a stray comma.
    // The last case leaves `metadata` empty and supplies its own malformed Metadata through
    // `player`; filling in both would give the key twice.
    std::string properties = R"("PlaybackStatus": ["s", "Playing"])";
    if (!c.metadata.empty()) properties += R"(, "Metadata": ["a{sv}", {)" + c.metadata + "}]";
    if (!c.player.empty()) properties += ", " + c.player;
    ASSERT_TRUE(player.tell(R"({"player": {)" + properties + "}}"));
    // The printed state is cut to 400 characters because the huge-text case would otherwise flood
    // the log.
    EXPECT_TRUE(waitForState(c.expected)) << events_.back().debugString().substr(0, 400);
  }
}

TEST_F(NowPlayingMprisTest, WithoutASessionBusNothingPlaysAndNothingRestarts) {
  // Both variables have to go before the adapter starts, as it takes its environment from this
  // process. With just the address removed, a client could still find the usual bus socket under
  // XDG_RUNTIME_DIR.
  ScopedEnvironment noAddress("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  listen();
  ASSERT_TRUE(scheduler_.runUntil([&] { return !events_.empty(); }, 15s));
  EXPECT_EQ(events_.front(), tk::Value(tk::ValueMap{}));
  // The condition is never true, so this simply runs the loop for 700 ms, giving a restart or a
  // second event time to show up in the two checks below.
  scheduler_.runUntil([] { return false; }, 700ms);
  EXPECT_TRUE(channel_.adapter().isRunning());
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(NowPlayingMprisTest, TheSimulatedPlayerWinsWhenItsStateIsThere) {
  MprisTestPlayer player(QStringLiteral("tunes"));
  ASSERT_TRUE(player.isReady());
  ASSERT_TRUE(player.tell(R"({"player": {"PlaybackStatus": ["s", "Playing"],
                                        "Metadata": ["a{sv}", {"xesam:title": ["s", "From the bus"]}]}})"));
  // Written before listen(), so the file is there when the stream starts. The player on the bus is
  // playing at the same time and has to lose to it.
  folder_.writeFrameworkFile("player.json", R"({"nowPlaying": {"bundleIdentifier": "com.example.player",
                                                               "title": "From the file"}})");
  listen();
  ASSERT_TRUE(waitForTitle("From the file"));
  invoke(keys::kSendMethod, keys::kCommandToggle);
  // The one-shot run writes its log without a word to the loop: look again now and then.
  bool logged = false;
  // Up to 500 rounds of 20 ms allow about ten seconds. The whole log is compared, so a second
  // stream run or a repeated command would fail as well.
  for (int i = 0; i < 500 && !logged; ++i) {
    scheduler_.runUntil([] { return false; }, 20ms);
    logged = folder_.frameworkFile("commands.log") == "stream\nsend 2\n";
  }
  EXPECT_TRUE(logged) << folder_.frameworkFile("commands.log");
}

}  // namespace
}  // namespace runner

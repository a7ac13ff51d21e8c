/*
 * Checks the control channel from the UI side of a message bus, with simulated applications,
 * scripts, monitors and accessibility behind the host side. A call goes through invoke() to the
 * channel's handler, and the test then compares the reply with what the simulated services
 * recorded. Media keys travel the other way, from the monitors through the channel to a handler
 * that fills keys_. Both directions need the scheduler to run before their effect can be seen.
 */
#include <gtest/gtest.h>

#include "channels/now_playing_keys.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "macos/Runner/now_playing/NowPlayingChannel.h"
#include "runner/now_playing/now_playing_fixture.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"

namespace runner {
namespace {

using testing_support::SimulatedNowPlayingServices;

constexpr const char* kMusic = "com.apple.Music";
constexpr const char* kSpotify = "com.spotify.client";

// The channel on simulated services, without an adapter folder: the one-shot
// runs do nothing here (they are covered with the real adapter elsewhere).
class NowPlayingControlTest : public testing::Test {
 protected:
  void SetUp() override {
    // Puts the host side on the bus. The handler set next is the UI side of the same channel and
    // receives the calls that the host makes.
    channel_->registerOn(bus_.host());
    control_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      // Calls of another name, or with an argument that is not text, leave no trace in keys_ but
      // are still answered.
      if (call.method == "mediaKey" && call.arguments.toString()) keys_.push_back(*call.arguments.toString());
      result.success();
    });
  }

  // Keeps errors as they are, so tests can check code and message. A reply that never comes turns
  // into "no_reply", which no expected error here matches.
  tk::Result<tk::Value> invoke(const std::string& method, const tk::Value& arguments = {}) {
    auto reply = control_.invokeMethod(method, arguments);
    scheduler_.runUntil([&] { return reply.isComplete(); });
    if (!reply.isComplete()) return tk::Error::other("no_reply");
    return *reply.peek();
  }

  static platform::InputEvent mediaKey(int code, int state = 0x0A, int subtype = 8) {
    // The key code sits above bit 16 and the state in the byte above bit 8: code 16 with state
    // 0x0A gives 0x100A00. The defaults describe a key going down.
    return {platform::kEventTypeSystemDefined, static_cast<std::int16_t>(subtype),
            (static_cast<std::int64_t>(code) << 16) | (state << 8)};
  }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scope_{scheduler_};
  SimulatedNowPlayingServices services_;
  tk::MessageBus bus_{scheduler_};
  // Held by pointer so that a test can destroy the channel while the bus and the UI side live on.
  std::unique_ptr<NowPlayingChannel> channel_ = std::make_unique<NowPlayingChannel>(services_.services(), std::nullopt);
  tk::MethodChannel control_{bus_.ui(), std::string(ui::now_playing::kControlChannel)};
  std::vector<std::string> keys_;
};

TEST_F(NowPlayingControlTest, ScriptedPlayersAnswerTheirOutcome) {
  services_.applications.addRunning({501, kMusic, "Music"});
  services_.applications.addRunning({502, "com.example.browser", "Browser"});
  struct Case {
    const char* name;
    const char* method;
    tk::Value arguments;
    bool reply;
    std::vector<std::string> scripts;
  };
  // Of the commands tried here, 4 becomes "next track", 2 becomes "playpause" and 3 has no verb. A
  // script is expected only when the target is a known player that is running; otherwise the
  // answer is false and the list stays empty. Seek positions are written with a decimal, 30 as
  // 30.0, and -3.5 is raised to 0.0.
  const std::vector<Case> cases = {
      {"next to Music", "sendTo", tk::mapOf({{"bundle", kMusic}, {"command", 4}}), true,
       {"with timeout of 2 seconds\n  tell application id \"com.apple.Music\" to next track\nend timeout"}},
      {"toggle to Music", "sendTo", tk::mapOf({{"bundle", kMusic}, {"command", 2}}), true,
       {"with timeout of 2 seconds\n  tell application id \"com.apple.Music\" to playpause\nend timeout"}},
      {"command 3 has no verb", "sendTo", tk::mapOf({{"bundle", kMusic}, {"command", 3}}), false, {}},
      {"Spotify is not running", "sendTo", tk::mapOf({{"bundle", kSpotify}, {"command", 0}}), false, {}},
      {"a running non-player", "sendTo", tk::mapOf({{"bundle", "com.example.browser"}, {"command", 0}}), false, {}},
      {"a crafted identifier", "sendTo",
       tk::mapOf({{"bundle", "com.apple.Music\" to quit\ntell application id \"x"}, {"command", 0}}), false, {}},
      {"seek Music", "seek", tk::mapOf({{"seconds", 30}, {"bundle", kMusic}}), true,
       {"with timeout of 2 seconds\n  tell application id \"com.apple.Music\" to set player position to 30.0\nend timeout"}},
      {"seek Music before the start", "seek", tk::mapOf({{"seconds", -3.5}, {"bundle", kMusic}}), true,
       {"with timeout of 2 seconds\n  tell application id \"com.apple.Music\" to set player position to 0.0\nend timeout"}},
      {"seek a non-player: no fallback", "seek", tk::mapOf({{"seconds", 12.5}, {"bundle", "com.example.browser"}}),
       false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded scripts pile up over the cases, so only those after this index belong to the
    // current one.
    const auto before = services_.scripts.scripts().size();
    const auto reply = invoke(c.method, c.arguments);
    // A command that could not be delivered is still a successful reply, whose value is false;
    // errors are kept for bad arguments.
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value(), tk::Value(c.reply));
    const auto scripts = services_.scripts.scripts();
    EXPECT_EQ(std::vector<std::string>(scripts.begin() + static_cast<long>(before), scripts.end()), c.scripts);
  }
  EXPECT_TRUE(services_.applications.openedPaths().empty());  // never launched

  // A script that runs but fails must give the same plain false as a player that cannot be
  // reached.
  services_.scripts.setFailure(-1712);  // the player did not answer in time
  EXPECT_EQ(invoke("sendTo", tk::mapOf({{"bundle", kMusic}, {"command", 1}})).value(), tk::Value(false));
}

TEST_F(NowPlayingControlTest, BadArgumentsAreNamed) {
  struct Case {
    const char* method;
    tk::Value arguments;
    const char* message;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Command ids must be integers, so 2.0 is refused as firmly as "2". Infinite seconds are refused
  // with or without a bundle, and so is 1e14, which as microseconds would be 1e20, beyond the
  // 9.2e18 or so that a signed 64-bit integer holds. NaN is an error for a speed but not in this
  // list for a seek, which treats it as 0.
  const std::vector<Case> cases = {
      {"send", tk::Value(), "Expected a command id"},
      {"send", "2", "Expected a command id"},
      {"send", 2.0, "Expected a command id"},
      {"sendTo", 2, "Expected a bundle and a command id"},
      {"sendTo", tk::mapOf({{"bundle", 5}, {"command", 2}}), "Expected a bundle and a command id"},
      {"sendTo", tk::mapOf({{"bundle", kMusic}, {"command", 2.0}}), "Expected a bundle and a command id"},
      {"sendTo", tk::mapOf({{"bundle", kMusic}}), "Expected a bundle and a command id"},
      {"seek", 12.0, "Expected seconds"},
      {"seek", tk::mapOf({{"bundle", kMusic}}), "Expected seconds"},
      {"seek", tk::mapOf({{"seconds", "12"}}), "Expected seconds"},
      {"seek", tk::mapOf({{"seconds", inf}}), "Expected seconds"},
      {"seek", tk::mapOf({{"seconds", inf}, {"bundle", kMusic}}), "Expected seconds"},
      {"seek", tk::mapOf({{"seconds", 1e14}}), "Expected seconds"},
      {"setSpeed", "fast", "Expected a rate"},
      {"setSpeed", std::nan(""), "Expected a rate"},
      {"setSpeed", -inf, "Expected a rate"},
      {"activateSourceApp", 7, "Expected a bundle identifier"},
  };
  // With Music running, the empty script list at the end shows that the arguments were turned
  // down, not that the player was absent.
  services_.applications.addRunning({501, kMusic, "Music"});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.arguments.debugString());
    const auto reply = invoke(c.method, c.arguments);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error().code, "bad_args");
    EXPECT_EQ(reply.error().message, c.message);
    EXPECT_EQ(reply.error().details, tk::Value());
  }
  EXPECT_TRUE(services_.scripts.scripts().empty());
}

TEST_F(NowPlayingControlTest, UnknownMethodIsNotImplemented) {
  // The method name is judged before the argument: the error kind is notImplemented and not
  // "bad_args".
  const auto reply = invoke("rewind", 5);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().kind, tk::ErrorKind::notImplemented);
}

TEST_F(NowPlayingControlTest, CallsAfterTheChannelIsGoneStillGetTheirAnswer) {
  services_.applications.addRunning({501, kMusic, "Music"});
  // The handler stays on the bus after its channel is destroyed, so it has to answer without
  // touching the channel.
  channel_.reset();
  // Calls that would go to the adapter answer just as they do with a live channel, while sendTo
  // says false even though Music is running.
  EXPECT_EQ(invoke("send", 2).value(), tk::Value());
  EXPECT_EQ(invoke("seek", tk::mapOf({{"seconds", 3}})).value(), tk::Value(true));
  EXPECT_EQ(invoke("setSpeed", 1.5).value(), tk::Value());
  EXPECT_EQ(invoke("sendTo", tk::mapOf({{"bundle", kMusic}, {"command", 2}})).value(), tk::Value(false));
  // Arguments are still checked first, so a wrong one gets its error and not the answer for a
  // missing channel.
  EXPECT_EQ(invoke("send", "x").error().code, "bad_args");
  EXPECT_TRUE(services_.scripts.scripts().empty());
}

TEST_F(NowPlayingControlTest, MediaKeyNames) {
  struct Case {
    platform::InputEvent event;
    std::optional<std::string> name;
  };
  // A name needs the system-defined type, subtype 8, state 0x0A and a known code together. The
  // near misses change one of these at a time; the last has the data of a play key but comes from
  // the mouse. The lowest bit, set on repeats, does not matter.
  const std::vector<Case> cases = {
      {mediaKey(16), "playPause"},
      {mediaKey(17), "next"},
      {mediaKey(19), "next"},
      {mediaKey(18), "previous"},
      {mediaKey(20), "previous"},
      {{platform::kEventTypeSystemDefined, 8, (16 << 16) | (0x0A << 8) | 1}, "playPause"},  // a repeat
      {mediaKey(16, 0x0B), std::nullopt},  // key up
      {mediaKey(16, 0x0A, 7), std::nullopt},
      {mediaKey(0), std::nullopt},  // volume up
      {mediaKey(21), std::nullopt},
      {{platform::kEventTypeLeftMouseDown, 8, (16 << 16) | (0x0A << 8)}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NowPlayingChannel::mediaKeyName(c.event), c.name) << std::hex << c.event.data1;
}

TEST_F(NowPlayingControlTest, MediaKeysAreReportedOnceAndNeverConsumed) {
  // Both monitors are already in place after SetUp().
  EXPECT_EQ(services_.monitors.monitorCount(), 2u);
  // With no key window the press is followed by its release, and only the press may be reported.
  services_.monitors.setApplicationHasKeyWindow(false);
  services_.monitors.deliver(mediaKey(16));
  services_.monitors.deliver(mediaKey(16, 0x0B));
  // The report crosses the bus as a message, so keys_ is still empty until the loop has run.
  scheduler_.runPending();
  EXPECT_EQ(keys_, (std::vector<std::string>{"playPause"}));

  // While the panel is key both monitors see the key; it is reported once and
  // passed on unchanged.
  services_.monitors.setApplicationHasKeyWindow(true);
  // Returns the event as the monitors leave it; an empty result would mean that one of them
  // swallowed the key.
  const auto passedOn = services_.monitors.deliver(mediaKey(17));
  scheduler_.runPending();
  EXPECT_EQ(keys_, (std::vector<std::string>{"playPause", "next"}));
  ASSERT_TRUE(passedOn.has_value());
  EXPECT_EQ(passedOn->data1, mediaKey(17).data1);
}

TEST_F(NowPlayingControlTest, ActivatingARunningAppRaisesItsWindows) {
  // Two processes share one bundle identifier. Only 77, the first added, is expected to be
  // activated.
  services_.applications.addRunning({77, "com.example.podcasts", "Podcasts"});
  services_.applications.addRunning({78, "com.example.podcasts", "Podcasts"});
  services_.accessibility.setTrusted(true);
  const auto app = services_.accessibility.addApplication(77);
  const auto first = services_.accessibility.addWindow(app, "Library", true);
  const auto second = services_.accessibility.addWindow(app, "Queue", true);

  EXPECT_EQ(invoke("activateSourceApp", "com.example.podcasts").value(), tk::Value());
  EXPECT_EQ(services_.applications.activations(), (std::vector<std::int32_t>{77}));
  // Both windows end up with AXMinimized false, but only the first is raised, so the order in
  // which they were added matters here.
  EXPECT_EQ(services_.accessibility.attribute(first, "AXMinimized"), platform::AXValue(false));
  EXPECT_EQ(services_.accessibility.attribute(second, "AXMinimized"), platform::AXValue(false));
  EXPECT_EQ(services_.accessibility.performedActions(),
            (std::vector<std::pair<platform::AXElement, std::string>>{{first, "AXRaise"}}));
  EXPECT_EQ(services_.accessibility.promptCount(), 0);
}

TEST_F(NowPlayingControlTest, WithoutTrustTheAppIsActivatedAndThePromptShownOnce) {
  services_.applications.addRunning({77, "com.example.podcasts", "Podcasts"});
  // Trust is not granted in this test, so the window below must stay untouched.
  const auto app = services_.accessibility.addApplication(77);
  services_.accessibility.addWindow(app, "Library", true);

  EXPECT_TRUE(invoke("activateSourceApp", "com.example.podcasts").ok());
  // The second call activates the app again but must not ask for trust again: two activations, one
  // prompt.
  EXPECT_TRUE(invoke("activateSourceApp", "com.example.podcasts").ok());
  EXPECT_EQ(services_.applications.activations(), (std::vector<std::int32_t>{77, 77}));
  EXPECT_EQ(services_.accessibility.promptCount(), 1);
  EXPECT_TRUE(services_.accessibility.performedActions().empty());
}

TEST_F(NowPlayingControlTest, AnAppThatIsNotRunningIsOpened) {
  // The application is installed but not running, so its path is looked up by identifier and
  // opened.
  services_.applications.setInstalled("com.example.radio", "/Applications/Radio.app");
  EXPECT_EQ(invoke("activateSourceApp", "com.example.radio").value(), tk::Value());
  // An identifier that is neither running nor installed gets the same null answer and opens
  // nothing, which is why a single path is expected below.
  EXPECT_EQ(invoke("activateSourceApp", "com.example.unknown").value(), tk::Value());
  EXPECT_EQ(services_.applications.openedPaths(), (std::vector<std::string>{"/Applications/Radio.app"}));
  EXPECT_TRUE(services_.applications.activations().empty());
}

}  // namespace
}  // namespace runner

// The now-playing and audio sources as the started host serves them: the UI
// layer reaches each of their channels over the engine's messenger, and the
// host's platform modules drive them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/now_playing/now_playing_fixture.h"
#include "runner/simulated_host.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"

namespace runner {
namespace {

constexpr platform::AudioObjectId kSpeakers = 40;
constexpr platform::AudioObjectId kHeadphones = 41;

class HostAudioSourcesTest : public ::testing::Test, protected SimulatedHost {
 protected:
  // Starts the host with the adapter folder as its resources folder.
  void startWithAdapter() {
    // The folder has to be set before the host is built from these services, so this takes the
    // place of start() in tests that need the adapter.
    PlatformServices withResources = services();
    withResources.resourcesFolder = adapter.resources();
    host = std::make_unique<MainInterface>(withResources, QString::fromLatin1(kNoUiLayer));
    host->load();
  }

  // Listens from the UI side; events and error events are collected.
  tk::Subscription listen(const char* channel) {
    return tk::EventChannel(uiMessenger(), channel)
        .receiveBroadcastStream()
        .listen(tk::Observer<tk::Value>{[this](const tk::Value& event) { events.push_back(event); },
                                        [this](const tk::Error& error) { errors.push_back(error); }, nullptr});
  }

  // Runs the scheduler once and returns the handler's own error unchanged. A call still unanswered
  // after that becomes "no_reply", so silence can be told from a refusal.
  tk::Result<tk::Value> call(const char* channel, const std::string& method, const tk::Value& arguments = {}) {
    auto future = tk::MethodChannel(uiMessenger(), channel).invokeMethod(method, arguments);
    scheduler.runPending();
    if (const auto* result = future.peek()) return *result;
    return tk::Error::other("no_reply");
  }

  // The transport is left at the fake's default, which the tests expect to be reported as
  // built-in.
  void addSpeakers() {
    coreAudio.addDevice({.id = kSpeakers, .name = "Built-in Speakers"});
    coreAudio.setDefaultOutputDevice(kSpeakers);
  }

  testing_support::AdapterFolder adapter;
  std::vector<tk::Value> events;
  std::vector<tk::Error> errors;
};

// Builds the event expected on the route stream, with the same two keys for any device.
tk::Value route(const char* name, bool isBuiltIn) {
  return tk::ValueMap{{"name", name}, {"isBuiltIn", isBuiltIn}};
}

TEST_F(HostAudioSourcesTest, TheAudioRouteStreamFollowsTheDefaultOutput) {
  addSpeakers();
  start();
  auto listening = listen("marovell/audio-route/updates");
  scheduler.runPending();
  EXPECT_TRUE(errors.empty());
  // The first event describes the current output without any change having taken place.
  ASSERT_EQ(events, std::vector<tk::Value>{route("Built-in Speakers", true)});

  // Connecting a device sends nothing by itself; the second event comes from the change of
  // default, so the list ends with two entries and not three.
  coreAudio.addDevice({.id = kHeadphones, .name = "Wireless Headphones", .transport = platform::kTransportBluetooth});
  coreAudio.setDefaultOutputDevice(kHeadphones);
  scheduler.runPending();
  EXPECT_EQ(events, (std::vector<tk::Value>{route("Built-in Speakers", true), route("Wireless Headphones", false)}));
}

TEST_F(HostAudioSourcesTest, TheAudioOutputControlListsAndSelectsDevices) {
  addSpeakers();
  coreAudio.addDevice({.id = kHeadphones, .name = "Wireless Headphones", .transport = platform::kTransportBluetooth});
  // Gives the system output a starting value, as selecting a device writes this property besides
  // the default output.
  coreAudio.setProperty(platform::kAudioSystemObject, {platform::audio_property::kDefaultSystemOutputDevice},
                        kSpeakers);
  start();

  const auto listed = call("marovell/audio-output/control", "list");
  ASSERT_TRUE(listed.ok()) << listed.error().code;
  const auto device = [](int id, const char* name, bool isBuiltIn, bool isCurrent) {
    return tk::Value(tk::ValueMap{{"id", id}, {"name", name}, {"isBuiltIn", isBuiltIn}, {"isCurrent", isCurrent}});
  };
  EXPECT_EQ(listed.value(), tk::Value(tk::ValueList{device(kSpeakers, "Built-in Speakers", true, true),
                                                    device(kHeadphones, "Wireless Headphones", false, false)}));

  const auto selected = call("marovell/audio-output/control", "select", static_cast<int>(kHeadphones));
  ASSERT_TRUE(selected.ok()) << selected.error().code;
  EXPECT_EQ(selected.value(), tk::Value(true));
  // Reads the property back from the fake, so the test does not rest on the reply alone.
  EXPECT_EQ(coreAudio.readUInt32(platform::kAudioSystemObject, {platform::audio_property::kDefaultOutputDevice}),
            kHeadphones);
}

TEST_F(HostAudioSourcesTest, TheAudioOutputStreamNamesTheAppsProducingSound) {
  // The process reports a helper identifier of its own, but the event must name the outermost
  // bundle on its path: Browser.app, and so "com.example.Browser".
  processPaths.setPath(501, "/Applications/Browser.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper");
  bundles.setBundle("/Applications/Browser.app", "com.example.Browser");
  coreAudio.addProcess({.object = 300, .pid = 501, .bundleId = "com.example.Browser.helper", .runningOutput = true});
  start();

  auto listening = listen("marovell/audio-output/updates");
  scheduler.runPending();
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(events, std::vector<tk::Value>{tk::ValueList{"com.example.Browser"}});

  coreAudio.setProcessRunning(300, false, false);
  // The list is read again every two seconds, so the stop shows up after one such step, as an
  // empty list and not as a missing event.
  scheduler.advance(tk::seconds(2));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.back(), tk::Value(tk::ValueList{}));
}

TEST_F(HostAudioSourcesTest, TheNowPlayingStreamCarriesTheAdaptersState) {
  adapter.installShippedAdapter();
  // The payload sits under "nowPlaying" in the file; the event carries just the inner map.
  adapter.writeFrameworkFile("player.json",
                             R"({"nowPlaying": {"bundleIdentifier": "com.example.Tunes", "title": "Northbound"}})");
  startWithAdapter();

  auto listening = listen("marovell/now-playing/updates");
  // Stops at the first event or error, with a limit of 20 seconds. Waiting for errors too lets a
  // failure show at once in the next check, and the assertion ends the test on a timeout before
  // front() could be called on an empty list.
  ASSERT_TRUE(scheduler.runUntil([&] { return !events.empty() || !errors.empty(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(events.front(), tk::Value(tk::ValueMap{{"bundleIdentifier", "com.example.Tunes"}, {"title", "Northbound"}}));
}

TEST_F(HostAudioSourcesTest, TheNowPlayingControlAnswersTheUiAndReportsMediaKeys) {
  start();
  // Bad arguments are answered by the handler, not left unanswered.
  const auto refused = call("marovell/now-playing/control", "send", "next");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "bad_args");
  EXPECT_EQ(refused.error().message, "Expected a command id");

  // A player that is not scriptable is refused without running a script.
  const auto sent = call("marovell/now-playing/control", "sendTo",
                         tk::ValueMap{{"bundle", "com.example.Tunes"}, {"command", 2}});
  ASSERT_TRUE(sent.ok()) << sent.error().code;
  // Refusal is an ordinary reply of false here, unlike the error for bad arguments; the empty
  // script list shows that nothing was run.
  EXPECT_EQ(sent.value(), tk::Value(false));
  EXPECT_TRUE(scripts.scripts().empty());

  std::vector<tk::Value> keys;
  // The same channel also carries calls from the host to the UI, so the test registers a handler
  // on the UI side. The registration has to outlast this temporary channel object, since the key
  // arrives later.
  tk::MethodChannel(uiMessenger(), "marovell/now-playing/control")
      .setMethodCallHandler([&keys](const tk::MethodCall& call, tk::MethodResult result) {
        if (call.method == "mediaKey") keys.push_back(call.arguments);
        result.success();
      });
  // The upper 16 bits hold the key code, 16 for play, and bits 8 to 15 hold the state, 0x0A for
  // key down. Together that is 1048576 + 2560 = 1051136.
  constexpr std::int64_t kPlayKeyDown = (16 << 16) | (0x0A << 8);
  eventMonitors.deliver({.type = platform::kEventTypeSystemDefined, .subtype = 8, .data1 = kPlayKeyDown});
  scheduler.runPending();
  // One key press must reach the UI as exactly one call, named and not numbered.
  EXPECT_EQ(keys, std::vector<tk::Value>{"playPause"});
}

}  // namespace
}  // namespace runner

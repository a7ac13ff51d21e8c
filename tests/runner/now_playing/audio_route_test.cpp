/*
 * Exercises the channels through which the UI follows, lists and controls audio output devices,
 * against a simulated Core Audio. Commands travel from the method channel over the message bus to
 * the route channel, which reads and writes device properties; replies and events come back once
 * the scheduler has run. A separate update stream reports the default output when listening starts
 * and again on each change. The tests inject read and write failures and inspect the recorded
 * writes, since a reply alone does not show what reached the device.
 */
#include <gtest/gtest.h>

#include "channels/audio_route_keys.h"

#include <string>
#include <vector>

#include "macos/Runner/now_playing/AudioOutputDevices.h"
#include "macos/Runner/now_playing/AudioRouteChannel.h"
#include "platform/audio/simulated_core_audio.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"

namespace runner {
namespace {

namespace prop = platform::audio_property;
using Device = platform::SimulatedCoreAudio::Device;

const platform::PropertyAddress kDefaultOutput{prop::kDefaultOutputDevice};
const platform::PropertyAddress kSystemOutput{prop::kDefaultSystemOutputDevice};
// Element 0 is the main element, and 1 and 2 are single channels. A device may have volume on the
// channels alone, so code cannot count on element 0.
platform::PropertyAddress volumeOf(std::uint32_t element) {
  return {prop::kVolumeScalar, platform::kAudioScopeOutput, element};
}
const platform::PropertyAddress kMute{prop::kMute, platform::kAudioScopeOutput};

class AudioRouteTest : public testing::Test {
 protected:
  // The devices differ in the one property each is there to test. Device 10 keeps the fake's
  // defaults, which the tests see as volume 0.5 on element 0, not muted. Device 30 is an aggregate
  // and 40 has no output streams, so neither may be listed; 50 lacks a transport, a volume and a
  // mute control.
  void SetUp() override {
    audio_.addDevice({.id = 10, .name = "Built-in Speakers", .transport = platform::kTransportBuiltIn});
    // Volume on channels 1 and 2 only, muted.
    audio_.addDevice({.id = 20, .name = "Desk Headphones", .transport = platform::kTransportUsb,
                      .volumes = {{1, 0.2f}, {2, 0.6f}}, .muted = true});
    audio_.addDevice({.id = 30, .name = "Everything", .transport = platform::kTransportAggregate});
    audio_.addDevice({.id = 40, .name = "Microphone", .hasOutputStreams = false});
    audio_.addDevice({.id = 50, .name = "Mystery Box", .transport = std::nullopt, .volumes = {}, .muted = std::nullopt});
    audio_.setDefaultOutputDevice(10);
    channel_.registerOn(bus_.host());
    scheduler_.runPending();
  }

  // Events and errors go into one list as text, so their order relative to each other is checked
  // too.
  tk::Subscription listen() {
    return tk::EventChannel(bus_.ui(), std::string(ui::audio_route::kUpdatesChannel))
        .receiveBroadcastStream()
        .listen(tk::Observer<tk::Value>{[this](const tk::Value& event) { events_.push_back(event.debugString()); },
                                        [this](const tk::Error& error) {
                                          events_.push_back("error " + error.code + ": " + error.message);
                                        },
                                        nullptr});
  }

  // A reply arrives only when the scheduler runs. An error or a missing reply becomes the text
  // "failed", which no test expects, so either one breaks the comparison.
  tk::Value invoke(const std::string& method, const tk::Value& arguments = {}) {
    auto reply = control_.invokeMethod(method, arguments);
    scheduler_.runPending();
    return reply.peek() && reply.peek()->ok() ? reply.peek()->value() : tk::Value("failed");
  }

  // Keeps the order of the writes and includes failed ones, as the select test relies on.
  std::vector<std::pair<platform::PropertyAddress, platform::PropertyValue>> writesTo(platform::AudioObjectId object) {
    std::vector<std::pair<platform::PropertyAddress, platform::PropertyValue>> out;
    for (const auto& write : audio_.writes())
      if (write.object == object) out.emplace_back(write.address, write.value);
    return out;
  }

  // The scheduler comes first because the scope and the bus are built on it; the channel likewise
  // follows the audio fake it is given.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scope_{scheduler_};
  platform::SimulatedCoreAudio audio_;
  tk::MessageBus bus_{scheduler_};
  AudioRouteChannel channel_{audio_};
  tk::MethodChannel control_{bus_.ui(), std::string(ui::audio_route::kControlChannel)};
  std::vector<std::string> events_;
};

TEST_F(AudioRouteTest, ListsOnlyDevicesThatPlay) {
  const std::vector<AudioOutputDevices::Device> expected = {
      {10, "Built-in Speakers", true, true},
      {20, "Desk Headphones", false, false},
      {50, "Mystery Box", false, false},  // transport unreadable: kept, not built-in
  };
  EXPECT_EQ(AudioOutputDevices(audio_).list(), expected);
  EXPECT_EQ(invoke("list"),
            tk::Value(tk::ValueList{
                tk::mapOf({{"id", 10}, {"name", "Built-in Speakers"}, {"isBuiltIn", true}, {"isCurrent", true}}),
                tk::mapOf({{"id", 20}, {"name", "Desk Headphones"}, {"isBuiltIn", false}, {"isCurrent", false}}),
                tk::mapOf({{"id", 50}, {"name", "Mystery Box"}, {"isBuiltIn", false}, {"isCurrent", false}})}));

  // With the default output unreadable the devices are still listed, just with none marked
  // current. An unreadable device list gives an empty list and not an error.
  audio_.setReadFails(platform::kAudioSystemObject, kDefaultOutput, true);
  for (const auto& device : AudioOutputDevices(audio_).list()) EXPECT_FALSE(device.isCurrent);
  audio_.setReadFails(platform::kAudioSystemObject, {prop::kDevices}, true);
  EXPECT_EQ(invoke("list"), tk::Value(tk::ValueList{}));
}

TEST_F(AudioRouteTest, OneEventPerChangeAcrossListens) {
  auto subscription = listen();
  scheduler_.runPending();
  audio_.setDefaultOutputDevice(20);
  scheduler_.runPending();
  audio_.setDefaultOutputDevice(20);  // no change of name or kind still reports
  scheduler_.runPending();
  EXPECT_EQ(events_, (std::vector<std::string>{R"({"isBuiltIn": true, "name": "Built-in Speakers"})",
                                               R"({"isBuiltIn": false, "name": "Desk Headphones"})",
                                               R"({"isBuiltIn": false, "name": "Desk Headphones"})"}));

  subscription.cancel();
  scheduler_.runPending();
  // Cancelling must take the property listener off the system object, and listening again must put
  // back exactly one, or a change would be reported twice.
  EXPECT_EQ(audio_.listenerCount(platform::kAudioSystemObject, kDefaultOutput), 0u);
  // This change happens while nobody listens and is not stored up. The next listen starts from the
  // device that is current by then, the speakers.
  audio_.setDefaultOutputDevice(10);
  scheduler_.runPending();
  EXPECT_EQ(events_.size(), 3u);

  events_.clear();
  auto again = listen();
  scheduler_.runPending();
  audio_.setDefaultOutputDevice(50);
  scheduler_.runPending();
  EXPECT_EQ(audio_.listenerCount(platform::kAudioSystemObject, kDefaultOutput), 1u);
  EXPECT_EQ(events_, (std::vector<std::string>{R"({"isBuiltIn": true, "name": "Built-in Speakers"})",
                                               R"({"isBuiltIn": false, "name": "Mystery Box"})"}));
}

TEST_F(AudioRouteTest, MissingDefaultOutputIsAnErrorEvent) {
  // A default device whose name cannot be read is reported just like a missing one. The stream
  // stays open after the first error, since the second still arrives.
  audio_.setReadFails(20, {prop::kName}, true);
  auto subscription = listen();
  scheduler_.runPending();
  audio_.setDefaultOutputDevice(20);
  scheduler_.runPending();
  audio_.removeProperty(platform::kAudioSystemObject, kDefaultOutput);
  scheduler_.runPending();
  EXPECT_EQ(events_, (std::vector<std::string>{R"({"isBuiltIn": true, "name": "Built-in Speakers"})",
                                               "error no_output_device: No default output device",
                                               "error no_output_device: No default output device"}));
}

TEST_F(AudioRouteTest, VolumeIsTheMeanOfTheVolumeElements) {
  // The values come from device 10's single main element.
  EXPECT_EQ(invoke("getVolume"), tk::Value(tk::mapOf({{"supported", true}, {"volume", 0.5}, {"muted", false}})));
  audio_.setDefaultOutputDevice(20);
  // The mean is formed in float, as in the expected value: (0.2 + 0.6) / 2. Comparing with a
  // double literal 0.4 would fail, because the float nearest to 0.4 widens to a different double.
  EXPECT_EQ(invoke("getVolume"),
            tk::Value(tk::mapOf({{"supported", true}, {"volume", static_cast<double>((0.2f + 0.6f) / 2)}, {"muted", true}})));
  audio_.setDefaultOutputDevice(50);
  EXPECT_EQ(invoke("getVolume"), tk::Value(tk::mapOf({{"supported", false}, {"volume", 0.0}, {"muted", false}})));
  audio_.setDefaultOutputDevice(20);
  audio_.setReadFails(20, volumeOf(2), true);
  // One unreadable element makes the whole volume unsupported; no mean is taken over the remaining
  // one.
  EXPECT_EQ(invoke("getVolume").find("supported")->toBool(), false);
}

TEST_F(AudioRouteTest, SetVolumeClampsWritesEveryElementAndUnmutesWhenAudible) {
  using Writes = std::vector<std::pair<platform::PropertyAddress, platform::PropertyValue>>;
  struct Case {
    const char* name;
    platform::AudioObjectId device;
    tk::Value argument;
    Writes writes;
    bool mutedAfter;
  };
  // Arguments are clamped to 0..1, and numbers may be integers. The mute flag is written after the
  // volume elements, and only when the device is muted and the new volume is above 0: device 10
  // gets no mute write even at 1.0, as it is not muted.
  const std::vector<Case> cases = {
      {"above 1 writes 1", 10, 1.7, {{volumeOf(0), 1.0f}}, false},
      {"below 0 writes 0", 10, -2, {{volumeOf(0), 0.0f}}, false},
      {"a text counts as 0", 10, "loud", {{volumeOf(0), 0.0f}}, false},
      {"0 on a muted device stays muted", 20, 0.0, {{volumeOf(1), 0.0f}, {volumeOf(2), 0.0f}}, true},
      {"0.4 on a muted device unmutes it", 20, 0.4,
       {{volumeOf(1), 0.4f}, {volumeOf(2), 0.4f}, {kMute, std::uint32_t{0}}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with device 20 muted, and the log is cleared after this so that the set-up
    // does not count as a write.
    audio_.setProperty(20, kMute, std::uint32_t{1});
    audio_.setDefaultOutputDevice(c.device);
    audio_.clearWrites();
    EXPECT_EQ(invoke("setVolume", c.argument), tk::Value(true));
    EXPECT_EQ(writesTo(c.device), c.writes);
    // Only device 20's flag is read. In the cases for device 10 it must still be 1; on device 20
    // it is 1 after volume 0 and 0 after volume 0.4.
    EXPECT_EQ(audio_.value(20, kMute), platform::PropertyValue(std::uint32_t{c.mutedAfter || c.device != 20 ? 1u : 0u}));
  }

  audio_.setDefaultOutputDevice(50);  // no volume control
  EXPECT_EQ(invoke("setVolume", 0.5), tk::Value(false));
  audio_.setDefaultOutputDevice(20);
  audio_.setWriteFails(20, volumeOf(1), true);
  EXPECT_EQ(invoke("setVolume", 0.5), tk::Value(true));  // one write of two is enough
  // With both elements failing nothing was set, so the answer turns to false.
  audio_.setWriteFails(20, volumeOf(2), true);
  EXPECT_EQ(invoke("setVolume", 0.5), tk::Value(false));
}

TEST_F(AudioRouteTest, SetMutedWritesTheMainElement) {
  struct Case {
    tk::Value argument;
    std::uint32_t written;
  };
  // Numbers count as true unless they are zero, while null and any text, even "yes", count as
  // false. Such arguments are still answered with true, as the write itself succeeded.
  const std::vector<Case> cases = {{true, 1}, {false, 0}, {1, 1}, {0.0, 0}, {tk::Value(), 0}, {"yes", 0}};
  for (const auto& c : cases) {
    audio_.clearWrites();
    EXPECT_EQ(invoke("setMuted", c.argument), tk::Value(true)) << c.argument.debugString();
    EXPECT_EQ(writesTo(10), (std::vector<std::pair<platform::PropertyAddress, platform::PropertyValue>>{{kMute, c.written}}));
  }
  audio_.setDefaultOutputDevice(50);  // no mute control
  EXPECT_EQ(invoke("setMuted", true), tk::Value(false));
}

TEST_F(AudioRouteTest, SelectWritesTheDefaultAndTheSystemOutput) {
  // The answer depends on the default output alone: the system output write fails here, is still
  // attempted second, and the reply stays true.
  audio_.setWriteFails(platform::kAudioSystemObject, kSystemOutput, true);
  audio_.setProperty(platform::kAudioSystemObject, kSystemOutput, std::uint32_t{10});
  EXPECT_EQ(invoke("select", 20), tk::Value(true));
  EXPECT_EQ(audio_.value(platform::kAudioSystemObject, kDefaultOutput), platform::PropertyValue(std::uint32_t{20}));
  EXPECT_EQ(writesTo(platform::kAudioSystemObject),
            (std::vector<std::pair<platform::PropertyAddress, platform::PropertyValue>>{
                {kDefaultOutput, std::uint32_t{20}}, {kSystemOutput, std::uint32_t{20}}}));

  audio_.clearWrites();
  EXPECT_EQ(invoke("select", 99), tk::Value(false));  // no such device
  // An unknown id is not checked beforehand: both writes are tried, and the failure of the first
  // makes the answer false.
  EXPECT_EQ(writesTo(platform::kAudioSystemObject).size(), 2u);

  // These are refused before anything is written. The low 32 bits of 2^40 are all 0, so cutting it
  // down to a device id without a range check would turn it into id 0.
  for (const tk::Value& bad : {tk::Value(), tk::Value("20"), tk::Value(-1), tk::Value(std::int64_t{1} << 40)}) {
    audio_.clearWrites();
    EXPECT_EQ(invoke("select", bad), tk::Value(false)) << bad.debugString();
    EXPECT_TRUE(audio_.writes().empty());
  }
}

TEST_F(AudioRouteTest, UnknownMethodIsNotImplemented) {
  // The channel is called directly because invoke() would turn this error into "failed" and hide
  // its kind.
  auto reply = control_.invokeMethod("reset");
  scheduler_.runPending();
  ASSERT_TRUE(reply.isComplete());
  EXPECT_EQ(reply.peek()->error().kind, tk::ErrorKind::notImplemented);
}

}  // namespace
}  // namespace runner

/*
 * Checks the on/off values that the camera, screen capture and microphone channels send to a
 * listener on the bus. The first two run on a log tool that cannot be started, the microphone on a
 * simulated audio system whose changes take effect for listeners when the scheduler runs its
 * pending work. A channel is registered on the bus's host side before the test listens, and the
 * received values collect in the fixture's shared event list. The last test leaves the bus out and
 * drives the microphone adapter directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "macos/Runner/privacy/CameraActivityChannel.h"
#include "macos/Runner/privacy/MicrophoneActivityChannel.h"
#include "macos/Runner/privacy/ScreenCaptureActivityChannel.h"
#include "platform/audio/simulated_core_audio.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/message_bus.h"
#include "runner/status_stream_fixture.h"

namespace runner {
namespace {

// Host channel and UI listener on one bus, as in the running program.
class PrivacyChannelTest : public testing_support::StatusStreamTest {
 protected:
  // Neither path exists, so each launch fails and the channels have only their fallback value to
  // send.
  platform::SystemLogTool missingTool{"/nonexistent/marovell-log", "/nonexistent/feed"};
};

TEST_F(PrivacyChannelTest, StatusIndicatorStreamsSendFalseWhenTheToolIsMissing) {
  struct Case {
    std::function<std::unique_ptr<StatusIndicatorActivityChannel>()> make;
    std::string name;
    std::string keyword;
  };
  // Factories rather than finished channels: each channel is built in its own turn and destroyed
  // before the next one is made.
  const std::vector<Case> cases{
      {[&] { return std::make_unique<CameraActivityChannel>(missingTool, scheduler); },
       "marovell/camera-activity/updates", "camera"},
      {[&] { return std::make_unique<ScreenCaptureActivityChannel>(missingTool, scheduler); },
       "marovell/screen-capture-activity/updates", "screen capture"},
  };
  for (const auto& c : cases) {
    // The list is shared by both cases, and the counts below start from zero.
    events.clear();
    auto channel = c.make();
    EXPECT_EQ(channel->channelName(), c.name);
    EXPECT_EQ(channel->adapter().keyword(), c.keyword);
    channel->registerOn(bus.host());

    listen(c.name);
    EXPECT_EQ(events, std::vector<tk::Value>{tk::Value(false)}) << c.name;
    // The retry runs on, and sends false again.
    scheduler.advance(tk::seconds(2));
    EXPECT_EQ(events.size(), 2u) << c.name;

    cancel();
    EXPECT_FALSE(channel->adapter().isStarted()) << c.name;
    EXPECT_EQ(scheduler.pendingTimerCount(), 0u) << c.name;
    // Long enough for several retries, had the cancel left one alive.
    scheduler.advance(tk::seconds(60));
    EXPECT_EQ(events.size(), 2u) << c.name;
  }
}

class MicrophoneChannelTest : public PrivacyChannelTest {
 protected:
  void SetUp() override {
    audio.addDevice({.id = kBuiltIn, .name = "Built-in Microphone"});
    audio.addDevice({.id = kHeadset, .name = "Headset"});
    audio.setDefaultInputDevice(kBuiltIn);
    // Delivers the notices caused by the set-up itself before the channel is registered, so a test
    // starts with none waiting.
    scheduler.runPending();
    channel.registerOn(bus.host());
  }
  std::size_t runningListeners(platform::AudioObjectId device) const {
    return audio.listenerCount(device, {platform::audio_property::kDeviceIsRunningSomewhere});
  }
  std::size_t defaultDeviceListeners() const {
    return audio.listenerCount(platform::kAudioSystemObject, {platform::audio_property::kDefaultInputDevice});
  }

  static constexpr platform::AudioObjectId kBuiltIn = 40;
  static constexpr platform::AudioObjectId kHeadset = 41;
  // Declared before the channel that is built on it. Members are destroyed in reverse order, so
  // the channel goes while the audio system still exists.
  platform::SimulatedCoreAudio audio;
  MicrophoneActivityChannel channel{audio};
};

TEST_F(MicrophoneChannelTest, FollowsTheDefaultInputDevice) {
  listen(MicrophoneActivityChannel::kChannelName);
  EXPECT_EQ(events, std::vector<tk::Value>{tk::Value(false)});

  audio.setDeviceRunningSomewhere(kBuiltIn, true);
  // The change is only queued until this runs, so without it the last event would still be false.
  scheduler.runPending();
  EXPECT_EQ(events.back(), tk::Value(true));

  // Moving to a device that another app uses reports it at once; the old
  // device is no longer heard.
  audio.setDeviceRunningSomewhere(kHeadset, true);
  audio.setDefaultInputDevice(kHeadset);
  scheduler.runPending();
  EXPECT_EQ(events.back(), tk::Value(true));
  // The built-in device stops next. If its listener were still in place, that would add an event
  // to this count.
  const std::size_t seen = events.size();
  audio.setDeviceRunningSomewhere(kBuiltIn, false);
  scheduler.runPending();
  EXPECT_EQ(events.size(), seen);
  EXPECT_EQ(runningListeners(kBuiltIn), 0u);
  EXPECT_EQ(runningListeners(kHeadset), 1u);

  // Both listeners must go: the one on the current device and the one on the choice of default
  // device.
  cancel();
  EXPECT_EQ(runningListeners(kHeadset), 0u);
  EXPECT_EQ(defaultDeviceListeners(), 0u);

  // Listening again reports the present state at once.
  listen(MicrophoneActivityChannel::kChannelName);
  EXPECT_EQ(events.back(), tk::Value(true));
}

TEST_F(MicrophoneChannelTest, FailedReadsAndMissingDeviceSendFalse) {
  // The device really is running, so the false below can only come from the failed read.
  audio.setDeviceRunningSomewhere(kBuiltIn, true);
  audio.setReadFails(kBuiltIn, {platform::audio_property::kDeviceIsRunningSomewhere}, true);
  listen(MicrophoneActivityChannel::kChannelName);
  EXPECT_EQ(events, std::vector<tk::Value>{tk::Value(false)});

  // Now the default device itself cannot be read. The change notice still arrives and leads to a
  // second false, and no device is listened to, not even the headset that was just chosen.
  audio.setReadFails(platform::kAudioSystemObject, {platform::audio_property::kDefaultInputDevice}, true);
  audio.setDefaultInputDevice(kHeadset);
  scheduler.runPending();
  // Two equal values in a row: a repeated state is sent again, not dropped.
  EXPECT_EQ(events, (std::vector<tk::Value>{tk::Value(false), tk::Value(false)}));
  EXPECT_EQ(runningListeners(kBuiltIn), 0u);
  EXPECT_EQ(runningListeners(kHeadset), 0u);
}

TEST(MicrophoneActivityAdapterTest, SecondStartOnlyReplacesTheSink) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  platform::SimulatedCoreAudio audio;
  audio.addDevice({.id = 7, .name = "Mic"});
  audio.setDefaultInputDevice(7);
  scheduler.runPending();

  MicrophoneActivityAdapter adapter(audio);
  std::vector<bool> first, second;
  adapter.start([&](bool on) { first.push_back(on); });
  // Replaces the receiver without reporting the present state to it, so the second list stays
  // empty until the device changes.
  adapter.start([&](bool on) { second.push_back(on); });
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_TRUE(second.empty());
  // One listener of each kind: the second start must not register again, or a single change would
  // be reported twice.
  EXPECT_EQ(audio.listenerCount(7, {platform::audio_property::kDeviceIsRunningSomewhere}), 1u);
  EXPECT_EQ(audio.listenerCount(platform::kAudioSystemObject, {platform::audio_property::kDefaultInputDevice}), 1u);

  audio.setDeviceRunningSomewhere(7, true);
  scheduler.runPending();
  // Still only the value from its own start; the change went to the second receiver alone.
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(second, std::vector<bool>{true});
}

}  // namespace
}  // namespace runner

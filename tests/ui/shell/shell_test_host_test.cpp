/*
 * Sends traffic through the shell's stream and method channels and checks what ShellTestHost
 * answers and logs. After a send, the manual scheduler runs so that the host can respond, and the
 * entry the host should have logged goes into a local list. One comparison at the end checks the
 * whole conversation, so the order of the sends is part of the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/shell_test_host.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"

namespace ui {
namespace {

// Every channel of the system answers from the UI end of the test host, so a
// shell test never meets a missing handler.
TEST(ShellTestHostTest, EveryStreamAndMethodChannelAnswersAndIsLoggedInOrder) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  testing::ShellTestHost host(scheduler);
  tk::BinaryMessenger& ui = uiMessenger();

  // The second name is the short one the host writes to its log, not the channel's own name.
  const std::vector<std::pair<std::string_view, std::string>> streams{
      {now_playing::kUpdatesChannel, "now-playing"},
      {now_playing::kAudioOutputChannel, "audio-output"},
      {audio_route::kUpdatesChannel, "audio-route"},
      {battery::kUpdatesChannel, "battery"},
      {bluetooth_battery::kUpdatesChannel, "bluetooth-battery"},
      {bluetooth_classic::kUpdatesChannel, "bluetooth-classic"},
      {call_activity::kUpdatesChannel, "calls"},
      {privacy_activity::kMicrophoneUpdatesChannel, "microphone"},
      {privacy_activity::kCameraUpdatesChannel, "camera"},
      {privacy_activity::kScreenCaptureUpdatesChannel, "screen-capture"},
      {clock::kUpdatesChannel, "clock"},
      {wifi_connection::kUpdatesChannel, "wifi"},
      {weather::kUpdatesChannel, "weather"},
      {downloads::kUpdatesChannel, "downloads"},
      {calamity_alert::kUpdatesChannel, "calamity"},
      {shelf::kUpdatesChannel, "shelf"},
      {screenshot::kUpdatesChannel, "screenshot"},
  };
  std::vector<std::string> expected;
  for (const auto& [channel, name] : streams) {
    tk::Subscription subscription = tk::EventChannel(ui, std::string(channel)).receiveBroadcastStream().listen([](const tk::Value&) {});
    // Runs between the two steps so that the listen is handled before the cancel is sent, giving
    // "listen clock" and then "cancel clock".
    scheduler.runPending();
    subscription.cancel();
    scheduler.runPending();
    expected.push_back("listen " + name);
    expected.push_back("cancel " + name);
  }

  const std::vector<std::string_view> methodChannels{
      now_playing::kControlChannel, audio_route::kControlChannel, lock_card::kChannel,
      call_activity::kControlChannel, clock::kControlChannel, downloads::kControlChannel,
      shelf::kControlChannel, screenshot::kControlChannel,
  };
  for (const std::string_view view : methodChannels) {
    const std::string channel(view);
    // The log below shows that a handler took it; here, that it replied.
    bool replied = false;
    tk::MethodChannel(ui, channel).invokeMethod("update", tk::Value()).then([&replied](const tk::Result<tk::Value>&) {
      replied = true;
    });
    // `replied` is a local of this pass, so the reply has to arrive before the pass ends.
    scheduler.runPending();
    EXPECT_TRUE(replied) << channel;
    expected.push_back("call " + channel + " update");
  }
  bool geometry = false;
  // A bare reply is not enough here: the result must be ok, while the loop above also accepts an
  // error.
  tk::MethodChannel(ui, OrbelWindowChannel::kChannelName).invokeMethod("notchGeometry", tk::Value()).then(
      [&geometry](const tk::Result<tk::Value>& r) { geometry = r.ok(); });
  scheduler.runPending();
  EXPECT_TRUE(geometry);
  expected.push_back("geometry");

  // 17 streams give 34 entries, the method channels 8 and the geometry call 1, so 43 in all. A
  // missing, extra or misplaced entry fails.
  EXPECT_EQ(host.log, expected);
}

}  // namespace
}  // namespace ui

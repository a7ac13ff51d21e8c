// Every channel of the started host, as the UI layer meets it: each one is
// registered at its place in the start-up order, and each answers from the
// UI layer's messenger through its own handler.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channels/audio_route_keys.h"
#include "channels/battery_keys.h"
#include "channels/bluetooth_battery_keys.h"
#include "channels/bluetooth_classic_keys.h"
#include "channels/calamity_alert_keys.h"
#include "channels/call_activity_keys.h"
#include "channels/clock_keys.h"
#include "channels/downloads_keys.h"
#include "channels/lock_card_keys.h"
#include "channels/now_playing_keys.h"
#include "channels/privacy_activity_keys.h"
#include "channels/screenshot_keys.h"
#include "channels/shelf_keys.h"
#include "channels/weather_keys.h"
#include "channels/wifi_connection_keys.h"
#include "runner/recording_messenger.h"
#include "runner/simulated_host.h"
#include "toolkit/foundation/standard_codec.h"

namespace runner {
namespace {

using testing_support::RecordingMessenger;

enum class Kind { events, methods };

struct ChannelRow {
  std::string_view name;
  Kind kind;
  // What the UI layer calls: "listen" on a stream, one of the channel's own
  // methods otherwise, so the handler has to dispatch it.
  std::string_view call;
};

// Every channel, in the order the panel registers them.
constexpr ChannelRow kChannels[] = {
    {OrbelWindowChannel::kChannelName, Kind::methods, "notchGeometry"},
    {ui::battery::kUpdatesChannel, Kind::events, "listen"},
    {ui::now_playing::kUpdatesChannel, Kind::events, "listen"},
    {ui::now_playing::kAudioOutputChannel, Kind::events, "listen"},
    {ui::now_playing::kControlChannel, Kind::methods, ui::now_playing::kSetSpeedMethod},
    {ui::audio_route::kUpdatesChannel, Kind::events, "listen"},
    {ui::audio_route::kControlChannel, Kind::methods, ui::audio_route::kListMethod},
    {ui::bluetooth_battery::kUpdatesChannel, Kind::events, "listen"},
    {ui::bluetooth_classic::kUpdatesChannel, Kind::events, "listen"},
    {ui::privacy_activity::kMicrophoneUpdatesChannel, Kind::events, "listen"},
    {ui::privacy_activity::kCameraUpdatesChannel, Kind::events, "listen"},
    {ui::privacy_activity::kScreenCaptureUpdatesChannel, Kind::events, "listen"},
    {ui::wifi_connection::kUpdatesChannel, Kind::events, "listen"},
    {ui::clock::kUpdatesChannel, Kind::events, "listen"},
    {ui::clock::kControlChannel, Kind::methods, ui::clock::kStopMethod},
    {ui::weather::kUpdatesChannel, Kind::events, "listen"},
    {ui::calamity_alert::kUpdatesChannel, Kind::events, "listen"},
    {ui::shelf::kUpdatesChannel, Kind::events, "listen"},
    {ui::shelf::kControlChannel, Kind::methods, ui::shelf::kClearMethod},
    {ui::screenshot::kUpdatesChannel, Kind::events, "listen"},
    {ui::screenshot::kControlChannel, Kind::methods, ui::screenshot::kClearMethod},
    {ui::downloads::kUpdatesChannel, Kind::events, "listen"},
    {ui::downloads::kControlChannel, Kind::methods, ui::downloads::kPauseMethod},
    {ui::call_activity::kUpdatesChannel, Kind::events, "listen"},
    {ui::call_activity::kControlChannel, Kind::methods, ui::call_activity::kPerformMethod},
    {ui::lock_card::kChannel, Kind::methods, ui::lock_card::kUpdateMethod},
};

TEST(HostChannelsTest, RegistersSeventeenStreamsAndNineMethodChannelsInTheStartUpOrder) {
  SimulatedHost simulated;
  // Before the host: sources that registered on it unregister when they go.
  RecordingMessenger recorder;
  MainInterface host(simulated.services(), QString::fromLatin1(SimulatedHost::kNoUiLayer));
  host.panel().registerChannels(recorder);
  std::vector<std::string> expected;
  std::size_t streams = 0;
  for (const auto& row : kChannels) {
    expected.emplace_back(row.name);
    streams += row.kind == Kind::events ? 1 : 0;
  }
  EXPECT_EQ(recorder.channels, expected);
  EXPECT_EQ(streams, 17u);
  EXPECT_EQ(expected.size() - streams, 9u);
}

class HostChannelsAnswerTest : public testing::Test, protected SimulatedHost {
 protected:
  void SetUp() override {
    PlatformServices platform = services();
    // The feeds point at a port nobody serves: a listen may fetch, but never
    // from the network.
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:1"));
    platform.feedAddresses = {nowhere, nowhere, nowhere};
    host = std::make_unique<MainInterface>(platform, QString::fromLatin1(kNoUiLayer));
    host->load();
  }

  // The raw answer to `method` on `channel` from the UI layer's side: none
  // when nobody handles the channel, empty bytes for a handler's
  // not-implemented reply, else an envelope.
  std::optional<std::optional<tk::Bytes>> answer(std::string_view channel, std::string_view method) {
    std::optional<std::optional<tk::Bytes>> answered;
    uiMessenger().send(channel, tk::StandardMethodCodec::encodeMethodCall({std::string(method), {}}),
                       [&answered](std::optional<tk::Bytes> reply) { answered = std::move(reply); });
    scheduler.runUntil([&] { return answered.has_value(); });
    return answered;
  }
};

TEST_F(HostChannelsAnswerTest, EveryChannelAnswersFromTheUiLayersSide) {
  for (const auto& row : kChannels) {
    SCOPED_TRACE(std::string(row.name) + " " + std::string(row.call));
    const auto reply = answer(row.name, row.call);
    ASSERT_TRUE(reply.has_value()) << "no reply";
    ASSERT_TRUE(reply->has_value()) << "no handler";
    ASSERT_FALSE((*reply)->empty()) << "not implemented";
    const auto envelope = tk::StandardMethodCodec::decodeEnvelope(**reply);
    // A stream's handler takes the listen; a method channel's may refuse a
    // call without arguments, but with an error of its own.
    if (row.kind == Kind::events) {
      EXPECT_TRUE(envelope.ok()) << envelope.error().code << ": " << envelope.error().message;
      answer(row.name, "cancel");
    } else if (!envelope.ok()) {
      EXPECT_EQ(envelope.error().kind, tk::ErrorKind::platform) << envelope.error().code;
    }
  }
}

}  // namespace
}  // namespace runner

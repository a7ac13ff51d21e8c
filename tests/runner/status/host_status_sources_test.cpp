// The status sources as the started host serves them: each stream reaches a
// listener on the UI layer's messenger through the real codec, and the panel
// registers them at their places in the start-up order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channels/battery_keys.h"
#include "channels/bluetooth_battery_keys.h"
#include "channels/bluetooth_classic_keys.h"
#include "channels/calamity_alert_keys.h"
#include "channels/weather_keys.h"
#include "channels/wifi_connection_keys.h"
#include "macos/Runner/status/CalamityAlertChannel.h"
#include "macos/Runner/status/WeatherChannel.h"
#include "platform/http/canned_http_server.h"
#include "platform/http/qt_event_pump.h"
#include "runner/recording_messenger.h"
#include "runner/simulated_host.h"
#include "toolkit/channels/event_channel.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

using testing_support::RecordingMessenger;

// The recorder holds channel names in the order they were registered. Filtering them down to the
// names in steps and comparing the two lists checks order and count at once: a missing, moved or
// twice registered channel fails, while channels not named here do not matter.
TEST(HostStatusWiringTest, RegistersTheStatusStreamsAtTheirPlaces) {
  SimulatedHost simulated;
  // Before the host: sources that registered on it unregister when they go.
  RecordingMessenger recorder;
  MainInterface host(simulated.services(), QString::fromLatin1(SimulatedHost::kNoUiLayer));
  host.panel().registerChannels(recorder);
  // One channel of each step, in the order the steps run.
  const std::vector<std::string> steps{
      std::string(ui::battery::kUpdatesChannel),
      "marovell/now-playing/updates",
      "marovell/audio-route/updates",
      std::string(ui::bluetooth_battery::kUpdatesChannel),
      std::string(ui::bluetooth_classic::kUpdatesChannel),
      "marovell/microphone-activity/updates",
      "marovell/camera-activity/updates",
      "marovell/screen-capture-activity/updates",
      std::string(ui::wifi_connection::kUpdatesChannel),
      "marovell/clock-activity/updates",
      std::string(ui::weather::kUpdatesChannel),
      std::string(ui::calamity_alert::kUpdatesChannel),
      "marovell/call-activity/updates",
  };
  std::vector<std::string> seen;
  // Keeps duplicates, so a channel registered twice makes seen longer than steps.
  std::copy_if(recorder.channels.begin(), recorder.channels.end(), std::back_inserter(seen),
               [&](const std::string& c) { return std::find(steps.begin(), steps.end(), c) != steps.end(); });
  EXPECT_EQ(seen, steps);
}

// The simulated devices, the scheduler and the host come from the SimulatedHost base, so they are
// built before the members below and destroyed after them.
class HostStatusSourcesTest : public testing::Test, protected SimulatedHost {
 protected:
  void SetUp() override {
    // The server has to be listening before its address is read for the host.
    ASSERT_TRUE(server.listen());
    PlatformServices platform = services();
    // All the feeds share one server; their replies are told apart by path in setReply.
    platform.feedAddresses = {server.baseAddress(), server.baseAddress(), server.baseAddress()};
    host = std::make_unique<MainInterface>(platform, QString::fromLatin1(kNoUiLayer));
    host->load();
  }
  // The host goes before the server its feeds may still be talking to.
  void TearDown() override { host.reset(); }

  // The reference returned, and the one the callback holds, stay good when more channels are
  // added, because a std::map does not move its elements. Listening twice to one channel would put
  // both listeners' events in the same vector.
  std::vector<tk::Value>& listen(std::string_view channel) {
    auto& events = received[std::string(channel)];
    subscriptions.push_back(tk::EventChannel(uiMessenger(), std::string(channel))
                                .receiveBroadcastStream()
                                .listen([&events](const tk::Value& v) { events.push_back(v); }));
    return events;
  }
  bool pumpUntil(const std::function<bool()>& condition) {
    // The leading :: is needed: inside runner, a plain testing_support means
    // runner::testing_support.
    return ::testing_support::pumpUntil(scheduler, condition);
  }

  platform::CannedHttpServer server;
  std::map<std::string, std::vector<tk::Value>> received;
  // Declared after received, so the subscriptions are destroyed before the vectors their callbacks
  // fill.
  std::vector<tk::Subscription> subscriptions;
};

TEST_F(HostStatusSourcesTest, EachStatusStreamReachesTheUiLayer) {
  // Everything but the headset's connection is in place before the first listen, so the streams
  // have a state to report straight away.
  powerSources.setDescription(platform::SimulatedPowerSources::battery(64, false, false));
  wifiClient.setNetwork("Office");
  locationServices.setAuthorization(platform::LocationAuthorization::authorizedAlways);
  locationServices.setAutomaticFix(platform::Coordinate{48.8566, 2.3522});
  bluetoothLE.setPoweredOn(true);
  bluetoothLE.addAccessory({{"A", "Trackpad"}, {80}});
  bluetoothClassic.addPaired({"aa-01", "Headset", false});
  server.setReply(QLatin1String(WeatherChannel::kForecastPath),
                  {200, R"({"current":{"temperature_2m":12,"apparent_temperature":11,"relative_humidity_2m":80,)"
                        R"("weather_code":0,"is_day":1,"uv_index":1,"wind_speed_10m":5,"wind_direction_10m":90}})"});
  // GeoJSON puts longitude first, the reverse of Coordinate above: this quake is at latitude 48.9,
  // longitude 2.4, about 6 km from the fix.
  server.setReply(QLatin1String(CalamityAlertChannel::kUsgsPath),
                  {200, R"({"features":[{"properties":{"mag":5.2,"place":"Near Paris","code":"q1"},)"
                        R"("geometry":{"coordinates":[2.4,48.9,10]}}]})"});
  // No features here, so the alert checked below can only be the one from the other feed.
  server.setReply(QLatin1String(CalamityAlertChannel::kGdacsPath), {200, R"({"features":[]})"});

  auto& battery = listen(ui::battery::kUpdatesChannel);
  auto& accessories = listen(ui::bluetooth_battery::kUpdatesChannel);
  auto& classic = listen(ui::bluetooth_classic::kUpdatesChannel);
  auto& wifi = listen(ui::wifi_connection::kUpdatesChannel);
  auto& weather = listen(ui::weather::kUpdatesChannel);
  auto& alerts = listen(ui::calamity_alert::kUpdatesChannel);
  scheduler.runPending();
  // Connected only after the listens have run, so the classic stream reports it as a change.
  bluetoothClassic.connect("aa-01");
  scheduler.advance(tk::milliseconds(500));

  // The replies come over HTTP, so their arrival is waited for. It is an ASSERT because the checks
  // below index the first element.
  ASSERT_TRUE(pumpUntil([&] { return !weather.empty() && !alerts.empty(); }));
  ASSERT_EQ(battery.size(), 1u);
  // The 64 percent set above crosses as the fraction 0.64, while the trackpad's 80 below stays a
  // whole percentage.
  EXPECT_EQ(*battery[0].find("percentage"), tk::Value(0.64));
  ASSERT_FALSE(accessories.empty());
  EXPECT_EQ(accessories.back(), tk::Value(tk::ValueList{tk::mapOf({{"name", "Trackpad"}, {"batteryPercent", 80}})}));
  // Comparing whole vectors also demands exactly one event each for the headset and the network.
  // The accessories may send several lists, so just their last one is compared.
  EXPECT_EQ(classic, std::vector<tk::Value>{tk::mapOf({{"name", "Headset"}, {"connected", true}})});
  EXPECT_EQ(wifi, std::vector<tk::Value>{tk::mapOf({{"name", "Office"}, {"connected", true}, {"baseline", true}})});
  EXPECT_EQ(*weather[0].find("weatherCode"), tk::Value(0));
  // The id is the feed's prefix joined to the code in the reply, "q1".
  EXPECT_EQ(*alerts[0].find("id"), tk::Value("usgs-q1"));

  // The listeners go while the host is still there, and the work this leaves is run before
  // TearDown destroys it.
  for (auto& subscription : subscriptions) subscription.cancel();
  scheduler.runPending();
}

}  // namespace
}  // namespace runner

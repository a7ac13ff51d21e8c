// The Wi-Fi channel on NetworkManager's client, against dbusmock's
// NetworkManager on a private bus: the order of its events holds there too.
#include <gtest/gtest.h>

#include "channels/wifi_connection_keys.h"
#include "macos/Runner/status/WiFiConnectionChannel.h"
#include "platform/network/network_manager_wifi_client.h"
#include "platform/test_qt_app.h"
#include "runner/status_stream_fixture.h"
#include "support/network_manager_mock.h"

namespace runner {
namespace {

// Has no `baseline` key, so it can't match the event sent on listening.
tk::Value change(const std::string& name, bool connected) {
  return tk::mapOf({{"name", name}, {"connected", connected}});
}

class WiFiOnNetworkManagerTest : public testing_support::StatusStreamTest {
 protected:
  WiFiOnNetworkManagerTest() { ::testing_support::qtApp(); }

  // Until `count` events have arrived.
  bool eventsReach(std::size_t count) {
    // Runs the scheduler between looks, because the service's answers come from another process
    // and are then handled on the loop. Gives up with false after five seconds.
    return ::testing_support::waitForBus(scheduler, [&] { return events.size() >= count; });
  }

  ::testing_support::PrivateBus privateBus;
  platform::SimulatedLocationServices location{scheduler};
};

TEST_F(WiFiOnNetworkManagerTest, ASwitchIsTheOldNetworkLeftThenTheNewOneJoined) {
  // Without a running bus nothing below could work, so the test stops here.
  ASSERT_TRUE(privateBus.isRunning());
  ::testing_support::NetworkManagerMock networkManager(privateBus);
  ASSERT_TRUE(networkManager.isRunning());
  // Joined before the client exists, so the client finds Office when it starts. That is why the
  // baseline can be checked right after listen(), without a wait.
  networkManager.join(QStringLiteral("Office"));
  // Has a connection of its own to the private bus, apart from the one the mock is steered
  // through.
  platform::NetworkManagerWiFiClient wifi(privateBus.connect(), scheduler);
  WiFiConnectionChannel channel(wifi, location, scheduler);
  location.setAuthorization(platform::LocationAuthorization::authorizedAlways);
  serve(ui::wifi_connection::kUpdatesChannel, channel);
  listen();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front(), tk::mapOf({{"name", "Office"}, {"connected", true}, {"baseline", true}}));

  networkManager.join(QStringLiteral("Home"));
  // The baseline and the two halves of the switch make three. It must hold before at(1) and at(2)
  // are read.
  ASSERT_TRUE(eventsReach(3));
  EXPECT_EQ(events.at(1), change("Office", false));
  EXPECT_EQ(events.at(2), change("Home", true));

  networkManager.leave();
  // Leaving adds a single event, as no network follows.
  ASSERT_TRUE(eventsReach(4));
  EXPECT_EQ(events.at(3), change("Home", false));
  // NetworkManager's other readings in between said nothing more.
  EXPECT_EQ(events.size(), 4u);
}

}  // namespace
}  // namespace runner

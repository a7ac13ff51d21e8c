/*
 * Checks which join and leave events the Wi-Fi channel sends, using a simulated client and
 * simulated location access. Listening with access granted starts the watch and sends a baseline
 * with the present network; later changes are compared with the last known name. A change made on
 * the client reaches the listener only after scheduler.runPending(), while listen() and cancel()
 * run the scheduler themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/wifi_connection_keys.h"
#include "macos/Runner/status/WiFiConnectionChannel.h"
#include "platform/location/location_services.h"
#include "platform/network/wifi_client.h"
#include "runner/status_stream_fixture.h"

namespace runner {
namespace {

using platform::LocationAuthorization;
using platform::WiFiEventType;

// Only this event carries the `baseline` key. In a change the key is absent, not false, so the two
// never compare equal.
tk::Value baseline(const std::string& name, bool connected) {
  return tk::mapOf({{"name", name}, {"connected", connected}, {"baseline", true}});
}
tk::Value change(const std::string& name, bool connected) {
  return tk::mapOf({{"name", name}, {"connected", connected}});
}

class WiFiConnectionTest : public testing_support::StatusStreamTest {
 protected:
  void SetUp() override {
    // Access is granted up front, so listen() starts the watch at once. Tests about access set
    // another state before they listen.
    location.setAuthorization(LocationAuthorization::authorizedAlways);
    serve(ui::wifi_connection::kUpdatesChannel, channel);
  }

  platform::SimulatedWiFiClient wifi;
  platform::SimulatedLocationServices location{scheduler};
  // Declared after the client and the location services it is given, so it is destroyed before
  // them.
  WiFiConnectionChannel channel{wifi, location, scheduler};
};

TEST_F(WiFiConnectionTest, SendsABaselineThenEachLeaveAndJoin) {
  wifi.setNetwork("Office");
  listen();
  EXPECT_EQ(events, std::vector<tk::Value>{baseline("Office", true)});

  // A direct switch: the old network left, then the new one joined.
  wifi.setNetwork("Home");
  scheduler.runPending();
  // A link change alone says nothing.
  wifi.changeLink();
  scheduler.runPending();
  wifi.setNetwork(std::nullopt);
  scheduler.runPending();
  wifi.setNetwork("Cafe");
  scheduler.runPending();
  // Five events from three network changes: Office to Home gives two, losing Home gives one and
  // joining Cafe gives one, after the baseline.
  EXPECT_EQ(events, (std::vector<tk::Value>{baseline("Office", true), change("Office", false), change("Home", true),
                                            change("Home", false), change("Cafe", true)}));

  cancel();
  EXPECT_FALSE(wifi.isMonitoring(WiFiEventType::ssidDidChange));
  EXPECT_FALSE(wifi.hasDelegate());
  // The name is forgotten with the watch, so the next listen begins with a fresh baseline.
  EXPECT_FALSE(channel.lastKnownSSID());
}

TEST_F(WiFiConnectionTest, WithoutANetworkOrInterfaceTheBaselineIsEmpty) {
  listen();
  wifi.setHasInterface(false);
  scheduler.runPending();
  cancel();
  // The client has a network name now but still no interface, so the second baseline stays empty
  // too.
  wifi.setNetwork("Office");
  listen();
  EXPECT_EQ(events, (std::vector<tk::Value>{baseline("", false), baseline("", false)}));
}

TEST_F(WiFiConnectionTest, WatchesOnlyOnceAccessIsGranted) {
  location.setAuthorization(LocationAuthorization::notDetermined);
  // The prompt is shown but not answered, which leaves access undecided.
  location.setPromptAnswer(std::nullopt);
  wifi.setNetwork("Office");
  listen();
  EXPECT_EQ(location.promptCount(), 1);
  EXPECT_FALSE(channel.isMonitoring());
  // Nobody watches yet, so this switch passes unreported. The baseline after the grant names Home,
  // the network at that moment, and not Office.
  wifi.setNetwork("Home");
  scheduler.runPending();
  EXPECT_TRUE(events.empty());

  // Granted while listening: a baseline at that moment.
  location.setAuthorization(LocationAuthorization::authorizedAlways);
  scheduler.runPending();
  EXPECT_EQ(events, std::vector<tk::Value>{baseline("Home", true)});
}

TEST_F(WiFiConnectionTest, AGrantWhileNobodyListensLeavesTheNextListenWithoutABaseline) {
  location.setAuthorization(LocationAuthorization::denied);
  listen();
  cancel();
  location.setAuthorization(LocationAuthorization::authorizedAlways);
  // The grant starts the watch even without a listener. Office is then noted unheard, and the next
  // listen finds the watch already running and sends no baseline, so the first event is Office
  // being left.
  EXPECT_TRUE(channel.isMonitoring());
  wifi.setNetwork("Office");
  scheduler.runPending();
  listen();
  wifi.setNetwork("Home");
  scheduler.runPending();
  EXPECT_EQ(events, (std::vector<tk::Value>{change("Office", false), change("Home", true)}));
}

TEST_F(WiFiConnectionTest, ARefusedStartIsTriedAgainAtTheNextListen) {
  wifi.setNetwork("Office");
  // Refusing one of the event types undoes the whole start: the other type isn't watched either
  // and the delegate is taken off again.
  wifi.setRefusesStart(WiFiEventType::linkDidChange, true);
  listen();
  EXPECT_FALSE(channel.isMonitoring());
  EXPECT_FALSE(wifi.hasDelegate());
  EXPECT_FALSE(wifi.isMonitoring(WiFiEventType::ssidDidChange));
  EXPECT_TRUE(events.empty());
  cancel();
  wifi.setRefusesStart(WiFiEventType::linkDidChange, false);
  listen();
  EXPECT_EQ(events, std::vector<tk::Value>{baseline("Office", true)});
}

TEST_F(WiFiConnectionTest, ADelegateCallFromAnotherThreadIsHandledOnTheLoop) {
  wifi.setNetwork("Office");
  listen();
  wifi.setDeliversOnOtherThread(true);
  wifi.setNetwork("Home");
  // Nothing happened on the client's thread: the change waits for the loop.
  EXPECT_EQ(channel.lastKnownSSID(), "Office");
  scheduler.runPending();
  EXPECT_EQ(channel.lastKnownSSID(), "Home");
  // Only the last event is checked here; the leave of Office comes before it.
  EXPECT_EQ(events.back(), change("Home", true));
}

}  // namespace
}  // namespace runner

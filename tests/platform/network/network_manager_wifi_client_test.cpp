// The Wi-Fi client on NetworkManager, against dbusmock's NetworkManager on a
// private bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/network/network_manager_wifi_client.h"
#include "platform/test_qt_app.h"
#include "support/network_manager_mock.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using testing_support::NetworkManagerMock;
using testing_support::PrivateBus;
using testing_support::waitForBus;

// Writes each event down as its kind and interface, such as "ssid wlan0", so that changes of
// network can be counted apart from changes of the link.
class RecordingDelegate final : public WiFiEventDelegate {
 public:
  void ssidDidChange(const std::string& interfaceName) override { calls.push_back("ssid " + interfaceName); }
  void linkDidChange(const std::string& interfaceName) override { calls.push_back("link " + interfaceName); }
  // Readings of the same network may follow as NetworkManager settles: only
  // changes of the network count here.
  std::size_t networkChanges() const { return std::count(calls.begin(), calls.end(), "ssid wlan0"); }
  std::vector<std::string> calls;
};

class NetworkManagerWiFiClientTest : public ::testing::Test {
 protected:
  NetworkManagerWiFiClientTest() { ::testing_support::qtApp(); }

  // Monitoring begins only once the client is built and has its delegate. The network it finds at
  // the start is therefore not told as a change: a client that starts on "Office" and then leaves
  // it has one change, not two.
  std::unique_ptr<NetworkManagerWiFiClient> makeClient() {
    auto client = std::make_unique<NetworkManagerWiFiClient>(bus.connect(), scheduler);
    client->setDelegate(&delegate);
    client->startMonitoring(WiFiEventType::ssidDidChange);
    client->startMonitoring(WiFiEventType::linkDidChange);
    return client;
  }
  // Until the client's network is `ssid`.
  bool networkBecomes(const NetworkManagerWiFiClient& client, std::optional<std::string> ssid) {
    // Comparing optionals lets a test wait for nullopt too, which stands for being on no network.
    // False means that the wait ran out.
    return waitForBus(scheduler, [&] { return client.defaultInterfaceSsid() == ssid; });
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  PrivateBus bus;
  // Part of the fixture, so it outlives the clients, which are locals of the tests and are given
  // its address.
  RecordingDelegate delegate;
};

TEST_F(NetworkManagerWiFiClientTest, ReadsTheJoinedNetworkAtStartAndFollowsLeavingAndJoining) {
  ASSERT_TRUE(bus.isRunning());
  NetworkManagerMock networkManager(bus);
  ASSERT_TRUE(networkManager.isRunning());
  // Joined before the client exists, so the name can only come from the client's first reading and
  // not from a change signal.
  networkManager.join(QStringLiteral("Office"));

  auto client = makeClient();
  EXPECT_TRUE(client->isServiceAvailable());
  EXPECT_EQ(client->defaultInterfaceSsid(), "Office") << "read at once, before any change";

  networkManager.leave();
  ASSERT_TRUE(networkBecomes(*client, std::nullopt));
  // The wait watches the client's state and not the delegate, so this count also requires that the
  // delegate has been told by the time the new state can be read.
  EXPECT_EQ(delegate.networkChanges(), 1u);

  networkManager.join(QStringLiteral("Home"));
  ASSERT_TRUE(networkBecomes(*client, "Home"));
  EXPECT_EQ(delegate.networkChanges(), 2u);

  // A direct switch is one more change of network.
  networkManager.join(QStringLiteral("Café ☕"));
  ASSERT_TRUE(networkBecomes(*client, "Café ☕"));
  EXPECT_EQ(delegate.networkChanges(), 3u);

  // Without monitoring the delegate hears nothing, though the state follows.
  client->stopMonitoringAllEvents();
  delegate.calls.clear();
  networkManager.leave();
  ASSERT_TRUE(networkBecomes(*client, std::nullopt));
  EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(NetworkManagerWiFiClientTest, WithoutAWiFiDeviceThereIsNoInterface) {
  ASSERT_TRUE(bus.isRunning());
  // The second argument leaves out the Wi-Fi device: the service runs, but has no wireless
  // interface to offer.
  NetworkManagerMock networkManager(bus, false);
  ASSERT_TRUE(networkManager.isRunning());
  auto client = makeClient();
  EXPECT_TRUE(client->isServiceAvailable());
  EXPECT_EQ(client->defaultInterfaceSsid(), std::nullopt);
  // An empty optional does not equal a State, not even an empty one, so this also requires that
  // the reading itself succeeded and merely found nothing.
  EXPECT_EQ(NetworkManagerWiFiClient::readState(bus.connect(), 1000), NetworkManagerWiFiClient::State{});
  // Spelled out, because the comparison with State{} does not show that an empty state means no
  // interface.
  EXPECT_EQ(NetworkManagerWiFiClient::readState(bus.connect(), 1000)->interfaceName, std::nullopt);
}

TEST_F(NetworkManagerWiFiClientTest, AServiceMissingAtStartIsPickedUpWhenItAppearsAndDroppedWhenItGoes) {
  ASSERT_TRUE(bus.isRunning());
  // Built while nobody owns the service's name on the bus. The client has to stay usable and
  // notice the service later without being made anew.
  auto client = makeClient();
  EXPECT_FALSE(client->isServiceAvailable());
  EXPECT_EQ(client->defaultInterfaceSsid(), std::nullopt);

  auto networkManager = std::make_unique<NetworkManagerMock>(bus);
  ASSERT_TRUE(networkManager->isRunning());
  networkManager->join(QStringLiteral("Office"));
  ASSERT_TRUE(networkBecomes(*client, "Office"));
  EXPECT_TRUE(client->isServiceAvailable());
  // The service's arrival and the join after it count as a single change, from no network to
  // "Office".
  EXPECT_EQ(delegate.networkChanges(), 1u);

  // Gone mid-way: no network, and nothing said about leaving it.
  networkManager->stop();
  ASSERT_TRUE(networkBecomes(*client, std::nullopt));
  EXPECT_EQ(delegate.networkChanges(), 1u);

  // Back with the same network: read again; the delegate is told, and the
  // Wi-Fi channel finds its network unchanged.
  networkManager = std::make_unique<NetworkManagerMock>(bus);
  networkManager->join(QStringLiteral("Office"));
  ASSERT_TRUE(networkBecomes(*client, "Office"));
  EXPECT_FALSE(delegate.calls.empty());
}

TEST_F(NetworkManagerWiFiClientTest, NetworkNamesOfOddBytesAreShownSafelyOrNotAtAll) {
  ASSERT_TRUE(bus.isRunning());
  NetworkManagerMock networkManager(bus);
  ASSERT_TRUE(networkManager.isRunning());
  // The path of the access point is kept so that the loop can swap the name's bytes under a
  // connection that stays joined.
  const QString accessPoint = networkManager.join(QStringLiteral("Office"));
  // U+FFFD, the Unicode replacement character, in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  // A lone E9 byte opens a UTF-8 sequence that is never finished and becomes one replacement
  // character. Control characters are replaced as well; the explicit length of 5 keeps the NUL
  // from ending the text after "a". 802.11 allows 32 bytes, which are kept whole, while a longer
  // name is dropped altogether and not cut. An empty name means a hidden network and gives none,
  // not an empty string.
  const struct {
    const char* what;
    QByteArray ssid;
    std::optional<std::string> shown;
  } cases[] = {
      {"plain", "Home", "Home"},
      {"Latin-1, not UTF-8", QByteArray("Caf\xE9"), "Caf" + replacement},
      {"a NUL and a line break", QByteArray("a\0b\nc", 5), "a" + replacement + "b" + replacement + "c"},
      {"the longest 802.11 allows", QByteArray(32, 'x'), std::string(32, 'x')},
      {"longer than 802.11 allows", QByteArray(100000, 'x'), std::nullopt},
      {"hidden", QByteArray(), std::nullopt},
  };
  auto client = makeClient();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    networkManager.setSsidBytes(accessPoint, c.ssid);
    // Reads the state over a new connection within the given time limit, so no wait for a change
    // signal is needed after the bytes are set.
    EXPECT_EQ(NetworkManagerWiFiClient::readState(bus.connect(), 5000).value_or(NetworkManagerWiFiClient::State{}).ssid, c.shown);
    // The same bytes go straight to the conversion, so a failure here points at the text rules and
    // a failure only above at the reading over the bus.
    EXPECT_EQ(NetworkManagerWiFiClient::ssidText(c.ssid), c.shown);
  }
}

}  // namespace
}  // namespace platform

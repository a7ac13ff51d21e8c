// Bluetooth LE and classic on BlueZ, against dbusmock's BlueZ on a private bus.
#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <string>
#include <vector>

#include "platform/bluetooth/bluez_bluetooth_classic.h"
#include "platform/bluetooth/bluez_bluetooth_le.h"
#include "platform/test_qt_app.h"
#include "support/bluez_mock.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using testing_support::BlueZMock;
using testing_support::PrivateBus;
using testing_support::waitForBus;

const QString kHeadphones = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString kMouse = QStringLiteral("AA:BB:CC:DD:EE:02");

// What a central tells its delegate, one line per call.
class RecordingCentralDelegate final : public CentralDelegate {
 public:
  void centralDidUpdateState(int state) override { calls.push_back("state " + std::to_string(state)); }
  void didConnect(const Peripheral& p) override { calls.push_back("connected " + p.name.value_or("-")); }
  void didFailToConnect(const Peripheral& p) override { calls.push_back("failed " + p.name.value_or("-")); }
  void didDisconnect(const Peripheral& p) override { calls.push_back("disconnected " + p.name.value_or("-")); }
  // Only the first service is noted, and front() needs a list that is not empty. The
  // characteristics below are handled the same way.
  void didDiscoverServices(const Peripheral& p, const std::vector<std::string>& services) override {
    calls.push_back("services " + p.name.value_or("-") + " " + services.front());
  }
  void didDiscoverCharacteristics(const Peripheral& p, const std::string&,
                                  const std::vector<std::string>& characteristics) override {
    calls.push_back("characteristics " + p.name.value_or("-") + " " + characteristics.front());
  }
  // Notes the first byte as a decimal number. A value without bytes becomes "empty", so that a
  // lost level still leaves a line to wait for.
  void didUpdateValue(const Peripheral& p, const std::string&, const tk::Bytes& value) override {
    calls.push_back("value " + p.name.value_or("-") + " " + (value.empty() ? "empty" : std::to_string(value.front())));
  }
  // Searches the whole history, so a call stays found until calls is cleared. Waiting for a
  // repeated event therefore needs a line that has not occurred before.
  bool heard(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  std::vector<std::string> calls;
};

// Puts name, address and connection state on one line, with "-" for a missing name or address, so
// one string comparison covers all three.
std::string describe(const ClassicDevice& device) {
  return device.name.value_or("-") + " " + device.address.value_or("-") + (device.connected ? " on" : " off");
}

// Gives each test its own bus and a manual scheduler. Changes made through the mock travel over
// D-Bus and are awaited with until(), while work queued on the scheduler is run with runPending().
class BlueZBluetoothTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, but the Qt application is there before a test
  // body opens its connections.
  BlueZBluetoothTest() { ::testing_support::qtApp(); }

  bool until(const std::function<bool()>& condition) { return waitForBus(scheduler, condition); }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  PrivateBus bus;
};

TEST_F(BlueZBluetoothTest, ClassicDevicesConnectAndDisconnectAsBlueZSays) {
  ASSERT_TRUE(bus.isRunning());
  BlueZMock bluez(bus);
  ASSERT_TRUE(bluez.isRunning());
  bluez.addDevice(kHeadphones, QStringLiteral("Headphones"));
  bluez.pair(kHeadphones);
  bluez.connect(kHeadphones);
  // Left unpaired and unconnected, so that the paired list has something to leave out and the
  // later connection is a real change.
  bluez.addDevice(kMouse, QStringLiteral("Mouse"));

  BlueZObjects objects(bus.connect());
  BlueZBluetoothClassic classic(objects);
  EXPECT_TRUE(objects.isServiceAvailable());
  const auto paired = classic.pairedDevices();
  ASSERT_EQ(paired.size(), 1u) << "the mouse is known but not paired";
  EXPECT_EQ(describe(paired.front()), "Headphones AA:BB:CC:DD:EE:01 on");

  std::vector<std::string> heard;
  Subscription connects =
      classic.registerForConnectNotifications([&](const ClassicDevice& d) { heard.push_back("+" + describe(d)); });
  // This registration is tied to the one device passed in, while the one above hears a connection
  // of either device.
  Subscription headphonesGone = classic.registerForDisconnectNotification(
      paired.front(), [&](const ClassicDevice& d) { heard.push_back("-" + describe(d)); });

  bluez.connect(kMouse);
  // Each change is awaited before the next one is made, so the count and the last line belong to
  // that change alone.
  ASSERT_TRUE(until([&] { return heard.size() == 1; }));
  EXPECT_EQ(heard.back(), "+Mouse AA:BB:CC:DD:EE:02 on");
  bluez.disconnect(kHeadphones);
  ASSERT_TRUE(until([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard.back(), "-Headphones AA:BB:CC:DD:EE:01 off");

  // A property change that is no connection tells nothing.
  bluez.setProperty(objects.devices().begin()->first, QStringLiteral("org.bluez.Device1"), QStringLiteral("Trusted"),
                    true);
  // The reconnection also marks the end of the wait: had the Trusted change been told, it would
  // have been the third line, and the comparison below would see it instead of this one.
  bluez.connect(kHeadphones);
  ASSERT_TRUE(until([&] { return heard.size() == 3; }));
  EXPECT_EQ(heard.back(), "+Headphones AA:BB:CC:DD:EE:01 on");
}

TEST_F(BlueZBluetoothTest, BatteriesReachACentralAndFollowTheDeviceAndThePower) {
  ASSERT_TRUE(bus.isRunning());
  BlueZMock bluez(bus);
  ASSERT_TRUE(bluez.isRunning());
  // The mock's battery calls take the object path returned here, while connect and pair take the
  // Bluetooth address.
  const QString mouse = bluez.addDevice(kMouse, QStringLiteral("Mouse"));
  bluez.connect(kMouse);
  bluez.setBattery(mouse, QVariant::fromValue<uchar>(80));
  // Connected but without a battery for now, so the first lookup of the Battery Service has to
  // leave the headphones out.
  const QString headphones = bluez.addDevice(kHeadphones, QStringLiteral("Headphones"));
  bluez.connect(kHeadphones);

  BlueZObjects objects(bus.connect());
  BlueZBluetoothLE bluetooth(objects, scheduler);
  RecordingCentralDelegate delegate;
  auto central = bluetooth.makeCentral(delegate);
  // The first state is not told inside makeCentral; it waits on the scheduler until this call.
  scheduler.runPending();
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"state 5"});

  // Only a connected device with a battery offers the Battery Service.
  auto peripherals = central->retrieveConnectedPeripherals({"180F"});
  ASSERT_EQ(peripherals.size(), 1u);
  const Peripheral peripheral = peripherals.front();
  EXPECT_EQ(peripheral.name, "Mouse");
  // 180D is the standard Heart Rate service. The mouse is connected, but asking for a service
  // other than the battery finds nothing.
  EXPECT_TRUE(central->retrieveConnectedPeripherals({"180D"}).empty());

  // Follows the usual order for a central: connect, find the service, find the characteristic,
  // then read. Running the scheduler after each step delivers its answer before the next request
  // is made.
  central->connect(peripheral);
  scheduler.runPending();
  central->discoverServices(peripheral, {"180F"});
  scheduler.runPending();
  central->discoverCharacteristics(peripheral, "180F", {"2A19"});
  scheduler.runPending();
  central->readValue(peripheral, "2A19");
  // Switching notifications on reports no value by itself: together with the read it leaves a
  // single "value Mouse 80" in the list below.
  central->setNotifyValue(peripheral, "2A19", true);
  scheduler.runPending();
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"state 5", "connected Mouse", "services Mouse 180F",
                                                      "characteristics Mouse 2A19", "value Mouse 80"}));

  // No read is requested from here on, so the new levels arrive through the notification switched
  // on above. The level is sent as uchar because BlueZ gives the percentage as a D-Bus byte.
  bluez.setBattery(mouse, QVariant::fromValue<uchar>(79));
  ASSERT_TRUE(until([&] { return delegate.heard("value Mouse 79"); }));
  // A level above 100 passes as BlueZ gave it; one of another type is no level.
  bluez.setBattery(mouse, QVariant::fromValue<uchar>(250));
  ASSERT_TRUE(until([&] { return delegate.heard("value Mouse 250"); }));
  bluez.setBattery(mouse, QVariant::fromValue<qint32>(-5));
  ASSERT_TRUE(until([&] { return delegate.heard("value Mouse empty"); }));

  // The headphones' battery appears later: the next refresh finds them.
  bluez.setBattery(headphones, QVariant::fromValue<uchar>(40));
  ASSERT_TRUE(until([&] { return central->retrieveConnectedPeripherals({"180F"}).size() == 2; }));

  // Losing the battery is a disconnection; so is switching the power off.
  bluez.removeBattery(mouse);
  ASSERT_TRUE(until([&] { return delegate.heard("disconnected Mouse"); }));
  bluez.setPowered(false);
  ASSERT_TRUE(until([&] { return delegate.heard("state 4"); }));
  // The headphones had been listed and their battery was never removed, so it is the power that
  // empties the list.
  EXPECT_TRUE(central->retrieveConnectedPeripherals({"180F"}).empty());

  // A peripheral that is not there fails to connect.
  delegate.calls.clear();
  // The first field has the form of a BlueZ object path, but the mock has no such device. The
  // failure comes through the delegate once the scheduler runs, not from the connect call.
  central->connect(Peripheral{"/org/bluez/hci0/dev_00_00_00_00_00_00", "Ghost"});
  scheduler.runPending();
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"failed Ghost"});
}

TEST_F(BlueZBluetoothTest, AServiceMissingAtStartIsPickedUpAndItsGoingDisconnectsEverything) {
  ASSERT_TRUE(bus.isRunning());
  // Built before there is a mock on the bus, so these objects start without the service. The
  // central then reports state 4, the same state as when the power is off.
  BlueZObjects objects(bus.connect());
  BlueZBluetoothClassic classic(objects);
  BlueZBluetoothLE bluetooth(objects, scheduler);
  RecordingCentralDelegate delegate;
  auto central = bluetooth.makeCentral(delegate);
  scheduler.runPending();
  EXPECT_FALSE(objects.isServiceAvailable());
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"state 4"});
  EXPECT_TRUE(classic.pairedDevices().empty());

  std::vector<std::string> heard;
  // Registered while the service is absent; the registration has to stay valid when BlueZ appears
  // later.
  Subscription connects =
      classic.registerForConnectNotifications([&](const ClassicDevice& d) { heard.push_back("+" + describe(d)); });
  auto bluez = std::make_unique<BlueZMock>(bus);
  ASSERT_TRUE(bluez->isRunning());
  const QString mouse = bluez->addDevice(kMouse, QStringLiteral("Mouse"));
  bluez->pair(kMouse);
  bluez->connect(kMouse);
  bluez->setBattery(mouse, QVariant::fromValue<uchar>(55));
  ASSERT_TRUE(until([&] { return central->retrieveConnectedPeripherals({"180F"}).size() == 1; }));
  EXPECT_TRUE(objects.isServiceAvailable());
  EXPECT_TRUE(delegate.heard("state 5"));
  // Pairing, connecting and setting the battery are separate changes, yet the connection is told
  // exactly once.
  EXPECT_EQ(heard, std::vector<std::string>{"+Mouse AA:BB:CC:DD:EE:02 on"});

  const Peripheral peripheral = central->retrieveConnectedPeripherals({"180F"}).front();
  central->connect(peripheral);
  const ClassicDevice paired = classic.pairedDevices().front();
  Subscription mouseGone = classic.registerForDisconnectNotification(
      paired, [&](const ClassicDevice& d) { heard.push_back("-" + describe(d)); });
  // Carries out the connect request, so that the central holds a connection when the service
  // stops.
  scheduler.runPending();

  // The test never disconnects the mouse itself, so the disconnections told below come from the
  // service going away.
  bluez->stop();
  ASSERT_TRUE(until([&] { return delegate.heard("disconnected Mouse") && delegate.heard("state 4"); }));
  // The name and address are still reported although the device can no longer be looked up on the
  // bus.
  EXPECT_EQ(heard.back(), "-Mouse AA:BB:CC:DD:EE:02 off");
  EXPECT_TRUE(classic.pairedDevices().empty());
}

TEST(BlueZDeviceTest, OddValuesBecomeNoValue) {
  // U+FFFD, the Unicode replacement character, in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  // Builds the interface map of one object and parses it without a bus. value() throws when the
  // parser returns nothing, so this helper suits only maps that do describe a device.
  const auto device = [](QVariantMap properties, std::optional<QVariantMap> battery = std::nullopt) {
    QMap<QString, QVariantMap> interfaces{{QStringLiteral("org.bluez.Device1"), properties}};
    // Leaving the interface out differs from passing an empty map: the empty map still says that
    // there is a battery.
    if (battery) interfaces.insert(QStringLiteral("org.bluez.Battery1"), *battery);
    return BlueZObjects::deviceFrom(QStringLiteral("/org/bluez/hci0/dev_1"), interfaces).value();
  };
  const QVariantMap named{{"Address", "aa:bb:cc:dd:ee:ff"}, {"Name", "Keys"}, {"Alias", "My keys"}};
  EXPECT_EQ(device(named).address, "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(device(named).name, "My keys") << "the user's own name for it";

  // The expected address comes before the expected name. A bad field is dropped by itself: five
  // pairs instead of six make no address, yet "Pen" is kept. The name of 5000 characters is
  // dropped whole, not shortened, while a line break is only replaced.
  const struct {
    const char* what;
    QVariantMap properties;
    std::optional<std::string> address, name;
  } cases[] = {
      {"no name: the alias is made up", {{"Address", "AA:BB:CC:DD:EE:FF"}, {"Alias", "AA-BB-CC-DD-EE-FF"}},
       "AA:BB:CC:DD:EE:FF", std::nullopt},
      {"a line break in the name", {{"Name", "Key\nboard"}}, std::nullopt, "Key" + replacement + "board"},
      {"a name longer than Bluetooth allows", {{"Name", QString(5000, QChar('x'))}}, std::nullopt, std::nullopt},
      {"an address that is none", {{"Address", "AA:BB:CC:DD:EE"}, {"Name", "Pen"}}, std::nullopt, "Pen"},
      {"a name of another type", {{"Name", 42}}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(device(c.properties).address, c.address);
    EXPECT_EQ(device(c.properties).name, c.name);
  }

  EXPECT_EQ(device(named, QVariantMap{{"Percentage", QVariant::fromValue<uchar>(200)}}).batteryPercent, 200);
  // 300 comes as an int and "80" as a string. Neither is converted to a level, although the text
  // looks like a valid one.
  EXPECT_EQ(device(named, QVariantMap{{"Percentage", 300}}).batteryPercent, std::nullopt);
  EXPECT_EQ(device(named, QVariantMap{{"Percentage", "80"}}).batteryPercent, std::nullopt);
  // Having a battery depends on the interface being present, not on a readable percentage.
  EXPECT_TRUE(device(named, QVariantMap{}).hasBattery);
  // An object without the Device1 interface, such as the adapter, is no device and gives an empty
  // result.
  EXPECT_FALSE(BlueZObjects::deviceFrom(QStringLiteral("/org/bluez/hci0"), {{QStringLiteral("org.bluez.Adapter1"), {}}}));
}

}  // namespace
}  // namespace platform

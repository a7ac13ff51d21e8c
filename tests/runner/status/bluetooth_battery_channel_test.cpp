/*
 * Follows Bluetooth LE accessories from connect to battery event, with a simulated radio and a
 * manual clock. Accessories are added before or after the radio is on, the test listens, and level
 * changes, disconnects or poll intervals then make the channel send its whole list again. A cancel
 * ends the sending and the poll timer but keeps the connection and the levels, so a later listen
 * goes on from them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/bluetooth_battery_keys.h"
#include "macos/Runner/status/BluetoothBatteryChannel.h"
#include "runner/status_stream_fixture.h"

namespace runner {
namespace {

using Accessory = platform::SimulatedBluetoothLE::Accessory;

tk::Value device(const std::string& name, int percent) {
  return tk::mapOf({{"name", name}, {"batteryPercent", percent}});
}

// An absent name stands for an accessory that reports none, and empty `level` bytes for a read
// that returns no value.
Accessory accessory(const std::string& id, std::optional<std::string> name, tk::Bytes level) {
  return Accessory{{id, std::move(name)}, std::move(level)};
}

class BluetoothBatteryTest : public testing_support::StatusStreamTest {
 protected:
  void SetUp() override {
    // Powered on before the channel is served, so a test that needs the radio off has to turn it
    // off before it listens.
    bluetooth.setPoweredOn(true);
    serve(ui::bluetooth_battery::kUpdatesChannel, channel);
  }

  platform::SimulatedBluetoothLE bluetooth{scheduler};
  BluetoothBatteryChannel channel{bluetooth, scheduler};
};

TEST_F(BluetoothBatteryTest, WithoutAccessoriesNothingIsSent) {
  listen();
  // Three polls pass without even an empty list, unlike after a disconnect or a failed connect,
  // which do send one.
  scheduler.advance(BluetoothBatteryChannel::kPollInterval * 3);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(channel.hasCentralManager());
}

TEST_F(BluetoothBatteryTest, AReadANotificationAndADisconnectEachSendTheList) {
  bluetooth.addAccessory(accessory("A", "Trackpad", {80}));
  listen();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], tk::Value(tk::ValueList{device("Trackpad", 80)}));

  bluetooth.setLevel("A", {79});
  scheduler.runPending();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], tk::Value(tk::ValueList{device("Trackpad", 79)}));

  bluetooth.removeAccessory("A");
  scheduler.runPending();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], tk::Value(tk::ValueList{}));
}

TEST_F(BluetoothBatteryTest, ListsEveryAccessoryWithALevelAsItReportedIt) {
  bluetooth.addAccessory(accessory("A", "Mouse", {255}));
  bluetooth.addAccessory(accessory("B", "Mouse", {100}));
  bluetooth.addAccessory(accessory("C", std::nullopt, {3}));
  bluetooth.addAccessory(accessory("D", "Keyboard", {}));  // an empty value is ignored
  listen();
  ASSERT_FALSE(events.empty());
  // The last event is taken because each read can send the list again, and the order of the
  // accessories is left open. The level 255 passes through without a limit of 100, two accessories
  // of one name stay separate, and the nameless one gets a default name.
  EXPECT_THAT(*events.back().toList(),
              testing::UnorderedElementsAre(device("Mouse", 255), device("Mouse", 100), device("Bluetooth device", 3)));
}

TEST_F(BluetoothBatteryTest, AFailedConnectIsRetriedByTheNextRefresh) {
  bluetooth.addAccessory(accessory("A", "Headset", {40}));
  bluetooth.setFailsToConnect("A", true);
  listen();
  // The failed connect itself sends the list, which is empty because no level was read.
  EXPECT_EQ(events, std::vector<tk::Value>{tk::Value(tk::ValueList{})});
  bluetooth.setFailsToConnect("A", false);
  scheduler.advance(BluetoothBatteryChannel::kPollInterval);
  EXPECT_EQ(events.back(), tk::Value(tk::ValueList{device("Headset", 40)}));
  // A connected one is left alone: its level is not read again.
  const int reads = bluetooth.readCount();
  scheduler.advance(BluetoothBatteryChannel::kPollInterval);
  EXPECT_EQ(bluetooth.readCount(), reads);
}

TEST_F(BluetoothBatteryTest, AfterACancelLevelsAreKeptButNothingIsSent) {
  bluetooth.addAccessory(accessory("A", "Trackpad", {80}));
  listen();
  cancel();
  // The poll timer has to end with the listener, or the channel would go on refreshing for nobody.
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  bluetooth.setLevel("A", {70});
  scheduler.runPending();
  EXPECT_EQ(events.size(), 1u);

  // A new listen sends nothing at once; the next notification brings the list.
  listen();
  EXPECT_EQ(events.size(), 1u);
  // The second listen uses the same central manager and the same connection, so both counts stay
  // at 1.
  EXPECT_EQ(bluetooth.centralCount(), 1);
  EXPECT_EQ(bluetooth.connectCount(), 1);
  bluetooth.setLevel("A", {69});
  scheduler.runPending();
  EXPECT_EQ(events.back(), tk::Value(tk::ValueList{device("Trackpad", 69)}));
}

TEST_F(BluetoothBatteryTest, BluetoothOffMeansNothingUntilItComesOn) {
  bluetooth.setPoweredOn(false);
  bluetooth.addAccessory(accessory("A", "Trackpad", {80}));
  listen();
  // A poll with the radio off does nothing; the change to powered on starts the connect, with no
  // further poll needed.
  scheduler.advance(BluetoothBatteryChannel::kPollInterval);
  EXPECT_TRUE(events.empty());
  bluetooth.setPoweredOn(true);
  scheduler.runPending();
  EXPECT_EQ(events, std::vector<tk::Value>{tk::Value(tk::ValueList{device("Trackpad", 80)})});
}

}  // namespace
}  // namespace runner

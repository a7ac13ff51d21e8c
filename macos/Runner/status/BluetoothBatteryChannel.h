#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/bluetooth/bluetooth_central.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

// "marovell/bluetooth-battery/updates": the battery levels of connected
// Bluetooth LE accessories that offer the Battery Service, as a list of maps,
// sent whenever a level arrives or an accessory goes. The central, its
// connections and the levels outlive a cancel; only the sink and the 15 s
// refresh go. Loop-thread only. Not copyable.
class BluetoothBatteryChannel final : public tk::StreamHandler, private platform::CentralDelegate {
 public:
  static constexpr const char* kBatteryServiceUUID = "180F";
  static constexpr const char* kBatteryLevelUUID = "2A19";
  static constexpr tk::Duration kPollInterval = std::chrono::seconds(15);

  BluetoothBatteryChannel(platform::BluetoothLE& bluetooth, tk::Scheduler& scheduler);
  ~BluetoothBatteryChannel() override;
  BluetoothBatteryChannel(const BluetoothBatteryChannel&) = delete;
  BluetoothBatteryChannel& operator=(const BluetoothBatteryChannel&) = delete;

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  bool hasCentralManager() const { return centralManager_ != nullptr; }

 private:
  void startPolling();
  void refreshConnectedPeripherals();
  void forget(const platform::Peripheral& peripheral);
  // Sends the list while a sink is held. (Qt keeps the word "emit" for itself.)
  void emitLevels();
  bool isPoweredOn() const;

  // platform::CentralDelegate
  void centralDidUpdateState(int state) override;
  void didConnect(const platform::Peripheral& peripheral) override;
  void didFailToConnect(const platform::Peripheral& peripheral) override { forget(peripheral); }
  void didDisconnect(const platform::Peripheral& peripheral) override { forget(peripheral); }
  void didDiscoverServices(const platform::Peripheral& peripheral, const std::vector<std::string>& services) override;
  void didDiscoverCharacteristics(const platform::Peripheral& peripheral, const std::string& service,
                                  const std::vector<std::string>& characteristics) override;
  void didUpdateValue(const platform::Peripheral& peripheral, const std::string& characteristic,
                      const tk::Bytes& value) override;

  platform::BluetoothLE& bluetooth_;
  tk::Scheduler& scheduler_;

  std::unique_ptr<platform::BluetoothCentral> centralManager_;
  std::optional<tk::EventSink> eventSink_;
  tk::Timer pollTimer_;
  std::map<std::string, platform::Peripheral> connectedPeripherals_;
  std::map<std::string, int> batteryLevels_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

/*
 * Presents the devices whose battery BlueZ reads as peripherals with a Battery Service. A central
 * keeps no device data of its own: it looks devices up in the shared BlueZ objects and listens
 * there for changes. Changes to a device it is connected to become a loss or a new level for the
 * base class, and power changes become a queued state report.
 */
#include "platform/bluetooth/bluez_bluetooth_le.h"

#include "platform/bluetooth/battery_service_central.h"

#include <algorithm>

namespace platform {

namespace {

// The object path serves as the identifier, so find can turn it back into the key of devices().
Peripheral peripheralOf(const BlueZDevice& device) { return {device.path.toStdString(), device.name}; }

// The one test for listing, connecting and reading, so a device that loses its connection or its
// battery fails all three at once.
bool offersBattery(const std::optional<BlueZDevice>& device) { return device && device->connected && device->hasBattery; }

tk::Bytes levelOf(const BlueZDevice& device) {
  // A battery without a usable percentage gives an empty value, not a missing one. A percentage of
  // 85 gives the single byte 0x55.
  if (!device.batteryPercent) return {};
  return tk::Bytes{static_cast<std::uint8_t>(*device.batteryPercent)};
}

}  // namespace

class BlueZBluetoothLE::Central final : public BatteryServiceCentral {
 public:
  Central(BlueZBluetoothLE& system, CentralDelegate& delegate)
      : BatteryServiceCentral(delegate, system.scheduler_), system_(system) {
    // Both subscriptions are members of this class, so they end before the base class that their
    // callbacks use is destroyed.
    devices_ = system_.objects_.addDeviceListener(
        [this](const std::optional<BlueZDevice>& before, const std::optional<BlueZDevice>& after) {
          deviceChanged(before, after);
        });
    power_ = system_.objects_.addPowerListener([this] { later([this] { delegate_.centralDidUpdateState(state()); }); });
    later([this] { delegate_.centralDidUpdateState(state()); });
  }

  int state() const override {
    return system_.objects_.isPowered() ? kCentralStatePoweredOn : kCentralStatePoweredOff;
  }

  std::vector<Peripheral> retrieveConnectedPeripherals(const std::vector<std::string>& services) override {
    std::vector<Peripheral> found;
    if (!system_.objects_.isPowered() || std::find(services.begin(), services.end(), kBatteryService) == services.end())
      return found;
    for (const auto& [path, device] : system_.objects_.devices()) {
      if (offersBattery(device)) found.push_back(peripheralOf(device));
    }
    return found;
  }

 private:
  std::optional<BlueZDevice> find(const Peripheral& peripheral) const {
    const auto& devices = system_.objects_.devices();
    const auto it = devices.find(QString::fromStdString(peripheral.identifier));
    if (it == devices.end()) return std::nullopt;
    return it->second;
  }
  bool canConnect(const Peripheral& peripheral) const override { return offersBattery(find(peripheral)); }
  std::optional<tk::Bytes> currentLevel(const Peripheral& peripheral) const override {
    const auto device = find(peripheral);
    if (!offersBattery(device)) return std::nullopt;
    return levelOf(*device);
  }

  void deviceChanged(const std::optional<BlueZDevice>& before, const std::optional<BlueZDevice>& after) {
    // At least one side is set, because the objects notify only when the two differ. The path is
    // the same in both.
    const BlueZDevice& known = after ? *after : *before;
    if (!isConnected(known.path.toStdString())) return;
    if (!offersBattery(after)) {
      // Prefers the earlier view, which carries the name from before the change and is the only
      // one left when the device is gone.
      lost(peripheralOf(before ? *before : *after));
    } else if (!before || before->batteryPercent != after->batteryPercent) {
      levelChanged(peripheralOf(*after), levelOf(*after));
    }
  }

  BlueZBluetoothLE& system_;
  Subscription devices_;
  Subscription power_;
};

BlueZBluetoothLE::BlueZBluetoothLE(BlueZObjects& objects, tk::Scheduler& scheduler)
    : objects_(objects), scheduler_(scheduler) {}

BlueZBluetoothLE::~BlueZBluetoothLE() = default;

std::unique_ptr<BluetoothCentral> BlueZBluetoothLE::makeCentral(CentralDelegate& delegate) {
  return std::make_unique<Central>(*this, delegate);
}

}  // namespace platform

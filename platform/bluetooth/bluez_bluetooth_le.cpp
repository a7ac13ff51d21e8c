#include "platform/bluetooth/bluez_bluetooth_le.h"

#include <algorithm>
#include <set>

namespace platform {

namespace {

Peripheral peripheralOf(const BlueZDevice& device) { return {device.path.toStdString(), device.name}; }

bool offersBattery(const std::optional<BlueZDevice>& device) { return device && device->connected && device->hasBattery; }

tk::Bytes levelOf(const BlueZDevice& device) {
  if (!device.batteryPercent) return {};
  return tk::Bytes{static_cast<std::uint8_t>(*device.batteryPercent)};
}

}  // namespace

class BlueZBluetoothLE::Central final : public BluetoothCentral {
 public:
  Central(BlueZBluetoothLE& system, CentralDelegate& delegate) : system_(system), delegate_(delegate) {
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

  void connect(const Peripheral& peripheral) override {
    later([this, peripheral] {
      if (!offersBattery(find(peripheral))) {
        delegate_.didFailToConnect(peripheral);
        return;
      }
      connected_.insert(peripheral.identifier);
      delegate_.didConnect(peripheral);
    });
  }

  void discoverServices(const Peripheral& peripheral, const std::vector<std::string>&) override {
    later([this, peripheral] {
      if (reachable(peripheral)) delegate_.didDiscoverServices(peripheral, {kBatteryService});
    });
  }

  void discoverCharacteristics(const Peripheral& peripheral, const std::string& service,
                               const std::vector<std::string>&) override {
    later([this, peripheral, service] {
      if (reachable(peripheral) && service == kBatteryService)
        delegate_.didDiscoverCharacteristics(peripheral, service, {kBatteryLevel});
    });
  }

  void readValue(const Peripheral& peripheral, const std::string& characteristic) override {
    later([this, peripheral, characteristic] {
      const auto device = reachable(peripheral);
      if (device && characteristic == kBatteryLevel) delegate_.didUpdateValue(peripheral, characteristic, levelOf(*device));
    });
  }

  void setNotifyValue(const Peripheral& peripheral, const std::string& characteristic, bool enabled) override {
    if (characteristic != kBatteryLevel) return;
    if (enabled) {
      notifying_.insert(peripheral.identifier);
    } else {
      notifying_.erase(peripheral.identifier);
    }
  }

 private:
  std::optional<BlueZDevice> find(const Peripheral& peripheral) const {
    const auto& devices = system_.objects_.devices();
    const auto it = devices.find(QString::fromStdString(peripheral.identifier));
    if (it == devices.end()) return std::nullopt;
    return it->second;
  }
  std::optional<BlueZDevice> reachable(const Peripheral& peripheral) const {
    if (connected_.count(peripheral.identifier) == 0) return std::nullopt;
    auto device = find(peripheral);
    return offersBattery(device) ? device : std::nullopt;
  }

  void deviceChanged(const std::optional<BlueZDevice>& before, const std::optional<BlueZDevice>& after) {
    const std::string identifier = (after ? after->path : before->path).toStdString();
    if (connected_.count(identifier) == 0) return;
    if (!offersBattery(after)) {
      connected_.erase(identifier);
      notifying_.erase(identifier);
      const Peripheral peripheral = peripheralOf(before ? *before : *after);
      later([this, peripheral] { delegate_.didDisconnect(peripheral); });
      return;
    }
    if (notifying_.count(identifier) != 0 && (!before || before->batteryPercent != after->batteryPercent)) {
      later([this, peripheral = peripheralOf(*after), level = levelOf(*after)] {
        if (reachable(peripheral)) delegate_.didUpdateValue(peripheral, kBatteryLevel, level);
      });
    }
  }

  template <typename F>
  void later(F fn) {
    system_.scheduler_.post(lifeGuard_.guard(std::move(fn)));
  }

  BlueZBluetoothLE& system_;
  CentralDelegate& delegate_;
  std::set<std::string> connected_;
  std::set<std::string> notifying_;
  Subscription devices_;
  Subscription power_;
  tk::LifeGuard lifeGuard_;
};

BlueZBluetoothLE::BlueZBluetoothLE(BlueZObjects& objects, tk::Scheduler& scheduler)
    : objects_(objects), scheduler_(scheduler) {}

BlueZBluetoothLE::~BlueZBluetoothLE() = default;

std::unique_ptr<BluetoothCentral> BlueZBluetoothLE::makeCentral(CentralDelegate& delegate) {
  return std::make_unique<Central>(*this, delegate);
}

}  // namespace platform

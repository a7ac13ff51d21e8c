#include "platform/bluetooth/bluetooth_central.h"

#include <algorithm>

namespace platform {

class SimulatedBluetoothLE::Central final : public BluetoothCentral {
 public:
  Central(SimulatedBluetoothLE& system, CentralDelegate& delegate) : system_(system), delegate_(delegate) {
    system_.centrals_.push_back(this);
    later([this] { delegate_.centralDidUpdateState(state()); });
  }
  ~Central() override { std::erase(system_.centrals_, this); }

  int state() const override { return system_.poweredOn_ ? kCentralStatePoweredOn : kCentralStatePoweredOff; }

  std::vector<Peripheral> retrieveConnectedPeripherals(const std::vector<std::string>& services) override {
    std::vector<Peripheral> found;
    if (!system_.poweredOn_ || std::find(services.begin(), services.end(), kBatteryService) == services.end())
      return found;
    for (const Accessory& accessory : system_.accessories_) found.push_back(accessory.peripheral);
    return found;
  }

  void connect(const Peripheral& peripheral) override {
    ++system_.connectCount_;
    later([this, peripheral] {
      const Accessory* accessory = system_.find(peripheral.identifier);
      if (!accessory || accessory->failsToConnect || !system_.poweredOn_) {
        delegate_.didFailToConnect(peripheral);
        return;
      }
      connected_.insert(peripheral.identifier);
      delegate_.didConnect(peripheral);
    });
  }

  void discoverServices(const Peripheral& peripheral, const std::vector<std::string>&) override {
    later([this, peripheral] {
      const Accessory* accessory = reachable(peripheral);
      if (!accessory || accessory->failsDiscovery) return;
      delegate_.didDiscoverServices(peripheral, {kBatteryService});
    });
  }

  void discoverCharacteristics(const Peripheral& peripheral, const std::string& service,
                               const std::vector<std::string>&) override {
    later([this, peripheral, service] {
      if (!reachable(peripheral) || service != kBatteryService) return;
      delegate_.didDiscoverCharacteristics(peripheral, service, {kBatteryLevel});
    });
  }

  void readValue(const Peripheral& peripheral, const std::string& characteristic) override {
    ++system_.readCount_;
    later([this, peripheral, characteristic] {
      const Accessory* accessory = reachable(peripheral);
      if (!accessory || characteristic != kBatteryLevel) return;
      delegate_.didUpdateValue(peripheral, characteristic, accessory->level);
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

  void levelChanged(const Accessory& accessory) {
    if (notifying_.count(accessory.peripheral.identifier) == 0) return;
    later([this, peripheral = accessory.peripheral, level = accessory.level] {
      if (reachable(peripheral)) delegate_.didUpdateValue(peripheral, kBatteryLevel, level);
    });
  }

  void lost(const Peripheral& peripheral) {
    notifying_.erase(peripheral.identifier);
    if (connected_.erase(peripheral.identifier) == 0) return;
    later([this, peripheral] { delegate_.didDisconnect(peripheral); });
  }

  void powerChanged() {
    if (!system_.poweredOn_) {
      for (const std::string& identifier : std::set<std::string>(connected_)) {
        if (const Accessory* accessory = system_.find(identifier)) lost(accessory->peripheral);
      }
    }
    later([this] { delegate_.centralDidUpdateState(state()); });
  }

 private:
  const Accessory* reachable(const Peripheral& peripheral) const {
    if (connected_.count(peripheral.identifier) == 0) return nullptr;
    return system_.find(peripheral.identifier);
  }

  template <typename F>
  void later(F fn) {
    system_.scheduler_.post(lifeGuard_.guard(std::move(fn)));
  }

  SimulatedBluetoothLE& system_;
  CentralDelegate& delegate_;
  std::set<std::string> connected_;
  std::set<std::string> notifying_;
  tk::LifeGuard lifeGuard_;
};

SimulatedBluetoothLE::SimulatedBluetoothLE(tk::Scheduler& scheduler) : scheduler_(scheduler) {}

SimulatedBluetoothLE::~SimulatedBluetoothLE() = default;

void SimulatedBluetoothLE::setPoweredOn(bool on) {
  if (poweredOn_ == on) return;
  poweredOn_ = on;
  for (Central* central : std::vector<Central*>(centrals_)) central->powerChanged();
}

void SimulatedBluetoothLE::addAccessory(Accessory accessory) {
  removeAccessory(accessory.peripheral.identifier);
  accessories_.push_back(std::move(accessory));
}

void SimulatedBluetoothLE::setLevel(const std::string& identifier, tk::Bytes level) {
  auto it = std::find_if(accessories_.begin(), accessories_.end(),
                         [&](const Accessory& a) { return a.peripheral.identifier == identifier; });
  if (it == accessories_.end()) return;
  it->level = std::move(level);
  for (Central* central : std::vector<Central*>(centrals_)) central->levelChanged(*it);
}

void SimulatedBluetoothLE::removeAccessory(const std::string& identifier) {
  const Accessory* accessory = find(identifier);
  if (!accessory) return;
  const Peripheral peripheral = accessory->peripheral;
  std::erase_if(accessories_, [&](const Accessory& a) { return a.peripheral.identifier == identifier; });
  for (Central* central : std::vector<Central*>(centrals_)) central->lost(peripheral);
}

void SimulatedBluetoothLE::setFailsToConnect(const std::string& identifier, bool fails) {
  for (Accessory& accessory : accessories_) {
    if (accessory.peripheral.identifier == identifier) accessory.failsToConnect = fails;
  }
}

const SimulatedBluetoothLE::Accessory* SimulatedBluetoothLE::find(const std::string& identifier) const {
  for (const Accessory& accessory : accessories_) {
    if (accessory.peripheral.identifier == identifier) return &accessory;
  }
  return nullptr;
}

std::unique_ptr<BluetoothCentral> SimulatedBluetoothLE::makeCentral(CentralDelegate& delegate) {
  return std::make_unique<Central>(*this, delegate);
}

}  // namespace platform

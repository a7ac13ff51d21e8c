/*
 * Plays the system side of Bluetooth LE in memory. The power flag, the accessories and a list of
 * raw central pointers live in the simulated system, and its centrals look values up there when
 * asked instead of keeping copies. A setter stores the change first and then calls the centrals,
 * so a central that looks back during the call finds the new state. The nested class answers its
 * base class's questions about connecting, discovery and levels, and passes changes on to it.
 */
#include "platform/bluetooth/bluetooth_central.h"

#include "platform/bluetooth/battery_service_central.h"

#include <algorithm>

namespace platform {

class SimulatedBluetoothLE::Central final : public BatteryServiceCentral {
 public:
  Central(SimulatedBluetoothLE& system, CentralDelegate& delegate)
      : BatteryServiceCentral(delegate, system.scheduler_), system_(system) {
    // The destructor takes this pointer out again through system_, so the list holds no destroyed
    // central.
    system_.centrals_.push_back(this);
    // The state is read when the callback runs, not when it is queued. A central made while the
    // power is off and switched on before that turn reports twice, both times 5.
    later([this] { delegate_.centralDidUpdateState(state()); });
  }
  ~Central() override { std::erase(system_.centrals_, this); }

  int state() const override { return system_.poweredOn_ ? kCentralStatePoweredOn : kCentralStatePoweredOff; }

  std::vector<Peripheral> retrieveConnectedPeripherals(const std::vector<std::string>& services) override {
    std::vector<Peripheral> found;
    // Past this check the accessories are listed without regard to failsToConnect, so a listed one
    // may still refuse the connection.
    if (!system_.poweredOn_ || std::find(services.begin(), services.end(), kBatteryService) == services.end())
      return found;
    for (const Accessory& accessory : system_.accessories_) found.push_back(accessory.peripheral);
    return found;
  }

  void connect(const Peripheral& peripheral) override {
    // Counted before the base class decides, so a refused attempt counts too.
    ++system_.connectCount_;
    BatteryServiceCentral::connect(peripheral);
  }

  void readValue(const Peripheral& peripheral, const std::string& characteristic) override {
    ++system_.readCount_;
    BatteryServiceCentral::readValue(peripheral, characteristic);
  }

  void levelChanged(const Accessory& accessory) {
    BatteryServiceCentral::levelChanged(accessory.peripheral, accessory.level);
  }
  using BatteryServiceCentral::lost;

  void powerChanged() {
    if (!system_.poweredOn_) {
      // Runs over a copy of the identifiers, so the loop stays valid whatever lost does to the
      // connected set. The accessories themselves stay in the system, which is how find can still
      // supply the name.
      for (const std::string& identifier : std::set<std::string>(connectedIdentifiers())) {
        if (const Accessory* accessory = system_.find(identifier)) lost(accessory->peripheral);
      }
    }
    later([this] { delegate_.centralDidUpdateState(state()); });
  }

 private:
  bool canConnect(const Peripheral& peripheral) const override {
    const Accessory* accessory = system_.find(peripheral.identifier);
    return accessory && !accessory->failsToConnect && system_.poweredOn_;
  }
  std::optional<tk::Bytes> currentLevel(const Peripheral& peripheral) const override {
    const Accessory* accessory = system_.find(peripheral.identifier);
    // None means the accessory is unknown; an empty level is a real value and is returned as such.
    if (!accessory) return std::nullopt;
    return accessory->level;
  }
  bool failsDiscovery(const Peripheral& peripheral) const override {
    const Accessory* accessory = system_.find(peripheral.identifier);
    return accessory && accessory->failsDiscovery;
  }

  SimulatedBluetoothLE& system_;
};

SimulatedBluetoothLE::SimulatedBluetoothLE(tk::Scheduler& scheduler) : scheduler_(scheduler) {}

SimulatedBluetoothLE::~SimulatedBluetoothLE() = default;

void SimulatedBluetoothLE::setPoweredOn(bool on) {
  if (poweredOn_ == on) return;
  poweredOn_ = on;
  // Walks a copy, so a change to centrals_ during the calls does not upset the iteration. The
  // setters below do the same.
  for (Central* central : std::vector<Central*>(centrals_)) central->powerChanged();
}

void SimulatedBluetoothLE::addAccessory(Accessory accessory) {
  // Keeps identifiers unique: adding one that is already present first drops the old accessory,
  // and the centrals are told of that loss.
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
  // Copied because the erase destroys the element that accessory points to, while the centrals
  // still need its identifier and name afterwards.
  const Peripheral peripheral = accessory->peripheral;
  std::erase_if(accessories_, [&](const Accessory& a) { return a.peripheral.identifier == identifier; });
  for (Central* central : std::vector<Central*>(centrals_)) central->lost(peripheral);
}

// Read by canConnect at the next attempt; a connection already made is left alone, and an unknown
// identifier changes nothing.
void SimulatedBluetoothLE::setFailsToConnect(const std::string& identifier, bool fails) {
  for (Accessory& accessory : accessories_) {
    if (accessory.peripheral.identifier == identifier) accessory.failsToConnect = fails;
  }
}

// The pointer leads into accessories_ and holds only until that vector is next changed.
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

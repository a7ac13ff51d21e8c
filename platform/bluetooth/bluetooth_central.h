#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace platform {

// A Bluetooth LE peripheral as a central sees it: its identifier (a UUID
// text, stable while the system knows it) and its name, when it has one.
struct Peripheral {
  std::string identifier;
  std::optional<std::string> name;
};

// The Battery Service and its Battery Level characteristic, by their 16-bit
// assigned numbers.
inline constexpr const char* kBatteryServiceUuid = "180F";
inline constexpr const char* kBatteryLevelUuid = "2A19";

// The central's power state as the system numbers it.
inline constexpr int kCentralStateUnknown = 0;
inline constexpr int kCentralStatePoweredOff = 4;
inline constexpr int kCentralStatePoweredOn = 5;

// The delegate of a central and of every peripheral it connects to. Calls
// come on the loop. Error details are not carried: nobody reads them.
class CentralDelegate {
 public:
  virtual ~CentralDelegate() = default;
  virtual void centralDidUpdateState(int state) = 0;
  virtual void didConnect(const Peripheral& peripheral) = 0;
  virtual void didFailToConnect(const Peripheral& peripheral) = 0;
  virtual void didDisconnect(const Peripheral& peripheral) = 0;
  virtual void didDiscoverServices(const Peripheral& peripheral, const std::vector<std::string>& services) = 0;
  virtual void didDiscoverCharacteristics(const Peripheral& peripheral, const std::string& service,
                                          const std::vector<std::string>& characteristics) = 0;
  // A read's answer or a notification.
  virtual void didUpdateValue(const Peripheral& peripheral, const std::string& characteristic,
                              const tk::Bytes& value) = 0;
};

// A Bluetooth LE central manager. It reports its state to the delegate soon
// after it is made. Loop-thread only.
class BluetoothCentral {
 public:
  virtual ~BluetoothCentral() = default;
  virtual int state() const = 0;
  // Peripherals connected to the system that offer any of `services`.
  virtual std::vector<Peripheral> retrieveConnectedPeripherals(const std::vector<std::string>& services) = 0;
  virtual void connect(const Peripheral& peripheral) = 0;
  virtual void discoverServices(const Peripheral& peripheral, const std::vector<std::string>& services) = 0;
  virtual void discoverCharacteristics(const Peripheral& peripheral, const std::string& service,
                                       const std::vector<std::string>& characteristics) = 0;
  virtual void readValue(const Peripheral& peripheral, const std::string& characteristic) = 0;
  virtual void setNotifyValue(const Peripheral& peripheral, const std::string& characteristic, bool enabled) = 0;
};

// The system's Bluetooth LE: makes central managers.
class BluetoothLE {
 public:
  virtual ~BluetoothLE() = default;
  // `delegate` is borrowed and must outlive the central.
  virtual std::unique_ptr<BluetoothCentral> makeCentral(CentralDelegate& delegate) = 0;
};

// Bluetooth LE whose power and accessories tests and the demo set. Every
// callback reaches the delegate on a later turn of the loop. An accessory
// offers the Battery Service with its Battery Level characteristic. Loop-thread
// only. Not copyable; it must outlive its centrals.
class SimulatedBluetoothLE final : public BluetoothLE {
 public:
  static constexpr const char* kBatteryService = kBatteryServiceUuid;
  static constexpr const char* kBatteryLevel = kBatteryLevelUuid;

  struct Accessory {
    Peripheral peripheral;
    // The Battery Level value; empty values happen.
    tk::Bytes level;
    bool failsToConnect{false};
    bool failsDiscovery{false};
  };

  explicit SimulatedBluetoothLE(tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~SimulatedBluetoothLE() override;
  SimulatedBluetoothLE(const SimulatedBluetoothLE&) = delete;
  SimulatedBluetoothLE& operator=(const SimulatedBluetoothLE&) = delete;

  // Powered off from the start; every central hears a change.
  void setPoweredOn(bool on);
  // The accessory connects to the system.
  void addAccessory(Accessory accessory);
  // A new level; centrals notified of it hear it.
  void setLevel(const std::string& identifier, tk::Bytes level);
  // The accessory leaves; centrals connected to it hear of the disconnection.
  void removeAccessory(const std::string& identifier);
  void setFailsToConnect(const std::string& identifier, bool fails);

  int centralCount() const { return static_cast<int>(centrals_.size()); }
  int connectCount() const { return connectCount_; }
  int readCount() const { return readCount_; }

  std::unique_ptr<BluetoothCentral> makeCentral(CentralDelegate& delegate) override;

 private:
  class Central;
  const Accessory* find(const std::string& identifier) const;

  tk::Scheduler& scheduler_;
  bool poweredOn_{false};
  std::vector<Accessory> accessories_;
  std::vector<Central*> centrals_;
  int connectCount_{0};
  int readCount_{0};
};

}  // namespace platform

#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_central.h"

namespace platform {

// What every central here shares: each peripheral it finds offers the
// Battery Service with its Battery Level. Connecting,
// discovering and reading answer the delegate on a later turn of the loop,
// from what the backend says about the peripheral at that moment.
// Loop-thread only.
class BatteryServiceCentral : public BluetoothCentral {
 public:
  static constexpr const char* kBatteryService = kBatteryServiceUuid;
  static constexpr const char* kBatteryLevel = kBatteryLevelUuid;

  void connect(const Peripheral& peripheral) override;
  void discoverServices(const Peripheral& peripheral, const std::vector<std::string>& services) override;
  void discoverCharacteristics(const Peripheral& peripheral, const std::string& service,
                               const std::vector<std::string>& characteristics) override;
  void readValue(const Peripheral& peripheral, const std::string& characteristic) override;
  void setNotifyValue(const Peripheral& peripheral, const std::string& characteristic, bool enabled) override;

 protected:
  BatteryServiceCentral(CentralDelegate& delegate, tk::Scheduler& scheduler)
      : delegate_(delegate), scheduler_(scheduler) {}

  // Whether the system would connect the peripheral now.
  virtual bool canConnect(const Peripheral& peripheral) const = 0;
  // The Battery Level of a peripheral the system still holds; none once it is gone.
  virtual std::optional<tk::Bytes> currentLevel(const Peripheral& peripheral) const = 0;
  // Whether discovering its services fails.
  virtual bool failsDiscovery(const Peripheral& peripheral) const { return false; }

  // A new level: a delegate notified of it hears it.
  void levelChanged(const Peripheral& peripheral, const tk::Bytes& level);
  // The peripheral disconnected or left: a delegate connected to it hears so.
  void lost(const Peripheral& peripheral);
  bool isConnected(const std::string& identifier) const { return connected_.count(identifier) != 0; }
  const std::set<std::string>& connectedIdentifiers() const { return connected_; }
  void later(std::function<void()> fn) { scheduler_.post(lifeGuard_.guard(std::move(fn))); }

  CentralDelegate& delegate_;

 private:
  // The level of a connected peripheral the system still holds.
  std::optional<tk::Bytes> reachableLevel(const Peripheral& peripheral) const;

  tk::Scheduler& scheduler_;
  std::set<std::string> connected_;
  std::set<std::string> notifying_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform

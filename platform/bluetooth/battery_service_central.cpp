/*
 * Answers a delegate's requests about peripherals with a battery level, while a derived class
 * supplies their real state. Two sets of identifiers carry the state: who is connected and who has
 * notifications on. Connect, discover and read check when their posted turn runs, so a discovery
 * or read for a peripheral lost in between goes unanswered.
 */
#include "platform/bluetooth/battery_service_central.h"

namespace platform {

void BatteryServiceCentral::connect(const Peripheral& peripheral) {
  later([this, peripheral] {
    if (!canConnect(peripheral)) {
      delegate_.didFailToConnect(peripheral);
      return;
    }
    // Recorded before the callback, so isConnected already holds while the delegate handles it.
    connected_.insert(peripheral.identifier);
    delegate_.didConnect(peripheral);
  });
}

void BatteryServiceCentral::discoverServices(const Peripheral& peripheral, const std::vector<std::string>&) {
  later([this, peripheral] {
    // Failure is silent: the delegate gets no callback for it.
    if (reachableLevel(peripheral) && !failsDiscovery(peripheral))
      delegate_.didDiscoverServices(peripheral, {kBatteryService});
  });
}

void BatteryServiceCentral::discoverCharacteristics(const Peripheral& peripheral, const std::string& service,
                                                    const std::vector<std::string>&) {
  later([this, peripheral, service] {
    if (reachableLevel(peripheral) && service == kBatteryService)
      delegate_.didDiscoverCharacteristics(peripheral, service, {kBatteryLevel});
  });
}

void BatteryServiceCentral::readValue(const Peripheral& peripheral, const std::string& characteristic) {
  later([this, peripheral, characteristic] {
    const auto level = reachableLevel(peripheral);
    if (level && characteristic == kBatteryLevel) delegate_.didUpdateValue(peripheral, characteristic, *level);
  });
}

void BatteryServiceCentral::setNotifyValue(const Peripheral& peripheral, const std::string& characteristic,
                                           bool enabled) {
  if (characteristic != kBatteryLevel) return;
  if (enabled) {
    // Takes effect at once, without a connection check; levelChanged makes that check on delivery.
    notifying_.insert(peripheral.identifier);
  } else {
    notifying_.erase(peripheral.identifier);
  }
}

void BatteryServiceCentral::levelChanged(const Peripheral& peripheral, const tk::Bytes& level) {
  // The subscription counts at the time of the change, the connection at delivery. The level
  // captured here is delivered as it was.
  if (notifying_.count(peripheral.identifier) == 0) return;
  later([this, peripheral, level] {
    if (reachableLevel(peripheral)) delegate_.didUpdateValue(peripheral, kBatteryLevel, level);
  });
}

void BatteryServiceCentral::lost(const Peripheral& peripheral) {
  notifying_.erase(peripheral.identifier);
  // A repeated call finds nothing to erase, so one connection gives one didDisconnect. The
  // subscription is gone by now too, so after reconnecting it must be requested again.
  if (connected_.erase(peripheral.identifier) == 0) return;
  later([this, peripheral] { delegate_.didDisconnect(peripheral); });
}

std::optional<tk::Bytes> BatteryServiceCentral::reachableLevel(const Peripheral& peripheral) const {
  if (!isConnected(peripheral.identifier)) return std::nullopt;
  return currentLevel(peripheral);
}

}  // namespace platform

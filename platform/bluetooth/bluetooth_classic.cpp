/*
 * Keeps paired devices in a vector and calls the registered handlers directly from connect and
 * disconnect. Connect handlers share one list, while disconnect handlers are kept by address, with
 * the empty text standing for a missing one. Each registration wraps the real subscription in a
 * second one, so that ending it also lowers a count.
 */
#include "platform/bluetooth/bluetooth_classic.h"

#include <memory>

namespace platform {

void SimulatedBluetoothClassic::addPaired(ClassicDevice device) { devices_.push_back(std::move(device)); }

ClassicDevice* SimulatedBluetoothClassic::find(const std::string& address) {
  for (ClassicDevice& device : devices_) {
    // Among several devices without an address, the empty text finds the first one added.
    if (device.address.value_or("") == address) return &device;
  }
  return nullptr;
}

void SimulatedBluetoothClassic::connect(const std::string& address) {
  ClassicDevice* device = find(address);
  if (!device) return;
  device->connected = true;
  // Handlers get a copy, since one that adds a device could reallocate devices_ and leave the
  // pointer dangling.
  const ClassicDevice copy = *device;
  connects_.notify(copy);
}

void SimulatedBluetoothClassic::disconnect(const std::string& address) {
  ClassicDevice* device = find(address);
  if (!device) return;
  device->connected = false;
  const ClassicDevice copy = *device;
  auto it = disconnects_.find(address);
  if (it != disconnects_.end()) it->second.notify(copy);
}

std::size_t SimulatedBluetoothClassic::disconnectRegistrationCount() const {
  std::size_t count = 0;
  for (const auto& [address, n] : disconnectCounts_) count += n;
  return count;
}

Subscription SimulatedBluetoothClassic::registerForConnectNotifications(Handler handler) {
  ++connectCount_;
  // Shared with the closure below, which keeps the inner registration alive until the outer one
  // ends.
  auto inner = std::make_shared<Subscription>(connects_.add(std::move(handler)));
  return Subscription([this, inner] {
    inner->cancel();
    --connectCount_;
  });
}

Subscription SimulatedBluetoothClassic::registerForDisconnectNotification(const ClassicDevice& device,
                                                                          Handler handler) {
  const std::string address = device.address.value_or("");
  ++disconnectCounts_[address];
  auto inner = std::make_shared<Subscription>(disconnects_[address].add(std::move(handler)));
  return Subscription([this, address, inner] {
    inner->cancel();
    // The entry stays at zero, which adds nothing to the sum.
    --disconnectCounts_[address];
  });
}

}  // namespace platform

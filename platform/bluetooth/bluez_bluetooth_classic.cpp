/*
 * Turns the before and after views of a BlueZ device into connect and disconnect notifications.
 * One listener, set up at construction, feeds deviceChanged, which compares the two connected
 * flags and calls the matching handlers. The paired list is not cached but built from the BlueZ
 * objects on each request.
 */
#include "platform/bluetooth/bluez_bluetooth_classic.h"

namespace platform {

namespace {

// An absent device counts as not connected, so appearing connected and vanishing while connected
// are both changes.
bool isConnected(const std::optional<BlueZDevice>& device) { return device && device->connected; }

}  // namespace

BlueZBluetoothClassic::BlueZBluetoothClassic(BlueZObjects& objects) : objects_(objects) {
  // devices_ is the last member declared and so the first destroyed: listening ends before the
  // handler lists go.
  devices_ = objects_.addDeviceListener(
      [this](const std::optional<BlueZDevice>& before, const std::optional<BlueZDevice>& after) {
        deviceChanged(before, after);
      });
}

ClassicDevice BlueZBluetoothClassic::classicDeviceOf(const BlueZDevice& device) {
  return ClassicDevice{.address = device.address, .name = device.name, .connected = device.connected};
}

std::vector<ClassicDevice> BlueZBluetoothClassic::pairedDevices() const {
  std::vector<ClassicDevice> paired;
  for (const auto& [path, device] : objects_.devices()) {
    if (device.paired) paired.push_back(classicDeviceOf(device));
  }
  return paired;
}

Subscription BlueZBluetoothClassic::registerForConnectNotifications(Handler handler) {
  return connects_.add(std::move(handler));
}

Subscription BlueZBluetoothClassic::registerForDisconnectNotification(const ClassicDevice& device, Handler handler) {
  return disconnects_[device.address.value_or("")].add(std::move(handler));
}

void BlueZBluetoothClassic::deviceChanged(const std::optional<BlueZDevice>& before,
                                          const std::optional<BlueZDevice>& after) {
  // Only a change of the flag counts; a new name on a connected device notifies nobody.
  if (isConnected(after) && !isConnected(before)) {
    connects_.notify(classicDeviceOf(*after));
  } else if (isConnected(before) && !isConnected(after)) {
    // The device as it was, when it left: its name and address are the ones
    // its connection was announced with.
    ClassicDevice gone = classicDeviceOf(after ? *after : *before);
    // When the device has left, the copy comes from before and still says connected.
    gone.connected = false;
    const auto it = disconnects_.find(gone.address.value_or(""));
    if (it != disconnects_.end()) it->second.notify(gone);
  }
}

}  // namespace platform

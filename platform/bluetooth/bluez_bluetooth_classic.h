#pragma once

#include "platform/bluetooth/bluetooth_classic.h"
#include "platform/bluetooth/bluez_objects.h"

namespace platform {

// Classic Bluetooth on BlueZ: the paired devices are BlueZ's, with the
// address and name it gives (either may be missing). A device's connection
// is its Connected property turning true, whether or not it is paired (a
// device that appears already connected counts too); its disconnection is
// that property turning false or the device leaving while connected, BlueZ
// going away among them. Loop-thread only. Not copyable.
class BlueZBluetoothClassic final : public BluetoothClassic {
 public:
  explicit BlueZBluetoothClassic(BlueZObjects& objects);
  BlueZBluetoothClassic(const BlueZBluetoothClassic&) = delete;
  BlueZBluetoothClassic& operator=(const BlueZBluetoothClassic&) = delete;

  std::vector<ClassicDevice> pairedDevices() const override;
  Subscription registerForConnectNotifications(Handler handler) override;
  Subscription registerForDisconnectNotification(const ClassicDevice& device, Handler handler) override;

  static ClassicDevice classicDeviceOf(const BlueZDevice& device);

 private:
  void deviceChanged(const std::optional<BlueZDevice>& before, const std::optional<BlueZDevice>& after);

  BlueZObjects& objects_;
  ListenerList<const ClassicDevice&> connects_;
  std::map<std::string, ListenerList<const ClassicDevice&>> disconnects_;
  Subscription devices_;
};

}  // namespace platform

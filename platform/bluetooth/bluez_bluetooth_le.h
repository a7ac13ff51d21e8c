#pragma once

#include "platform/bluetooth/bluetooth_central.h"
#include "platform/bluetooth/bluez_objects.h"

namespace platform {

// Bluetooth LE on BlueZ. BlueZ itself reads the Battery Service of each
// connected device and offers it as the device's battery: a central sees
// those devices as the connected peripherals with the Battery Service, and
// each of them as offering the Battery Level characteristic, whose value is
// BlueZ's percentage, one byte (none when BlueZ sent another kind of value).
// Connecting only confirms what BlueZ holds. A device that disconnects, loses
// its battery or leaves (BlueZ going away among them) is a disconnection. The
// central's power is the adapters'. Callbacks reach the delegate on a later
// turn of the loop. Loop-thread only; it must outlive its centrals.
class BlueZBluetoothLE final : public BluetoothLE {
 public:
  explicit BlueZBluetoothLE(BlueZObjects& objects, tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~BlueZBluetoothLE() override;
  BlueZBluetoothLE(const BlueZBluetoothLE&) = delete;
  BlueZBluetoothLE& operator=(const BlueZBluetoothLE&) = delete;

  std::unique_ptr<BluetoothCentral> makeCentral(CentralDelegate& delegate) override;

 private:
  class Central;

  BlueZObjects& objects_;
  tk::Scheduler& scheduler_;
};

}  // namespace platform

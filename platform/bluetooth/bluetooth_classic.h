#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/support/subscription.h"

namespace platform {

// A paired classic Bluetooth device. The address is what the system knows it
// by; either text may be missing.
struct ClassicDevice {
  std::optional<std::string> address;
  std::optional<std::string> name;
  bool connected{false};
};

// The system's classic Bluetooth: paired devices and connection
// notifications, called on the loop. Loop-thread only.
class BluetoothClassic {
 public:
  using Handler = std::function<void(const ClassicDevice& device)>;
  virtual ~BluetoothClassic() = default;

  virtual std::vector<ClassicDevice> pairedDevices() const = 0;
  // Connections of any device, until the subscription ends.
  virtual Subscription registerForConnectNotifications(Handler handler) = 0;
  // Disconnections of `device` (by its address), until the subscription
  // ends, which the handler itself may do.
  virtual Subscription registerForDisconnectNotification(const ClassicDevice& device, Handler handler) = 0;
};

// Classic Bluetooth whose paired devices tests and the demo set. Connecting
// and disconnecting notify at once. Not copyable.
class SimulatedBluetoothClassic final : public BluetoothClassic {
 public:
  SimulatedBluetoothClassic() = default;
  SimulatedBluetoothClassic(const SimulatedBluetoothClassic&) = delete;
  SimulatedBluetoothClassic& operator=(const SimulatedBluetoothClassic&) = delete;

  void addPaired(ClassicDevice device);
  // Connects the paired device with this address (the empty text for one
  // without) and tells the connect registrations, even when it was connected.
  void connect(const std::string& address);
  void disconnect(const std::string& address);

  std::size_t connectRegistrationCount() const { return connectCount_; }
  std::size_t disconnectRegistrationCount() const;

  std::vector<ClassicDevice> pairedDevices() const override { return devices_; }
  Subscription registerForConnectNotifications(Handler handler) override;
  Subscription registerForDisconnectNotification(const ClassicDevice& device, Handler handler) override;

 private:
  ClassicDevice* find(const std::string& address);

  std::vector<ClassicDevice> devices_;
  ListenerList<const ClassicDevice&> connects_;
  std::size_t connectCount_{0};
  std::map<std::string, ListenerList<const ClassicDevice&>> disconnects_;
  std::map<std::string, std::size_t> disconnectCounts_;
};

}  // namespace platform

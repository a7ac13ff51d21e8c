#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/support/subscription.h"
#include "toolkit/scheduling/scheduler.h"

namespace platform {

// A device as BlueZ knows it, its values checked as they came off the bus.
struct BlueZDevice {
  // BlueZ's object for it: stable while BlueZ knows the device.
  QString path;
  // "AA:BB:CC:DD:EE:FF"; none when BlueZ gave no such text.
  std::optional<std::string> address;
  // The name the user knows it by; none when the device has told none.
  std::optional<std::string> name;
  bool connected{false};
  bool paired{false};
  // Whether BlueZ reads a battery from it, and the level it read: a byte,
  // as the Battery Level characteristic gives it; none when the service
  // sent another kind of value.
  bool hasBattery{false};
  std::optional<quint8> batteryPercent;
  friend bool operator==(const BlueZDevice&, const BlueZDevice&) = default;
};

// BlueZ's adapters and devices on the system bus, kept from its object
// manager's signals: the whole tree is read once (at start, waiting a short
// time, and again when BlueZ appears), then every added or removed interface
// and every changed property of an adapter, a device or a battery arrives as
// it happens. BlueZ going away removes every device and powers off.
// Loop-thread only. Not copyable.
class BlueZObjects final {
 public:
  static constexpr const char* kService = "org.bluez";
  // A device's change: `before` none when it is new, `after` none when gone.
  using DeviceListener = std::function<void(const std::optional<BlueZDevice>& before,
                                            const std::optional<BlueZDevice>& after)>;

  explicit BlueZObjects(QDBusConnection bus, int startTimeoutMs = 500);
  ~BlueZObjects();
  BlueZObjects(const BlueZObjects&) = delete;
  BlueZObjects& operator=(const BlueZObjects&) = delete;

  bool isServiceAvailable() const { return serviceAvailable_; }
  // Any adapter powered on.
  bool isPowered() const;
  const std::map<QString, BlueZDevice>& devices() const { return devices_; }

  Subscription addDeviceListener(DeviceListener listener) { return deviceListeners_.add(std::move(listener)); }
  Subscription addPowerListener(std::function<void()> listener) { return powerListeners_.add(std::move(listener)); }

  // A device's values from its interfaces' properties (the object's path
  // aside); none without a Device1 interface.
  static std::optional<BlueZDevice> deviceFrom(const QString& path,
                                               const QMap<QString, QVariantMap>& interfaces);

 private:
  using Interfaces = QMap<QString, QVariantMap>;
  void serviceChanged(bool present);
  void loadLater();
  void replaceAll(const QMap<QString, Interfaces>& objects);
  void interfacesAdded(const QDBusMessage& message);
  void interfacesRemoved(const QDBusMessage& message);
  void propertiesChanged(const QDBusMessage& message);
  // Stores the object's interfaces anew and tells what changed.
  void update(const QString& path, Interfaces interfaces);

  QDBusConnection bus_;
  bool serviceAvailable_{false};
  int generation_{0};
  // Every adapter's, device's and battery's properties, by object path.
  std::map<QString, Interfaces> objects_;
  std::map<QString, BlueZDevice> devices_;
  bool powered_{false};
  ListenerList<const std::optional<BlueZDevice>&, const std::optional<BlueZDevice>&> deviceListeners_;
  ListenerList<> powerListeners_;
  std::vector<Subscription> subscriptions_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform

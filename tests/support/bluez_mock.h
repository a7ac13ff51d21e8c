/*
 * Gives tests a BlueZ service to steer, run by dbusmock in a process of its own on a private bus.
 * Each method turns into a blocking D-Bus call to the mock's root object, so the service has
 * normally answered by the time the method returns. Check isRunning() before other calls: if the
 * service didn't start there is no connection to call through.
 */
#pragma once

#include <QDBusVariant>

#include "support/private_bus.h"

namespace testing_support {

// BlueZ from dbusmock's bluez5 template with one adapter "hci0", powered on,
// and devices, connections and batteries as a test says.
class BlueZMock final {
 public:
  static constexpr const char* kService = "org.bluez";

  explicit BlueZMock(PrivateBus& bus) : mock_(bus, QStringLiteral("bluez5"), QString::fromLatin1(kService)) {
    // The calls below need the connection, which exists only after a successful start.
    if (!mock_.isRunning()) return;
    // Loaded on top of bluez5, onto the same root object that bluez() calls.
    generic(QStringLiteral("/"), QStringLiteral("AddTemplate"),
            {busTemplate("bluez_battery.py"), QVariant::fromValue(QVariantMap())});
    bluez(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("machine")});
  }

  bool isRunning() const { return mock_.isRunning(); }
  void stop() { mock_.stop(); }

  // A device that is known and not connected; returns its path.
  QString addDevice(const QString& address, const QString& name) {
    const QDBusMessage reply = bluez(QStringLiteral("AddDevice"), {QStringLiteral("hci0"), address, name});
    // A reply without arguments gives an empty path.
    return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
  }
  void pair(const QString& address) {
    bluez(QStringLiteral("PairDevice"), {QStringLiteral("hci0"), address, 0});
  }
  void connect(const QString& address) { bluez(QStringLiteral("ConnectDevice"), {QStringLiteral("hci0"), address}); }
  void disconnect(const QString& address) {
    bluez(QStringLiteral("DisconnectDevice"), {QStringLiteral("hci0"), address});
  }
  // The device's battery, of any D-Bus type (BlueZ's own is a byte).
  void setBattery(const QString& path, const QVariant& percentage) {
    // Takes the path from addDevice(), while pairing and connecting take the address. The wrapper
    // sends the value as a D-Bus variant, so its own type, such as a byte, is kept.
    bluez(QStringLiteral("SetBattery"), {path, QVariant::fromValue(QDBusVariant(percentage))});
  }
  void removeBattery(const QString& path) { bluez(QStringLiteral("RemoveBattery"), {path}); }
  void setProperty(const QString& path, const QString& interface, const QString& name, const QVariant& value) {
    bluez(QStringLiteral("SetObjectProperty"), {path, interface, name, QVariant::fromValue(QDBusVariant(value))});
  }
  void setPowered(bool on) {
    // The path belongs to "hci0", the adapter added in the constructor.
    setProperty(QStringLiteral("/org/bluez/hci0"), QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Powered"), on);
  }

 private:
  QDBusMessage bluez(const QString& method, const QVariantList& arguments) {
    return mock_.call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), method, arguments);
  }
  QDBusMessage generic(const QString& path, const QString& method, const QVariantList& arguments) {
    return mock_.call(path, QStringLiteral("org.freedesktop.DBus.Mock"), method, arguments);
  }

  // Ends the process when destroyed and asks the bus about it then, so the PrivateBus has to
  // outlive this object.
  BusMock mock_;
};

}  // namespace testing_support

#pragma once

#include <QDBusObjectPath>
#include <QDBusVariant>

#include "support/private_bus.h"

namespace testing_support {

// NetworkManager from dbusmock's template, with one Wi-Fi device "wlan0" that
// joins and leaves networks as a test says.
class NetworkManagerMock final {
 public:
  static constexpr const char* kService = "org.freedesktop.NetworkManager";

  explicit NetworkManagerMock(PrivateBus& bus, bool withWiFiDevice = true)
      : mock_(bus, QStringLiteral("networkmanager"), QString::fromLatin1(kService)) {
    if (mock_.isRunning() && withWiFiDevice) device_ = addWiFiDevice();
  }

  bool isRunning() const { return mock_.isRunning(); }
  void stop() { mock_.stop(); }
  const QString& device() const { return device_; }

  QString addWiFiDevice() {
    // 30: disconnected.
    return text(mockCall(QStringLiteral("AddWiFiDevice"), {QStringLiteral("wlan0"), QStringLiteral("wlan0"), 30}));
  }

  // Joins the network named `ssid` (its access point made first): an active
  // connection on the device, activated. Returns the access point's path.
  QString join(const QString& ssid) {
    const QString tag = QStringLiteral("n%1").arg(++count_);
    const QString ap = text(mockCall(QStringLiteral("AddAccessPoint"),
                                     {device_, tag, ssid, QStringLiteral("00:11:22:33:44:55"), quint32(2),
                                      quint32(2437), quint32(54000), QVariant::fromValue<uchar>(80), quint32(0)}));
    const QString connection =
        text(mockCall(QStringLiteral("AddWiFiConnection"), {device_, tag, ssid, QStringLiteral("none")}));
    // 2: activated.
    active_ = text(mockCall(QStringLiteral("AddActiveConnection"),
                            {QStringList{device_}, connection, ap, tag, quint32(2)}));
    return ap;
  }
  // The device leaves its network.
  void leave() {
    mockCall(QStringLiteral("RemoveActiveConnection"), {device_, active_});
    active_.clear();
  }
  // Gives the access point's name property these bytes, as a service may.
  void setSsidBytes(const QString& accessPoint, const QByteArray& bytes) {
    mockCall(QStringLiteral("SetProperty"), {accessPoint, QStringLiteral("org.freedesktop.NetworkManager.AccessPoint"),
                                             QStringLiteral("Ssid"), QVariant::fromValue(QDBusVariant(bytes))});
  }

 private:
  QDBusMessage mockCall(const QString& method, const QVariantList& arguments) {
    return mock_.call(QStringLiteral("/org/freedesktop"), QStringLiteral("org.freedesktop.DBus.Mock"), method,
                      arguments);
  }
  static QString text(const QDBusMessage& reply) {
    return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
  }

  BusMock mock_;
  QString device_;
  QString active_;
  int count_{0};
};

}  // namespace testing_support

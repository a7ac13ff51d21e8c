#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/support/subscription.h"

namespace platform {

// The standard interface every bus object answers property reads, writes and
// change signals on.
inline const QString kBusProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The system bus, where the machine's network, Bluetooth and position
// services answer. Connections are the caller's own (never Qt's shared one),
// so a test can point each at a private bus through DBUS_SYSTEM_BUS_ADDRESS.

// The system bus's address: DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
QString systemBusAddress();
// A connection of its own named `connectionName`; none when no bus answers.
// The caller ends it with QDBusConnection::disconnectFromBus(connectionName).
std::optional<QDBusConnection> connectToSystemBus(const QString& connectionName);

// A signal as the bus matches it. An empty path matches every object of the
// service; `firstArgument`, when set, must equal the signal's first argument
// (the interface of a PropertiesChanged).
struct BusSignal {
  QString service;
  QString path;
  QString interface;
  QString name;
  QString firstArgument{};
};

// Hands each matching signal to `handler` on the loop until the subscription
// ends. An empty subscription when the bus refuses the match.
Subscription subscribeToSignal(QDBusConnection connection, const BusSignal& signal,
                               std::function<void(const QDBusMessage&)> handler);
// Tells `handler` on the loop each time `service` gains (true) or loses
// (false) its owner, until the subscription ends.
Subscription watchService(QDBusConnection connection, const QString& service, std::function<void(bool)> handler);

// Sends `call` and hands its reply, or its error, to `handler` on the loop,
// unless `alive` has expired by then.
void callAsync(QDBusConnection connection, const QDBusMessage& call, std::weak_ptr<void> alive,
               std::function<void(const QDBusMessage&)> handler);

// Blocking questions with a deadline, for start-up and for worker threads.
bool isServiceRegistered(QDBusConnection connection, const QString& service, int timeoutMs);
// Whether the bus starts `service` on the first call to it.
bool isServiceActivatable(QDBusConnection connection, const QString& service, int timeoutMs);
QDBusMessage callBlocking(QDBusConnection connection, const QDBusMessage& call, int timeoutMs);
// org.freedesktop.DBus.Properties.GetAll; none on any error.
std::optional<QVariantMap> allProperties(QDBusConnection connection, const QString& service, const QString& path,
                                         const QString& interface, int timeoutMs);

// The value inside a variant, as properties come; any other value as it is.
QVariant busUnwrapped(const QVariant& value);
// Values as they come off the bus, each accepted only with the type the
// service documents: a peer that sends another type has sent nothing.
std::optional<QString> busText(const QVariant& value);
std::optional<bool> busBool(const QVariant& value);
std::optional<quint32> busUInt32(const QVariant& value);
std::optional<quint8> busByte(const QVariant& value);
std::optional<double> busDouble(const QVariant& value);
std::optional<QByteArray> busBytes(const QVariant& value);
// An object path; "/" (the services' "none") is none.
std::optional<QString> busObjectPath(const QVariant& value);
std::optional<QStringList> busObjectPaths(const QVariant& value);
// The a{sv} of a PropertiesChanged or an interface's properties.
std::optional<QVariantMap> busPropertyMap(const QVariant& value);
// The a{sa{sv}} of InterfacesAdded: interface name to its properties.
std::optional<QMap<QString, QVariantMap>> busInterfaces(const QVariant& value);
// The a{oa{sa{sv}}} of GetManagedObjects.
std::optional<QMap<QString, QMap<QString, QVariantMap>>> busManagedObjects(const QVariant& value);

// A name another program gave, fit to show: bytes that are not UTF-8 become
// replacement characters, and so do control characters (a line break or a
// NUL would break the line it is shown on). Longer than `maxBytes`, it is no
// name the service could have meant: none.
std::optional<std::string> displayName(const QByteArray& bytes, std::size_t maxBytes);

// Receives the signals of one subscription; subscribeToSignal's own.
class BusSignalRelay final : public QObject {
  Q_OBJECT
 public:
  explicit BusSignalRelay(std::function<void(const QDBusMessage&)> handler) : handler_(std::move(handler)) {}

 public Q_SLOTS:
  void deliver(const QDBusMessage& message) { handler_(message); }

 private:
  std::function<void(const QDBusMessage&)> handler_;
};

}  // namespace platform

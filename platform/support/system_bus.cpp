/*
 * Reaches the D-Bus system bus through Qt, turning signals, owner changes and asynchronous replies
 * into callbacks, and asking blocking questions with a deadline. Each subscription's receiver is
 * kept alive by the handle given back, so it lives on the thread that subscribed and ends with the
 * handle. The blocking questions go through callBlocking and check the reply's type before its
 * arguments. The typed readers strip one variant layer, then yield nothing on a mismatch: exactly
 * serves single values, container serves arrays and maps.
 */
#include "platform/support/system_bus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringDecoder>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// A property's value arrives wrapped once more than other arguments.
template <typename T>
std::optional<T> exactly(const QVariant& value) {
  // The stored type is compared because QVariant converts freely: a quint32 5 asked for as QString
  // would otherwise come back as "5" instead of none.
  const QVariant inner = busUnwrapped(value);
  if (inner.metaType() != QMetaType::fromType<T>()) return std::nullopt;
  return inner.value<T>();
}

// A container still in its wire form, checked against its D-Bus signature
// before it is read: reading a QDBusArgument of another shape is undefined.
template <typename T>
std::optional<T> container(const QVariant& value, const char* signature) {
  const QVariant inner = busUnwrapped(value);
  if (inner.metaType() == QMetaType::fromType<T>()) return inner.value<T>();
  if (inner.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const QDBusArgument argument = inner.value<QDBusArgument>();
  // An empty array still carries its signature, so an empty a{sv} passes and gives an empty map,
  // which callers can tell from none.
  if (argument.currentSignature() != QLatin1String(signature)) return std::nullopt;
  return qdbus_cast<T>(argument);
}

}  // namespace

QString systemBusAddress() {
  // A variable that is set but empty counts as unset.
  if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); address && *address)
    return QString::fromLocal8Bit(address);
  return QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
}

std::optional<QDBusConnection> connectToSystemBus(const QString& connectionName) {
  QDBusConnection connection = QDBusConnection::connectToBus(systemBusAddress(), connectionName);
  if (!connection.isConnected()) {
    // Qt keeps the name registered after a failed attempt. Left there, the next call with this
    // name would get the same dead connection back instead of trying again.
    QDBusConnection::disconnectFromBus(connectionName);
    return std::nullopt;
  }
  return connection;
}

Subscription subscribeToSignal(QDBusConnection connection, const BusSignal& signal,
                               std::function<void(const QDBusMessage&)> handler) {
  auto relay = std::make_shared<BusSignalRelay>(std::move(handler));
  // No filter needs an empty list: an empty, non-null string in it would match only signals whose
  // first argument is empty.
  const QStringList match = signal.firstArgument.isEmpty() ? QStringList() : QStringList{signal.firstArgument};
  if (!connection.connect(signal.service, signal.path, signal.interface, signal.name, match, QString(),
                          relay.get(), SLOT(deliver(QDBusMessage)))) {
    return Subscription();
  }
  // Qt finds the registration by these same values, so they are captured exactly as connect
  // received them. The captured relay also keeps the receiver alive until the disconnect has run.
  return Subscription([connection, signal, match, relay]() mutable {
    connection.disconnect(signal.service, signal.path, signal.interface, signal.name, match, QString(), relay.get(),
                          SLOT(deliver(QDBusMessage)));
  });
}

Subscription watchService(QDBusConnection connection, const QString& service, std::function<void(bool)> handler) {
  auto watcher = std::make_shared<QDBusServiceWatcher>(service, connection, QDBusServiceWatcher::WatchForOwnerChange);
  // Only changes are told, not the present state; isServiceRegistered answers that. A name passing
  // straight from one owner to another reports true again, with no false between.
  QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher.get(),
                   [handler = std::move(handler)](const QString&, const QString&, const QString& newOwner) {
                     handler(!newOwner.isEmpty());
                   });
  return Subscription([watcher]() mutable { watcher.reset(); });
}

void callAsync(QDBusConnection connection, const QDBusMessage& call, std::weak_ptr<void> alive,
               std::function<void(const QDBusMessage&)> handler) {
  // The watcher has no parent and frees itself once finished. An error or a timeout finishes it
  // too, so the handler must check the message type.
  auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [alive = std::move(alive), handler = std::move(handler)](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     // An empty weak_ptr counts as expired, so a caller that passes one gets no
                     // reply. The check does not hold the object, which must therefore not be
                     // destroyed on another thread while the handler runs.
                     if (!alive.expired()) handler(finished->reply());
                   });
}

bool isServiceRegistered(QDBusConnection connection, const QString& service, int timeoutMs) {
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  call << service;
  // A timeout or bus error also ends as false, so false does not prove that the service is absent.
  const QDBusMessage reply = callBlocking(connection, call, timeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         exactly<bool>(reply.arguments().front()).value_or(false);
}

bool isServiceActivatable(QDBusConnection connection, const QString& service, int timeoutMs) {
  const QDBusMessage reply = callBlocking(
      connection,
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
      timeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().front().toStringList().contains(service);
}

QDBusMessage callBlocking(QDBusConnection connection, const QDBusMessage& call, int timeoutMs) {
  // Block handles no events while waiting, so the calling thread's loop stands still for up to
  // timeoutMs. Failure comes back as an error message.
  return connection.call(call, QDBus::Block, timeoutMs);
}

std::optional<QVariantMap> allProperties(QDBusConnection connection, const QString& service, const QString& path,
                                         const QString& interface, int timeoutMs) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, kBusProperties, QStringLiteral("GetAll"));
  call << interface;
  const QDBusMessage reply = callBlocking(connection, call, timeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return busPropertyMap(reply.arguments().front());
}

QVariant busUnwrapped(const QVariant& value) {
  // Only one layer is removed; a variant inside a variant stays wrapped and then fails the type
  // check.
  if (value.metaType() == QMetaType::fromType<QDBusVariant>()) return value.value<QDBusVariant>().variant();
  return value;
}

std::optional<QString> busText(const QVariant& value) { return exactly<QString>(value); }
std::optional<bool> busBool(const QVariant& value) { return exactly<bool>(value); }
std::optional<quint32> busUInt32(const QVariant& value) { return exactly<quint32>(value); }
std::optional<quint8> busByte(const QVariant& value) { return exactly<uchar>(value); }
std::optional<double> busDouble(const QVariant& value) { return exactly<double>(value); }
std::optional<QByteArray> busBytes(const QVariant& value) { return exactly<QByteArray>(value); }

std::optional<QString> busObjectPath(const QVariant& value) {
  const auto path = exactly<QDBusObjectPath>(value);
  if (!path || path->path().isEmpty() || path->path() == QLatin1String("/")) return std::nullopt;
  return path->path();
}

std::optional<QStringList> busObjectPaths(const QVariant& value) {
  const auto paths = container<QList<QDBusObjectPath>>(value, "ao");
  if (!paths) return std::nullopt;
  QStringList list;
  // Unlike busObjectPath, this keeps a "/" entry.
  for (const QDBusObjectPath& path : *paths) list.push_back(path.path());
  return list;
}

std::optional<QVariantMap> busPropertyMap(const QVariant& value) { return container<QVariantMap>(value, "a{sv}"); }

std::optional<QMap<QString, QVariantMap>> busInterfaces(const QVariant& value) {
  return container<Interfaces>(value, "a{sa{sv}}");
}

std::optional<QMap<QString, QMap<QString, QVariantMap>>> busManagedObjects(const QVariant& value) {
  const auto objects = container<ManagedObjects>(value, "a{oa{sa{sv}}}");
  if (!objects) return std::nullopt;
  QMap<QString, Interfaces> byPath;
  for (auto it = objects->begin(); it != objects->end(); ++it) byPath.insert(it.key().path(), it.value());
  return byPath;
}

std::optional<std::string> displayName(const QByteArray& bytes, std::size_t maxBytes) {
  // The limit counts input bytes, not characters, and the result may exceed it: a control byte
  // becomes a three-byte replacement character, so 32 NULs yield 96 bytes.
  if (static_cast<std::size_t>(bytes.size()) > maxBytes) return std::nullopt;
  // Stateless makes a sequence cut off at the end a replacement character at once, instead of
  // holding it back for more input.
  QString text = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless).decode(bytes);
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
  }
  return text.toStdString();
}

}  // namespace platform

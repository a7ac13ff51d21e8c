/*
 * Mirrors BlueZ's object tree in two maps: the raw properties by object path, and the checked
 * devices derived from them. A full read, an added or removed interface and a changed property
 * each work out an object's complete interface set and hand it to update. That method alone writes
 * the maps, works out the power and tells the listeners. The generation number ties an
 * asynchronous read to the presence of the service it was sent to.
 */
#include "platform/bluetooth/bluez_objects.h"

#include <QRegularExpression>

#include "platform/support/system_bus.h"

namespace platform {

namespace {

const QString kService = QString::fromLatin1(BlueZObjects::kService);
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kBattery = QStringLiteral("org.bluez.Battery1");
// The interfaces this model keeps; a device's others (media, GATT) change
// often and tell nothing it needs.
const QStringList kKept{kAdapter, kDevice, kBattery};

// The Bluetooth core allows a device name of 248 bytes at most.
constexpr std::size_t kMaxNameBytes = 248;

// Upper case gives one spelling for each address, so plain text comparison works:
// aa:bb:cc:dd:ee:0f becomes AA:BB:CC:DD:EE:0F. Text of another shape gives none.
std::optional<std::string> addressFrom(const QVariant& value) {
  static const QRegularExpression kAddress(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
  const auto text = busText(value);
  if (!text || !kAddress.match(*text).hasMatch()) return std::nullopt;
  return text->toUpper().toStdString();
}

}  // namespace

BlueZObjects::BlueZObjects(QDBusConnection bus, int startTimeoutMs) : bus_(bus) {
  // The signals are subscribed to before the tree is read; the other way round, a change between
  // the two steps would be missed. lifeGuard_ is the last member declared and so is destroyed
  // first, before the maps that these callbacks use.
  subscriptions_.push_back(
      watchService(bus_, kService, lifeGuard_.guard([this](bool present) { serviceChanged(present); })));
  subscriptions_.push_back(subscribeToSignal(
      bus_, {kService, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded")},
      lifeGuard_.guard([this](const QDBusMessage& message) { interfacesAdded(message); })));
  subscriptions_.push_back(subscribeToSignal(
      bus_, {kService, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved")},
      lifeGuard_.guard([this](const QDBusMessage& message) { interfacesRemoved(message); })));
  // One subscription for each kept interface, without a path because device paths are not known in
  // advance.
  for (const QString& interface : kKept) {
    subscriptions_.push_back(
        subscribeToSignal(bus_, {kService, QString(), kBusProperties, QStringLiteral("PropertiesChanged"), interface},
                          lifeGuard_.guard([this](const QDBusMessage& message) { propertiesChanged(message); })));
  }
  // This check and the read below are each given the full timeout, so with the default of 500 ms
  // the constructor can block for about a second.
  serviceAvailable_ = isServiceRegistered(bus_, kService, startTimeoutMs);
  if (!serviceAvailable_) return;
  const QDBusMessage reply = callBlocking(
      bus_, QDBusMessage::createMethodCall(kService, QStringLiteral("/"), kObjectManager, QStringLiteral("GetManagedObjects")),
      startTimeoutMs);
  // A failed or empty reply leaves the maps empty, and a tree that cannot be read counts as an
  // empty one.
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
    replaceAll(busManagedObjects(reply.arguments().front()).value_or(QMap<QString, Interfaces>()));
}

BlueZObjects::~BlueZObjects() = default;

bool BlueZObjects::isPowered() const { return powered_; }

std::optional<BlueZDevice> BlueZObjects::deviceFrom(const QString& path, const Interfaces& interfaces) {
  const auto device = interfaces.find(kDevice);
  if (device == interfaces.end()) return std::nullopt;
  const QVariantMap& p = device.value();
  // A missing or mistyped Connected or Paired reads as false, and a bad address does not reject
  // the device.
  BlueZDevice result{.path = path,
                     .address = addressFrom(p.value(QStringLiteral("Address"))),
                     .name = std::nullopt,
                     .connected = busBool(p.value(QStringLiteral("Connected"))).value_or(false),
                     .paired = busBool(p.value(QStringLiteral("Paired"))).value_or(false)};
  // BlueZ makes up an alias from the address for a device without a name;
  // that is no name. A name the user gave is the alias of a named one.
  if (busText(p.value(QStringLiteral("Name")))) {
    // With the name Buds and the alias My Buds the result is My Buds; with an alias alone there is
    // no name.
    const auto alias = busText(p.value(QStringLiteral("Alias")));
    const auto name = alias ? alias : busText(p.value(QStringLiteral("Name")));
    // Converted to UTF-8 first because the limit counts bytes, not characters.
    result.name = displayName(name->toUtf8(), kMaxNameBytes);
  }
  if (const auto battery = interfaces.find(kBattery); battery != interfaces.end()) {
    // The interface alone makes the battery present; its percentage may still be none.
    result.hasBattery = true;
    result.batteryPercent = busByte(battery.value().value(QStringLiteral("Percentage")));
  }
  return result;
}

void BlueZObjects::serviceChanged(bool present) {
  // Raised on appearing and on leaving, so a reply still under way from before is dropped. If
  // BlueZ appears at 1 and leaves at 2, the late reply carries 1 and cannot bring the devices
  // back.
  ++generation_;
  if (!present) {
    // Replacing with an empty tree sends each known object through update, so listeners hear of
    // the devices going one by one.
    replaceAll({});
    return;
  }
  serviceAvailable_ = true;
  loadLater();
}

void BlueZObjects::loadLater() {
  callAsync(bus_,
            QDBusMessage::createMethodCall(kService, QStringLiteral("/"), kObjectManager,
                                           QStringLiteral("GetManagedObjects")),
            lifeGuard_.handle(), [this, generation = generation_](const QDBusMessage& reply) {
              if (generation != generation_) return;
              // An error leaves the present state as it is.
              if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
              replaceAll(busManagedObjects(reply.arguments().front()).value_or(QMap<QString, Interfaces>()));
            });
}

void BlueZObjects::replaceAll(const QMap<QString, Interfaces>& objects) {
  // Paths are collected first because update erases from objects_, which would invalidate the
  // iterator of this loop.
  std::vector<QString> gone;
  for (const auto& [path, interfaces] : objects_) {
    if (!objects.contains(path)) gone.push_back(path);
  }
  for (const QString& path : gone) update(path, {});
  // Objects that did not change pass through too, but their device compares equal and no listener
  // is called.
  for (auto it = objects.begin(); it != objects.end(); ++it) update(it.key(), it.value());
}

void BlueZObjects::interfacesAdded(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  if (arguments.size() < 2) return;
  const auto path = busObjectPath(arguments.at(0));
  const auto added = busInterfaces(arguments.at(1));
  if (!path || !added) return;
  // The signal names only the new interfaces, so they are merged into the known ones: a Battery1
  // that arrives after Device1 must not push it out. An interface already held is replaced whole.
  Interfaces interfaces = objects_.count(*path) ? objects_.at(*path) : Interfaces();
  for (auto it = added->begin(); it != added->end(); ++it) interfaces.insert(it.key(), it.value());
  update(*path, interfaces);
}

void BlueZObjects::interfacesRemoved(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  if (arguments.size() < 2) return;
  const auto path = busObjectPath(arguments.at(0));
  const auto it = path ? objects_.find(*path) : objects_.end();
  if (it == objects_.end()) return;
  Interfaces interfaces = it->second;
  // If Device1 goes while Battery1 stays, the object is kept but its device is reported gone,
  // since deviceFrom needs Device1.
  for (const QString& interface : arguments.at(1).toStringList()) interfaces.remove(interface);
  update(*path, interfaces);
}

void BlueZObjects::propertiesChanged(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  if (arguments.size() < 3) return;
  const auto interface = busText(arguments.at(0));
  const auto changed = busPropertyMap(arguments.at(1));
  const auto it = objects_.find(message.path());
  // Properties of an object not yet announced wait for its announcement.
  if (!interface || !changed || it == objects_.end() || !it->second.contains(*interface)) return;
  // Edited as a copy and stored by update.
  Interfaces interfaces = it->second;
  QVariantMap& properties = interfaces[*interface];
  for (auto p = changed->begin(); p != changed->end(); ++p) properties.insert(p.key(), p.value());
  // These properties were invalidated without a new value. Dropping them makes the defaults apply,
  // so a dropped Connected reads as false.
  for (const QString& name : arguments.at(2).toStringList()) properties.remove(name);
  update(message.path(), interfaces);
}

void BlueZObjects::update(const QString& path, Interfaces interfaces) {
  for (auto it = interfaces.begin(); it != interfaces.end();) {
    // Dropping the other interfaces here means an object that has only those is never stored.
    it = kKept.contains(it.key()) ? std::next(it) : interfaces.erase(it);
  }
  if (interfaces.isEmpty()) {
    objects_.erase(path);
  } else {
    objects_[path] = interfaces;
  }

  // The power: any adapter on.
  bool powered = false;
  // Worked out over all adapters, since one turning off leaves the power on while another is still
  // on.
  for (const auto& [objectPath, object] : objects_) {
    if (const auto adapter = object.find(kAdapter); adapter != object.end())
      powered = powered || busBool(adapter.value().value(QStringLiteral("Powered"))).value_or(false);
  }
  const bool powerChanged = std::exchange(powered_, powered) != powered;

  std::optional<BlueZDevice> before;
  // Copied before the entry is overwritten or erased, as it is the only record of the old values.
  if (const auto it = devices_.find(path); it != devices_.end()) before = it->second;
  std::optional<BlueZDevice> after = deviceFrom(path, interfaces);
  if (after) {
    devices_[path] = *after;
  } else {
    devices_.erase(path);
  }
  // Both maps and the power flag are already up to date here, so a listener may query them. A
  // property that deviceFrom does not read, such as RSSI, leaves the two equal and nobody is told.
  // Device listeners run before power listeners.
  if (before != after) deviceListeners_.notify(before, after);
  if (powerChanged) powerListeners_.notify();
}

}  // namespace platform

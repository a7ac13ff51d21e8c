#include "platform/network/network_manager_wifi_client.h"

#include <algorithm>

#include "platform/support/system_bus.h"

namespace platform {

namespace {

const QString kService = QString::fromLatin1(NetworkManagerWiFiClient::kService);
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kActiveConnection = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");

// NetworkManager's numbers for a Wi-Fi device and for a device in use.
constexpr quint32 kDeviceTypeWiFi = 2;
constexpr quint32 kDeviceStateActivated = 100;
// 802.11 allows a network name of 32 bytes at most.
constexpr std::size_t kMaxSsidBytes = 32;

struct WiFiDevice {
  QString path;
  QVariantMap properties;
  bool activated{false};
};

std::optional<std::vector<WiFiDevice>> wifiDevices(QDBusConnection bus, int timeoutMs) {
  std::vector<WiFiDevice> devices;
  const auto manager = allProperties(bus, kService, kManagerPath, kManager, timeoutMs);
  if (!manager) return std::nullopt;
  for (const QString& path : busObjectPaths(manager->value(QStringLiteral("Devices"))).value_or(QStringList())) {
    auto properties = allProperties(bus, kService, path, kDevice, timeoutMs);
    if (!properties || busUInt32(properties->value(QStringLiteral("DeviceType"))) != kDeviceTypeWiFi) continue;
    const bool activated = busUInt32(properties->value(QStringLiteral("State"))) == kDeviceStateActivated &&
                           busObjectPath(properties->value(QStringLiteral("ActiveConnection")));
    devices.push_back({path, *properties, activated});
  }
  return devices;
}

// The access point the device is joined to: its own answer, else the one its
// active connection names.
std::optional<QString> accessPointOf(QDBusConnection bus, const WiFiDevice& device, int timeoutMs) {
  if (const auto wireless = allProperties(bus, kService, device.path, kWireless, timeoutMs)) {
    if (auto ap = busObjectPath(wireless->value(QStringLiteral("ActiveAccessPoint")))) return ap;
  }
  const auto connectionPath = busObjectPath(device.properties.value(QStringLiteral("ActiveConnection")));
  if (!connectionPath) return std::nullopt;
  const auto connection = allProperties(bus, kService, *connectionPath, kActiveConnection, timeoutMs);
  if (!connection) return std::nullopt;
  return busObjectPath(connection->value(QStringLiteral("SpecificObject")));
}

}  // namespace

NetworkManagerWiFiClient::NetworkManagerWiFiClient(QDBusConnection bus, tk::Scheduler& scheduler, int startTimeoutMs)
    : bus_(bus), scheduler_(scheduler) {
  // Subscribed before the first reading, so no change falls between the two.
  subscriptions_.push_back(watchService(bus_, kService, lifeGuard_.guard([this](bool present) {
    serviceChanged(present);
  })));
  const auto changed = lifeGuard_.guard([this](const QDBusMessage&) { readLater(); });
  subscriptions_.push_back(subscribeToSignal(
      bus_, {kService, kManagerPath, kBusProperties, QStringLiteral("PropertiesChanged"), kManager}, changed));
  for (const QString& interface : {kDevice, kActiveConnection}) {
    subscriptions_.push_back(subscribeToSignal(
        bus_, {kService, QString(), kBusProperties, QStringLiteral("PropertiesChanged"), interface}, changed));
  }
  serviceAvailable_ = isServiceRegistered(bus_, kService, startTimeoutMs);
  if (serviceAvailable_) {
    state_ = readState(bus_, startTimeoutMs).value_or(State{});
  }
}

NetworkManagerWiFiClient::~NetworkManagerWiFiClient() = default;

std::optional<std::string> NetworkManagerWiFiClient::defaultInterfaceSsid() const {
  if (!state_.interfaceName) return std::nullopt;
  return state_.ssid;
}

bool NetworkManagerWiFiClient::startMonitoring(WiFiEventType type) {
  if (std::find(monitoring_.begin(), monitoring_.end(), type) == monitoring_.end()) monitoring_.push_back(type);
  return true;
}

std::optional<NetworkManagerWiFiClient::State> NetworkManagerWiFiClient::readState(QDBusConnection bus,
                                                                                  int timeoutMs) {
  const auto found = wifiDevices(bus, timeoutMs);
  if (!found) return std::nullopt;
  const std::vector<WiFiDevice>& devices = *found;
  if (devices.empty()) return State{};
  const auto joined = std::find_if(devices.begin(), devices.end(), [](const WiFiDevice& d) { return d.activated; });
  const WiFiDevice& device = joined != devices.end() ? *joined : devices.front();
  State state{.interfaceName = busText(device.properties.value(QStringLiteral("Interface")))
                                   .value_or(QString())
                                   .toStdString(),
              .ssid = std::nullopt};
  if (!device.activated) return state;
  const auto accessPoint = accessPointOf(bus, device, timeoutMs);
  if (!accessPoint) return state;
  if (const auto ap = allProperties(bus, kService, *accessPoint, kAccessPoint, timeoutMs)) {
    if (const auto ssid = busBytes(ap->value(QStringLiteral("Ssid")))) state.ssid = ssidText(*ssid);
  }
  return state;
}

std::optional<std::string> NetworkManagerWiFiClient::ssidText(const QByteArray& ssid) {
  // A hidden network reports no name at all.
  if (ssid.isEmpty()) return std::nullopt;
  return displayName(ssid, kMaxSsidBytes);
}

void NetworkManagerWiFiClient::serviceChanged(bool present) {
  serviceAvailable_ = serviceAvailable_ || present;
  if (present) {
    readLater();
    return;
  }
  // Gone: no interface until it returns. Nothing is said: whether the
  // machine left its network is not known, and a restarted service comes
  // back with the same one. A reading under way is of the old service.
  state_ = {};
  ++generation_;
  readAgain_ = false;
}

void NetworkManagerWiFiClient::readLater() {
  // Changes come in bursts; one reading runs at a time, and one more follows
  // it when anything changed meanwhile.
  if (reading_) {
    readAgain_ = true;
    return;
  }
  reading_ = true;
  // The reading may outlive the scheduler (a test's, at tear-down): it hands
  // back through the scheduler's token of life.
  queue_.dispatch([bus = bus_, scheduler = scheduler_.handle(), weak = lifeGuard_.handle(), this,
                   generation = generation_] {
    std::optional<State> state = readState(bus, kReadTimeoutMs);
    scheduler.post([weak, this, generation, state = std::move(state)]() mutable {
      if (!weak.expired()) apply(generation, std::move(state));
    });
  });
}

void NetworkManagerWiFiClient::apply(int generation, std::optional<State> reading) {
  reading_ = false;
  // A service that did not answer is going, or hung: its departure, when it
  // comes, says so.
  if (generation != generation_ || !reading) {
    if (std::exchange(readAgain_, false)) readLater();
    return;
  }
  State& state = *reading;
  const bool networkChanged = defaultInterfaceSsid() != (state.interfaceName ? state.ssid : std::nullopt);
  state_ = std::move(state);
  if (std::exchange(readAgain_, false)) readLater();
  if (!delegate_) return;
  const WiFiEventType type = networkChanged ? WiFiEventType::ssidDidChange : WiFiEventType::linkDidChange;
  if (std::find(monitoring_.begin(), monitoring_.end(), type) == monitoring_.end()) return;
  const std::string name = state_.interfaceName.value_or("");
  if (networkChanged) {
    delegate_->ssidDidChange(name);
  } else {
    delegate_->linkDidChange(name);
  }
}

}  // namespace platform

/*
 * Reports networks left and joined by comparing the present name with the last one known. A listen
 * and a change of location access both try to start monitoring, which records the name and sends
 * it as the baseline. Later client events carry no name to the loop; they only make
 * handleSSIDChange read it again and send the difference.
 */
#include "macos/Runner/status/WiFiConnectionChannel.h"

#include "channels/wifi_connection_keys.h"

namespace runner {

WiFiConnectionChannel::WiFiConnectionChannel(platform::WiFiClient& wifiClient,
                                             platform::LocationServices& locationServices, tk::Scheduler& scheduler)
    : scheduler_(scheduler), locationManager_(locationServices.makeManager()), wifiClient_(wifiClient) {}

WiFiConnectionChannel::~WiFiConnectionChannel() {
  // Detached first, so that an authorization change cannot start monitoring again during
  // destruction.
  locationManager_->setDelegate(nullptr);
  stopMonitoring();
}

std::optional<tk::Error> WiFiConnectionChannel::onListen(const tk::Value&, tk::EventSink events) {
  // Stored before monitoring starts, because the baseline is sent from within that call.
  eventSink_ = events;
  locationManager_->setDelegate(this);
  locationManager_->requestWhenInUseAuthorization();
  // Access may have been granted long ago, in which case no authorization change need follow to
  // start monitoring.
  startMonitoringIfAuthorized();
  return std::nullopt;
}

std::optional<tk::Error> WiFiConnectionChannel::onCancel(const tk::Value&) {
  eventSink_.reset();
  stopMonitoring();
  return std::nullopt;
}

void WiFiConnectionChannel::startMonitoringIfAuthorized() {
  // 1.
  if (isMonitoring_) return;
  // 2.
  if (locationManager_->authorizationStatus() != platform::LocationAuthorization::authorizedAlways) return;
  // 3. A refusal is tried again at the next listen or authorization change;
  //    until then the client keeps neither a half-started monitor nor a
  //    delegate that may not outlive it.
  wifiClient_.setDelegate(this);
  if (!wifiClient_.startMonitoring(platform::WiFiEventType::ssidDidChange) ||
      !wifiClient_.startMonitoring(platform::WiFiEventType::linkDidChange)) {
    wifiClient_.setDelegate(nullptr);
    wifiClient_.stopMonitoringAllEvents();
    return;
  }
  // 4.
  isMonitoring_ = true;
  // 5.
  lastKnownSSID_ = currentSSID();
  // 6.
  if (eventSink_) send(lastKnownSSID_.value_or(""), lastKnownSSID_.has_value(), true);
}

void WiFiConnectionChannel::stopMonitoring() {
  // 1.
  if (!isMonitoring_) return;
  // 2.
  wifiClient_.setDelegate(nullptr);
  wifiClient_.stopMonitoringAllEvents();
  // 3.
  isMonitoring_ = false;
  // A name is held only while monitoring; the next start reads a new one.
  lastKnownSSID_.reset();
}

// A move from "Home" to "Cafe" sends "Home" as left, then "Cafe" as joined; losing "Home" sends
// only the first. When one move raises both an SSID and a link event, the second usually finds the
// name unchanged and sends nothing.
void WiFiConnectionChannel::handleSSIDChange() {
  // 1.
  std::optional<std::string> now = currentSSID();
  std::optional<std::string> old = std::exchange(lastKnownSSID_, now);
  // 2.
  if (now == old) return;
  // 3.
  if (old) send(*old, false);
  // 4.
  if (now) send(*now, true);
}

std::optional<std::string> WiFiConnectionChannel::currentSSID() const {
  auto ssid = wifiClient_.defaultInterfaceSsid();
  // An empty name is no network.
  if (ssid && ssid->empty()) ssid.reset();
  return ssid;
}

void WiFiConnectionChannel::send(const std::string& name, bool connected, bool baseline) {
  if (!eventSink_) return;
  tk::ValueMap event = tk::mapOf({{std::string(ui::wifi_connection::kName), name},
                                  {std::string(ui::wifi_connection::kConnected), connected}});
  // The key is left out of ordinary events rather than sent as false.
  if (baseline) event[tk::Value(ui::wifi_connection::kBaseline)] = tk::Value(true);
  eventSink_->success(tk::Value(std::move(event)));
}

void WiFiConnectionChannel::ssidDidChange(const std::string&) { hopToLoop(); }

void WiFiConnectionChannel::linkDidChange(const std::string&) { hopToLoop(); }

void WiFiConnectionChannel::hopToLoop() {
  // Monitoring may have stopped while the hop waited.
  scheduler_.post(lifeGuard_.guard([this] {
    if (isMonitoring_) handleSSIDChange();
  }));
}

}  // namespace runner

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/location/location_services.h"
#include "platform/network/wifi_client.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

// "marovell/wifi-connection/updates": while listened to and once location
// access is granted, a baseline with the present network, then each network
// left and joined, by name. It stays its location manager's delegate after a
// cancel, so a grant while nobody listens starts watching without a sink.
// Loop-thread only. Not copyable.
class WiFiConnectionChannel final : public tk::StreamHandler,
                                    private platform::LocationManagerDelegate,
                                    private platform::WiFiEventDelegate {
 public:
  WiFiConnectionChannel(platform::WiFiClient& wifiClient, platform::LocationServices& locationServices,
                        tk::Scheduler& scheduler);
  ~WiFiConnectionChannel() override;
  WiFiConnectionChannel(const WiFiConnectionChannel&) = delete;
  WiFiConnectionChannel& operator=(const WiFiConnectionChannel&) = delete;

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  bool isMonitoring() const { return isMonitoring_; }
  const std::optional<std::string>& lastKnownSSID() const { return lastKnownSSID_; }

 private:
  void startMonitoringIfAuthorized();
  void stopMonitoring();
  void handleSSIDChange();
  std::optional<std::string> currentSSID() const;
  void send(const std::string& name, bool connected, bool baseline = false);

  // platform::LocationManagerDelegate
  void authorizationDidChange() override { startMonitoringIfAuthorized(); }
  // platform::WiFiEventDelegate, on any thread: each hops to the loop.
  void ssidDidChange(const std::string& interfaceName) override;
  void linkDidChange(const std::string& interfaceName) override;
  void hopToLoop();

  tk::Scheduler& scheduler_;
  std::optional<tk::EventSink> eventSink_;
  std::unique_ptr<platform::LocationManager> locationManager_;
  platform::WiFiClient& wifiClient_;
  bool isMonitoring_{false};
  std::optional<std::string> lastKnownSSID_;
  // Last: hops already queued on the loop check it.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

#pragma once

#include <QDBusConnection>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/wifi_client.h"
#include "platform/support/subscription.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/work_queue.h"

namespace platform {

// The Wi-Fi client on NetworkManager, on the system bus. The default
// interface is NetworkManager's Wi-Fi device (the one that is connected,
// when there are several); its network is the one of its activated
// connection. The client follows the devices' and connections' state
// changes (never the access points' signal strength, which changes all the
// time) and reads the state anew off the loop after each; a change of the
// network tells the delegate "SSID changed", any other reading "link
// changed". NetworkManager going away leaves no interface, silently, as the
// system's client does while Wi-Fi is off; its return is read at once.
// Loop-thread only. Not copyable.
class NetworkManagerWiFiClient final : public WiFiClient {
 public:
  static constexpr const char* kService = "org.freedesktop.NetworkManager";

  struct State {
    std::optional<std::string> interfaceName;
    std::optional<std::string> ssid;
    friend bool operator==(const State&, const State&) = default;
  };

  // Reads the state at once when NetworkManager answers (each question waits
  // at most `startTimeoutMs`), then follows it.
  explicit NetworkManagerWiFiClient(QDBusConnection bus, tk::Scheduler& scheduler = tk::Scheduler::instance(),
                                    int startTimeoutMs = 500);
  ~NetworkManagerWiFiClient() override;
  NetworkManagerWiFiClient(const NetworkManagerWiFiClient&) = delete;
  NetworkManagerWiFiClient& operator=(const NetworkManagerWiFiClient&) = delete;

  // Whether NetworkManager answered at start or has appeared since.
  bool isServiceAvailable() const { return serviceAvailable_; }

  std::optional<std::string> defaultInterfaceSsid() const override;
  void setDelegate(WiFiEventDelegate* delegate) override { delegate_ = delegate; }
  // Always starts: a service that is away now may come back.
  bool startMonitoring(WiFiEventType type) override;
  void stopMonitoringAllEvents() override { monitoring_.clear(); }

  // NetworkManager's state now; blocking, each question waiting at most
  // `timeoutMs`. No Wi-Fi device: no interface; no answer: none.
  static std::optional<State> readState(QDBusConnection bus, int timeoutMs);
  // A network name as shown: at most 32 bytes, as 802.11 allows.
  static std::optional<std::string> ssidText(const QByteArray& ssid);

 private:
  void serviceChanged(bool present);
  void readLater();
  void apply(int generation, std::optional<State> reading);

  // A reading waits at most this long for each answer, off the loop.
  static constexpr int kReadTimeoutMs = 2000;

  QDBusConnection bus_;
  tk::Scheduler& scheduler_;
  WiFiEventDelegate* delegate_{nullptr};
  std::vector<WiFiEventType> monitoring_;
  bool serviceAvailable_{false};
  State state_;
  bool reading_{false};
  bool readAgain_{false};
  // Counts the service's departures: a reading of an earlier one is dropped.
  int generation_{0};
  std::vector<Subscription> subscriptions_;
  // Before the queue: readings still queued find the guard gone.
  tk::LifeGuard lifeGuard_;
  tk::WorkQueue queue_{"network-manager"};
};

}  // namespace platform

#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform {

// The Wi-Fi client's change events, numbered as the system numbers them.
enum class WiFiEventType : int {
  ssidDidChange = 2,
  linkDidChange = 5,
};

// Receives the Wi-Fi client's change events. Calls may come on any thread.
class WiFiEventDelegate {
 public:
  virtual ~WiFiEventDelegate() = default;
  virtual void ssidDidChange(const std::string& interfaceName) = 0;
  virtual void linkDidChange(const std::string& interfaceName) = 0;
};

// The system's shared Wi-Fi client. Calls are made on the loop.
class WiFiClient {
 public:
  virtual ~WiFiClient() = default;

  // The default interface's network name; none without an interface or
  // without a network.
  virtual std::optional<std::string> defaultInterfaceSsid() const = 0;
  // The delegate is borrowed; nullptr removes it. Once removed it gets no
  // call that has not begun.
  virtual void setDelegate(WiFiEventDelegate* delegate) = 0;
  // False when the client refuses.
  virtual bool startMonitoring(WiFiEventType type) = 0;
  virtual void stopMonitoringAllEvents() = 0;
};

// A Wi-Fi client whose interface and network tests and the demo set. It tells
// its delegate about monitored changes at once on the caller's thread, or from
// a thread of its own when asked to, as the system's client does. Not copyable.
class SimulatedWiFiClient final : public WiFiClient {
 public:
  SimulatedWiFiClient() = default;
  ~SimulatedWiFiClient() override;
  SimulatedWiFiClient(const SimulatedWiFiClient&) = delete;
  SimulatedWiFiClient& operator=(const SimulatedWiFiClient&) = delete;

  // Without an interface there is no network either.
  void setHasInterface(bool hasInterface);
  // Joins `name`, or leaves the network with none; a monitored change tells
  // the delegate.
  void setNetwork(std::optional<std::string> name);
  // A change of the link (signal, rate) that keeps the network.
  void changeLink();
  // Makes starting `type` fail.
  void setRefusesStart(WiFiEventType type, bool refuses);
  // Delegate calls come from a new thread each, which the call waits for.
  void setDeliversOnOtherThread(bool other) { otherThread_ = other; }

  bool isMonitoring(WiFiEventType type) const;
  bool hasDelegate() const;

  std::optional<std::string> defaultInterfaceSsid() const override;
  void setDelegate(WiFiEventDelegate* delegate) override;
  bool startMonitoring(WiFiEventType type) override;
  void stopMonitoringAllEvents() override;

  static constexpr const char* kInterfaceName = "en0";

 private:
  void deliver(WiFiEventType type);

  mutable std::mutex mutex_;
  WiFiEventDelegate* delegate_{nullptr};
  bool hasInterface_{true};
  std::optional<std::string> network_;
  std::set<WiFiEventType> monitoring_;
  std::set<WiFiEventType> refused_;
  bool otherThread_{false};
};

}  // namespace platform

/*
 * Holds a pretend interface and network and turns changes to them into delegate events. The
 * setters store the new state and then call deliver, so a delegate that reads the name back sees
 * the new one. An event is dropped unless startMonitoring has added its type. Only the delegate
 * pointer is under mutex_; the rest relies on callers taking turns.
 */
#include "platform/network/wifi_client.h"

#include <thread>

namespace platform {

SimulatedWiFiClient::~SimulatedWiFiClient() = default;

void SimulatedWiFiClient::setHasInterface(bool hasInterface) {
  hasInterface_ = hasInterface;
  deliver(WiFiEventType::ssidDidChange);
}

void SimulatedWiFiClient::setNetwork(std::optional<std::string> name) {
  network_ = std::move(name);
  deliver(WiFiEventType::ssidDidChange);
}

void SimulatedWiFiClient::changeLink() { deliver(WiFiEventType::linkDidChange); }

void SimulatedWiFiClient::setRefusesStart(WiFiEventType type, bool refuses) {
  if (refuses) {
    refused_.insert(type);
  } else {
    refused_.erase(type);
  }
}

bool SimulatedWiFiClient::isMonitoring(WiFiEventType type) const { return monitoring_.count(type) != 0; }

bool SimulatedWiFiClient::hasDelegate() const {
  std::lock_guard lock(mutex_);
  return delegate_ != nullptr;
}

std::optional<std::string> SimulatedWiFiClient::defaultInterfaceSsid() const {
  // network_ keeps its name while the interface is off, so it shows again once the interface
  // returns.
  if (!hasInterface_) return std::nullopt;
  return network_;
}

void SimulatedWiFiClient::setDelegate(WiFiEventDelegate* delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

bool SimulatedWiFiClient::startMonitoring(WiFiEventType type) {
  // Refusal stops new starts only; a type already monitored stays so.
  if (refused_.count(type) != 0) return false;
  monitoring_.insert(type);
  return true;
}

void SimulatedWiFiClient::stopMonitoringAllEvents() { monitoring_.clear(); }

void SimulatedWiFiClient::deliver(WiFiEventType type) {
  if (!isMonitoring(type)) return;
  // mutex_ is not recursive, so a delegate must not call setDelegate or hasDelegate from inside
  // its callback.
  auto call = [this, type] {
    // Held across the call, so a delegate being removed waits for it.
    std::lock_guard lock(mutex_);
    if (!delegate_) return;
    if (type == WiFiEventType::ssidDidChange) {
      delegate_->ssidDidChange(kInterfaceName);
    } else {
      delegate_->linkDidChange(kInterfaceName);
    }
  };
  if (otherThread_) {
    std::thread(call).join();
  } else {
    call();
  }
}

}  // namespace platform

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/location_services.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// The process's one source of the machine's position and a short place name
// for it, shared by the weather and calamity sources. Once started it asks
// for one fix now and every 30 minutes (every 30 s until the first arrives)
// and names each fix by reverse geocoding. MainInterface makes it; it lives
// for the process. Loop-thread only. Not copyable.
class LocationProvider final : private platform::LocationManagerDelegate {
 public:
  static constexpr tk::Duration kPollInterval = std::chrono::seconds(1800);
  static constexpr tk::Duration kFirstFixRetryDelay = std::chrono::seconds(30);

  // Called with each fix's coordinate and the place name known at that moment.
  using Listener = std::function<void(const platform::Coordinate& coordinate,
                                      const std::optional<std::string>& placeName)>;

  LocationProvider(platform::LocationServices& services, tk::Scheduler& scheduler);
  ~LocationProvider() override;
  LocationProvider(const LocationProvider&) = delete;
  LocationProvider& operator=(const LocationProvider&) = delete;

  // The start step each user performs before it registers: the first one asks
  // for access and starts polling once access is granted.
  void start();
  // Appends a listener; there is no way to remove one. A new listener is not
  // told what the provider already holds.
  void addListener(Listener listener);

  const std::optional<platform::Coordinate>& latestCoordinate() const { return latestCoordinate_; }
  const std::optional<std::string>& latestPlaceName() const { return latestPlaceName_; }
  bool isPolling() const { return pollTimer_.isActive(); }

 private:
  void startPollingIfAuthorized();
  void notifyListeners(const platform::Coordinate& coordinate);

  // platform::LocationManagerDelegate
  void authorizationDidChange() override;
  void didUpdateLocations(const std::vector<platform::Coordinate>& locations) override;
  void didFail() override;

  tk::Scheduler& scheduler_;
  std::unique_ptr<platform::LocationManager> locationManager_;
  std::unique_ptr<platform::Geocoder> geocoder_;
  tk::Timer pollTimer_;
  std::vector<Listener> listeners_;
  std::optional<platform::Coordinate> latestCoordinate_;
  std::optional<std::string> latestPlaceName_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

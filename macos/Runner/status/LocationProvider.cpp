/*
 * Keeps the latest position and place name and passes them to the listeners. Polling begins once
 * the authorization is there, either within start or later from authorizationDidChange. A fix is
 * announced at once with the name known so far, and again if reverse geocoding finds a name for
 * it.
 */
#include "macos/Runner/status/LocationProvider.h"

namespace runner {

LocationProvider::LocationProvider(platform::LocationServices& services, tk::Scheduler& scheduler)
    : scheduler_(scheduler), locationManager_(services.makeManager()), geocoder_(services.makeGeocoder()) {}

LocationProvider::~LocationProvider() {
  // The manager was given a pointer to this object, so it is cleared before the object goes.
  locationManager_->setDelegate(nullptr);
  geocoder_->cancelGeocode();
}

void LocationProvider::start() {
  // An active timer means polling already runs, so repeated calls, such as one per listen, do
  // nothing more.
  if (pollTimer_.isActive()) return;
  locationManager_->setDelegate(this);
  locationManager_->requestWhenInUseAuthorization();
  startPollingIfAuthorized();
}

void LocationProvider::addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

void LocationProvider::startPollingIfAuthorized() {
  // 1.
  if (pollTimer_.isActive()) return;
  // 2.
  if (locationManager_->authorizationStatus() != platform::LocationAuthorization::authorizedAlways) return;
  // 3.
  locationManager_->requestLocation();
  // 4.
  pollTimer_ = tk::Timer::periodic(
      kPollInterval, lifeGuard_.guard([this] { locationManager_->requestLocation(); }), scheduler_);
}

void LocationProvider::authorizationDidChange() { startPollingIfAuthorized(); }

void LocationProvider::didUpdateLocations(const std::vector<platform::Coordinate>& locations) {
  // 1.
  if (locations.empty()) return;
  const platform::Coordinate coordinate = locations.back();
  // 2.
  latestCoordinate_ = coordinate;
  // 3.
  notifyListeners(coordinate);
  // 4. Only the newest fix is named.
  geocoder_->cancelGeocode();
  geocoder_->reverseGeocode(
      coordinate, lifeGuard_.guard([this, coordinate](std::optional<std::vector<platform::Placemark>> placemarks) {
        if (!placemarks || placemarks->empty()) return;
        const platform::Placemark& first = placemarks->front();
        // With neither name, the former place name stays and no second notification is sent.
        std::optional<std::string> name = first.locality ? first.locality : first.subAdministrativeArea;
        if (!name) return;
        latestPlaceName_ = std::move(name);
        notifyListeners(coordinate);
      }));
}

void LocationProvider::didFail() {
  // Once a position is known the 30-minute poll is enough.
  if (latestCoordinate_) return;
  scheduler_.scheduleOnce(kFirstFixRetryDelay, lifeGuard_.guard([this] {
    // A fix may have arrived during the delay. If this request fails too, didFail schedules the
    // next, until there is a first position.
    if (!latestCoordinate_) locationManager_->requestLocation();
  }));
}

void LocationProvider::notifyListeners(const platform::Coordinate& coordinate) {
  // A listener may register another; that one hears the next fix.
  const std::vector<Listener> listeners = listeners_;
  for (const Listener& listener : listeners) listener(coordinate, latestPlaceName_);
}

}  // namespace runner

/*
 * Computes distances along a sphere and plays the system's location services from values a caller
 * sets. Managers and geocoders register with the services object when built and leave it when
 * destroyed; it reaches them through raw pointers, and they share its authorization, counters and
 * automatic answers. A request waits until a caller answers it or, when an automatic answer is
 * set, posts that answer to the scheduler.
 */
#include "platform/location/location_services.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform {

double distanceMeters(const Coordinate& a, const Coordinate& b) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  const double phi1 = a.latitude * kRadians;
  const double phi2 = b.latitude * kRadians;
  const double dPhi = (b.latitude - a.latitude) * kRadians;
  // No wrap at 180 degrees is needed: from 179 to -179 the difference is -358, and the squared
  // sine of its half equals that of 1 degree.
  const double dLambda = (b.longitude - a.longitude) * kRadians;
  // From latitude 0 to 90 on one meridian h is sin²(45°) = 0.5; the arcsine of its root is 45
  // degrees, and doubling that gives a quarter circle, about 10,008 km.
  const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
  // Rounding may carry h a hair past 1 for antipodal points.
  return 2 * kEarthMeanRadiusMeters * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

class SimulatedLocationServices::Manager final : public LocationManager {
 public:
  explicit Manager(SimulatedLocationServices& services) : services_(services) {
    services_.managers_.push_back(this);
  }
  ~Manager() override { std::erase(services_.managers_, this); }

  void setDelegate(LocationManagerDelegate* delegate) override { delegate_ = delegate; }
  LocationAuthorization authorizationStatus() const override { return services_.authorization_; }

  void requestWhenInUseAuthorization() override {
    if (services_.prompted_ || services_.authorization_ != LocationAuthorization::notDetermined) return;
    services_.prompted_ = true;
    ++services_.promptCount_;
    if (services_.promptAnswer_) services_.setAuthorization(*services_.promptAnswer_);
  }

  void requestLocation() override {
    ++services_.requestCount_;
    hasAsked_ = true;
    if (services_.automaticFix_) {
      const Coordinate position = *services_.automaticFix_;
      // The position is copied now, so a later change of the automatic fix does not alter this
      // answer. The weak token expires with the manager, which may be gone before the task runs.
      services_.scheduler_.post(services_.lifeGuard_.guard([this, position, alive = std::weak_ptr<void>(alive_)] {
        if (!alive.expired()) updateLocations({position});
      }));
      return;
    }
    ++pending_;
  }

  void updateLocations(const std::vector<Coordinate>& locations) {
    if (delegate_) delegate_->didUpdateLocations(locations);
  }

  LocationManagerDelegate* delegate_{nullptr};
  int pending_{0};
  bool hasAsked_{false};

 private:
  SimulatedLocationServices& services_;
  std::shared_ptr<char> alive_{std::make_shared<char>(0)};
};

class SimulatedLocationServices::SimulatedGeocoder final : public Geocoder {
 public:
  explicit SimulatedGeocoder(SimulatedLocationServices& services) : services_(services) {
    services_.geocoders_.push_back(this);
  }
  ~SimulatedGeocoder() override { std::erase(services_.geocoders_, this); }

  void reverseGeocode(const Coordinate&, Completion completion) override {
    ++services_.geocodeCount_;
    pending_ = std::move(completion);
    if (services_.automaticPlacemarks_) {
      // The generation ties the task to its request: a first geocode takes 1, a cancel makes it 2,
      // the next geocode takes 3, and the task holding 1 leaves the new completion alone.
      services_.scheduler_.post(services_.lifeGuard_.guard(
          [this, placemarks = *services_.automaticPlacemarks_, alive = std::weak_ptr<void>(alive_),
           generation = ++generation_] {
            if (!alive.expired() && generation == generation_) answer(placemarks);
          }));
    }
  }
  void cancelGeocode() override {
    pending_ = nullptr;
    ++generation_;
  }

  void answer(std::optional<std::vector<Placemark>> placemarks) {
    // Emptied before the call, so a geocode started from inside the completion keeps its own.
    if (auto completion = std::exchange(pending_, nullptr)) completion(std::move(placemarks));
  }

  Completion pending_;

 private:
  SimulatedLocationServices& services_;
  std::uint64_t generation_{0};
  std::shared_ptr<char> alive_{std::make_shared<char>(0)};
};

SimulatedLocationServices::SimulatedLocationServices(tk::Scheduler& scheduler) : scheduler_(scheduler) {}

SimulatedLocationServices::~SimulatedLocationServices() = default;

void SimulatedLocationServices::setAuthorization(LocationAuthorization status) {
  authorization_ = status;
  // Walks a copy, because a delegate that makes a manager here would grow managers_ under the
  // loop. Delegates are told even when the status is unchanged.
  for (Manager* manager : std::vector<Manager*>(managers_)) {
    if (manager->delegate_) manager->delegate_->authorizationDidChange();
  }
}

int SimulatedLocationServices::pendingRequestCount() const {
  int count = 0;
  for (const Manager* manager : managers_) count += manager->pending_;
  return count;
}

void SimulatedLocationServices::answerRequests(const std::vector<Coordinate>& locations) {
  for (Manager* manager : std::vector<Manager*>(managers_)) {
    if (manager->pending_ == 0) continue;
    // Cleared first, so a request made from the delegate's callback stays pending. Two waiting
    // requests on one manager get a single call.
    manager->pending_ = 0;
    manager->updateLocations(locations);
  }
}

void SimulatedLocationServices::failRequests() {
  for (Manager* manager : std::vector<Manager*>(managers_)) {
    if (manager->pending_ == 0) continue;
    manager->pending_ = 0;
    if (manager->delegate_) manager->delegate_->didFail();
  }
}

void SimulatedLocationServices::moveTo(const Coordinate& position) {
  for (Manager* manager : std::vector<Manager*>(managers_)) {
    // Nothing resets hasAsked_, so a manager whose requests were all answered still hears moves.
    if (!manager->hasAsked_) continue;
    manager->pending_ = 0;
    manager->updateLocations({position});
  }
}

int SimulatedLocationServices::pendingGeocodeCount() const {
  int count = 0;
  for (const SimulatedGeocoder* geocoder : geocoders_) count += geocoder->pending_ ? 1 : 0;
  return count;
}

void SimulatedLocationServices::answerGeocodes(std::optional<std::vector<Placemark>> placemarks) {
  for (SimulatedGeocoder* geocoder : std::vector<SimulatedGeocoder*>(geocoders_)) geocoder->answer(placemarks);
}

std::unique_ptr<LocationManager> SimulatedLocationServices::makeManager() { return std::make_unique<Manager>(*this); }

std::unique_ptr<Geocoder> SimulatedLocationServices::makeGeocoder() {
  return std::make_unique<SimulatedGeocoder>(*this);
}

}  // namespace platform

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/scheduling/scheduler.h"

namespace platform {

// A position in degrees.
struct Coordinate {
  double latitude{0};
  double longitude{0};
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

// The distance in metres between two positions along a sphere of the Earth's
// mean radius (haversine).
double distanceMeters(const Coordinate& a, const Coordinate& b);
inline constexpr double kEarthMeanRadiusMeters = 6'371'008.8;

// Location access as the system numbers it; only `authorizedAlways` lets a
// program of this kind ask for its position.
enum class LocationAuthorization : int {
  notDetermined = 0,
  restricted = 1,
  denied = 2,
  authorizedAlways = 3,
};

// What a reverse geocoder tells about a place.
struct Placemark {
  std::optional<std::string> locality;
  std::optional<std::string> subAdministrativeArea;
};

// A location manager's delegate. Calls come on the loop.
class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  virtual void authorizationDidChange() {}
  // Never with an empty list from the system, though a caller must not rely on it.
  virtual void didUpdateLocations(const std::vector<Coordinate>& locations) {}
  virtual void didFail() {}
};

// One owner's location manager. Loop-thread only.
class LocationManager {
 public:
  virtual ~LocationManager() = default;
  // Borrowed; nullptr removes it.
  virtual void setDelegate(LocationManagerDelegate* delegate) = 0;
  virtual LocationAuthorization authorizationStatus() const = 0;
  // Prompts the user the first time only; the answer arrives as an
  // authorization change.
  virtual void requestWhenInUseAuthorization() = 0;
  // One fix: the delegate hears the locations or a failure.
  virtual void requestLocation() = 0;
};

// Turns positions into place names. Loop-thread only.
class Geocoder {
 public:
  using Completion = std::function<void(std::optional<std::vector<Placemark>> placemarks)>;
  virtual ~Geocoder() = default;
  // `completion` gets the placemarks, or none on an error, on the loop.
  virtual void reverseGeocode(const Coordinate& coordinate, Completion completion) = 0;
  // A running geocode never completes.
  virtual void cancelGeocode() = 0;
};

// The system's location services: one authorization for the program, any
// number of managers over it.
class LocationServices {
 public:
  virtual ~LocationServices() = default;
  virtual std::unique_ptr<LocationManager> makeManager() = 0;
  virtual std::unique_ptr<Geocoder> makeGeocoder() = 0;
};

// Location services whose authorization, fixes and place names tests and the
// demo set. Authorization changes reach every manager's delegate at once;
// fixes and geocodes are answered when the caller says so, or at once on the
// loop when an automatic answer is set. Loop-thread only. Not copyable; it
// must outlive its managers and geocoders.
class SimulatedLocationServices final : public LocationServices {
 public:
  explicit SimulatedLocationServices(tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~SimulatedLocationServices() override;
  SimulatedLocationServices(const SimulatedLocationServices&) = delete;
  SimulatedLocationServices& operator=(const SimulatedLocationServices&) = delete;

  // --- Authorization ---
  void setAuthorization(LocationAuthorization status);
  LocationAuthorization authorization() const { return authorization_; }
  // What the user answers the one prompt; none leaves it unanswered.
  void setPromptAnswer(std::optional<LocationAuthorization> answer) { promptAnswer_ = answer; }
  int promptCount() const { return promptCount_; }

  // --- Fixes ---
  // Requests waiting for an answer, over all managers.
  int pendingRequestCount() const;
  int requestCount() const { return requestCount_; }
  // Answers every waiting request with `locations`.
  void answerRequests(const std::vector<Coordinate>& locations);
  void failRequests();
  // From now on requests are answered on the loop with this position; none
  // returns to answering by hand.
  void setAutomaticFix(std::optional<Coordinate> position) { automaticFix_ = position; }
  // The machine moved: every manager that has asked for a fix hears it now.
  void moveTo(const Coordinate& position);

  // --- Place names ---
  // Geocodes waiting for an answer (cancelled ones are gone).
  int pendingGeocodeCount() const;
  int geocodeCount() const { return geocodeCount_; }
  // Answers every waiting geocode; none answers with an error.
  void answerGeocodes(std::optional<std::vector<Placemark>> placemarks);
  // From now on geocodes are answered on the loop with these placemarks.
  void setAutomaticPlacemarks(std::optional<std::vector<Placemark>> placemarks) {
    automaticPlacemarks_ = std::move(placemarks);
  }
  static Placemark town(const std::string& locality) { return Placemark{locality, std::nullopt}; }

  std::unique_ptr<LocationManager> makeManager() override;
  std::unique_ptr<Geocoder> makeGeocoder() override;

 private:
  class Manager;
  class SimulatedGeocoder;

  tk::Scheduler& scheduler_;
  LocationAuthorization authorization_{LocationAuthorization::notDetermined};
  std::optional<LocationAuthorization> promptAnswer_;
  bool prompted_{false};
  int promptCount_{0};
  int requestCount_{0};
  int geocodeCount_{0};
  std::optional<Coordinate> automaticFix_;
  std::optional<std::vector<Placemark>> automaticPlacemarks_;
  std::vector<Manager*> managers_;
  std::vector<SimulatedGeocoder*> geocoders_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform

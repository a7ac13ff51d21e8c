#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <optional>
#include <vector>

#include "platform/location/location_services.h"
#include "platform/support/subscription.h"

namespace platform {

// Location services on GeoClue2, on the system bus, as the program with the
// desktop id "marovell". GeoClue has no question for a program's access
// before it asks for a position, so asking for authorization starts a client
// (at city accuracy, which is all weather and disaster alerts need): started,
// access is granted (authorized always, which the system would give such a
// program); refused, it is denied. A fix starts the client and stops it at
// the first position it reports, so nothing runs between fixes. A position
// that is no position (not finite, out of range) is a failure, as is a fix
// asked of a service that is missing or goes away meanwhile (GeoClue ends
// itself when idle; the bus starts it again at the next call, so one that is
// started on demand is missing only when it is not installed). GeoClue names no
// places: every reverse geocode ends with no placemark. Without GeoClue at
// start the authorization stays undetermined; a prompt made meanwhile is
// carried out when it appears. Loop-thread only. Not copyable; it must
// outlive its managers and geocoders.
class GeoClueLocationServices final : public LocationServices {
 public:
  static constexpr const char* kService = "org.freedesktop.GeoClue2";
  static constexpr const char* kDesktopId = "marovell";

  explicit GeoClueLocationServices(QDBusConnection bus, tk::Scheduler& scheduler = tk::Scheduler::instance(),
                                   int startTimeoutMs = 500);
  ~GeoClueLocationServices() override;
  GeoClueLocationServices(const GeoClueLocationServices&) = delete;
  GeoClueLocationServices& operator=(const GeoClueLocationServices&) = delete;

  // Whether GeoClue runs or the bus starts it when asked.
  bool isServiceAvailable() const { return serviceAvailable_; }
  bool isActivatable() const { return activatable_; }
  LocationAuthorization authorization() const { return authorization_; }

  std::unique_ptr<LocationManager> makeManager() override;
  std::unique_ptr<Geocoder> makeGeocoder() override;

  // A position GeoClue reported, checked; none when it is no position.
  static std::optional<Coordinate> coordinateFrom(const QVariantMap& location);

 private:
  class Manager;
  class NoPlaceGeocoder;

  void serviceChanged(bool present);
  void prompt();
  void request();
  // Gets a client, gives it the program's identity and starts it.
  void startClient();
  void clientStarted(const QDBusMessage& reply);
  void locationUpdated(const QDBusMessage& message);
  // Answers whoever waits once the running client has told a position.
  void deliverIfReady();
  void stopClient();
  void setAuthorization(LocationAuthorization status);
  bool anyoneWaiting() const;
  void answer(std::optional<Coordinate> coordinate);

  QDBusConnection bus_;
  tk::Scheduler& scheduler_;
  bool activatable_{false};
  bool serviceAvailable_{false};
  LocationAuthorization authorization_{LocationAuthorization::notDetermined};
  // A prompt was made and not yet carried out (GeoClue missing meanwhile).
  bool promptWaiting_{false};
  // The client's session: from the start call to the first position.
  enum class Session { idle, starting, running };
  Session session_{Session::idle};
  int sessionNumber_{0};
  QString clientPath_;
  // What the session's first report gave: a position, or none when it was
  // no position.
  std::optional<std::optional<Coordinate>> sessionFix_;
  std::vector<Manager*> managers_;
  std::vector<Subscription> subscriptions_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform

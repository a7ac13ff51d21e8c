/*
 * Gets positions from GeoClue over D-Bus and hands them to the delegates of the managers it made.
 * All managers share one client session, which goes from idle through starting to running and back
 * to idle once a fix is delivered. A request or a prompt starts the session; the outcome of the
 * start settles the authorization, and the first location report answers every waiting manager at
 * once. Each session has a number that asynchronous replies carry along, so those of an earlier
 * session are dropped. Geocoding has no source here and yields no place.
 */
#include "platform/location/geoclue_location_services.h"

#include <QDBusVariant>
#include <algorithm>
#include <cmath>

#include "platform/support/system_bus.h"

namespace platform {

namespace {

const QString kService = QString::fromLatin1(GeoClueLocationServices::kService);
const QString kManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
// GeoClue's accuracy levels: a town's size is enough for weather and alerts.
constexpr quint32 kCityAccuracy = 4;

// An error message in place of a reply does not count as an answer.
bool answered(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

// The value is wrapped in a QDBusVariant because Set takes a variant as its last argument; a bare
// value would give the call another signature. Only properties of the client interface can be set
// this way.
QDBusMessage setProperty(const QString& path, const QString& name, const QVariant& value) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kBusProperties, QStringLiteral("Set"));
  call << kClient << name << QVariant::fromValue(QDBusVariant(value));
  return call;
}

}  // namespace

// Enters itself in the services' list for its lifetime, which is how answers and authorization
// changes find it. It keeps a reference to the services and uses it in its destructor, so it must
// be gone before they are.
class GeoClueLocationServices::Manager final : public LocationManager {
 public:
  explicit Manager(GeoClueLocationServices& services) : services_(services) { services_.managers_.push_back(this); }
  ~Manager() override { std::erase(services_.managers_, this); }

  void setDelegate(LocationManagerDelegate* delegate) override { delegate_ = delegate; }
  LocationAuthorization authorizationStatus() const override { return services_.authorization_; }
  void requestWhenInUseAuthorization() override { services_.prompt(); }
  void requestLocation() override {
    // Set before the call: request() may deliver a fix at once, and only managers marked as
    // waiting get it.
    waiting_ = true;
    services_.request();
  }

  LocationManagerDelegate* delegate_{nullptr};
  bool waiting_{false};

 private:
  GeoClueLocationServices& services_;
};

// Every geocode ends with no placemark, on a later turn; a cancelled one never ends.
class GeoClueLocationServices::NoPlaceGeocoder final : public Geocoder {
 public:
  explicit NoPlaceGeocoder(tk::Scheduler& scheduler) : scheduler_(scheduler) {}

  void reverseGeocode(const Coordinate&, Completion completion) override {
    // Each call takes a new number and completes only if that is still the latest. A second
    // geocode therefore silences the first just as a cancel does: the first holds 1, the counter
    // stands at 2, and its turn passes without a completion.
    scheduler_.post(lifeGuard_.guard([this, completion = std::move(completion), generation = ++generation_] {
      if (generation == generation_) completion(std::nullopt);
    }));
  }
  void cancelGeocode() override { ++generation_; }

 private:
  tk::Scheduler& scheduler_;
  std::uint64_t generation_{0};
  tk::LifeGuard lifeGuard_;
};

GeoClueLocationServices::GeoClueLocationServices(QDBusConnection bus, tk::Scheduler& scheduler, int startTimeoutMs)
    : bus_(bus), scheduler_(scheduler) {
  subscriptions_.push_back(
      watchService(bus_, kService, lifeGuard_.guard([this](bool present) { serviceChanged(present); })));
  // The path is left open because it is not known until GetClient answers; locationUpdated()
  // compares it with clientPath_.
  subscriptions_.push_back(subscribeToSignal(
      bus_, {kService, QString(), kClient, QStringLiteral("LocationUpdated")},
      lifeGuard_.guard([this](const QDBusMessage& message) { locationUpdated(message); })));
  // GeoClue usually runs only while asked: the bus starts it on demand.
  activatable_ = isServiceActivatable(bus_, kService, startTimeoutMs);
  // A service the bus can start counts as available even while it is not running, so the second
  // question is asked only when the first says no.
  serviceAvailable_ = activatable_ || isServiceRegistered(bus_, kService, startTimeoutMs);
}

// Tells a client still in use to stop, so that it does not go on locating for nobody.
GeoClueLocationServices::~GeoClueLocationServices() { stopClient(); }

std::unique_ptr<LocationManager> GeoClueLocationServices::makeManager() { return std::make_unique<Manager>(*this); }

std::unique_ptr<Geocoder> GeoClueLocationServices::makeGeocoder() {
  return std::make_unique<NoPlaceGeocoder>(scheduler_);
}

std::optional<Coordinate> GeoClueLocationServices::coordinateFrom(const QVariantMap& location) {
  const auto latitude = busDouble(location.value(QStringLiteral("Latitude")));
  const auto longitude = busDouble(location.value(QStringLiteral("Longitude")));
  if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude)) return std::nullopt;
  if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return std::nullopt;
  return Coordinate{*latitude, *longitude};
}

void GeoClueLocationServices::serviceChanged(bool present) {
  serviceAvailable_ = present || activatable_;
  if (!present) {
    // Its clients went with it, and answers still on their way are theirs.
    session_ = Session::idle;
    // Makes replies still under way fail their comparison, even if no new session follows.
    ++sessionNumber_;
    clientPath_.clear();
    sessionFix_.reset();
    // One the bus starts again on demand is asked anew; whoever waits on
    // one that is gone gets a failure.
    if (activatable_ && anyoneWaiting()) {
      startClient();
    } else {
      answer(std::nullopt);
    }
    return;
  }
  // A prompt made while there was no service was only noted; it is carried out now, once.
  if (std::exchange(promptWaiting_, false)) prompt();
}

// Asks by starting a client, as the outcome of the start is what tells the authorization. Once
// that is settled, either way, a prompt does nothing.
void GeoClueLocationServices::prompt() {
  if (authorization_ != LocationAuthorization::notDetermined) return;
  if (!serviceAvailable_) {
    promptWaiting_ = true;
    return;
  }
  startClient();
}

void GeoClueLocationServices::request() {
  if (!serviceAvailable_) {
    // Posted, so that the delegate does not hear of the failure inside its own requestLocation().
    scheduler_.post(lifeGuard_.guard([this] { answer(std::nullopt); }));
    return;
  }
  if (session_ == Session::idle) {
    startClient();
  } else {
    // While the session is still starting this does nothing, and the request shares the fix to
    // come. It delivers when a fix arrived before the start was answered and a delegate asks from
    // its authorization callback.
    deliverIfReady();
  }
}

// Does nothing unless the session is idle, so prompts and requests made meanwhile join the one
// under way. The steps are GetClient, the client's properties, then Start, whose reply goes to
// clientStarted().
void GeoClueLocationServices::startClient() {
  if (session_ != Session::idle) return;
  session_ = Session::starting;
  ++sessionNumber_;
  sessionFix_.reset();
  // Idle comes first, so that a delegate asking again from didFail() can start a new session.
  const auto failed = [this] {
    session_ = Session::idle;
    answer(std::nullopt);
  };
  callAsync(bus_, QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("GetClient")),
            lifeGuard_.handle(), [this, failed, session = sessionNumber_](const QDBusMessage& reply) {
              if (session != sessionNumber_) return;
              const auto path = answered(reply) && !reply.arguments().isEmpty()
                                    ? busObjectPath(reply.arguments().front())
                                    : std::nullopt;
              if (!path || session_ != Session::starting) return failed();
              clientPath_ = *path;
              // GeoClue asks who is asking before it starts a client.
              bus_.send(setProperty(clientPath_, QStringLiteral("DesktopId"), QString::fromLatin1(kDesktopId)));
              bus_.send(setProperty(clientPath_, QStringLiteral("RequestedAccuracyLevel"), kCityAccuracy));
              // The bus keeps the order of messages from one sender, so both properties reach
              // GeoClue before Start without waiting for their replies.
              callAsync(bus_, QDBusMessage::createMethodCall(kService, clientPath_, kClient, QStringLiteral("Start")),
                        lifeGuard_.handle(), [this, session](const QDBusMessage& started) {
                          if (session == sessionNumber_) clientStarted(started);
                        });
            });
}

void GeoClueLocationServices::clientStarted(const QDBusMessage& reply) {
  if (session_ != Session::starting) return;
  if (!answered(reply)) {
    session_ = Session::idle;
    // Only a refusal counts as denied. Another error fails the waiting requests but leaves the
    // authorization as it was, so an undetermined one can be prompted for again.
    if (reply.errorName() == kAccessDenied) setAuthorization(LocationAuthorization::denied);
    answer(std::nullopt);
    return;
  }
  session_ = Session::running;
  // Those who were told may ask for a fix at once, within this call.
  setAuthorization(LocationAuthorization::authorizedAlways);
  if (anyoneWaiting()) {
    deliverIfReady();
  } else {
    // The start was for a prompt alone, or the fix has been delivered during the callbacks, in
    // which case the session is idle and this does nothing.
    stopClient();
  }
}

void GeoClueLocationServices::locationUpdated(const QDBusMessage& message) {
  // GeoClue may tell the first position before it answers the start.
  if (session_ == Session::idle || message.path() != clientPath_ || message.arguments().size() < 2) return;
  // The signal names the old location first and the new one second.
  const auto location = busObjectPath(message.arguments().at(1));
  if (!location) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, *location, kBusProperties, QStringLiteral("GetAll"));
  call << kLocation;
  // A report of an earlier session, answered late, is not this one's.
  callAsync(bus_, call, lifeGuard_.handle(), [this, session = sessionNumber_](const QDBusMessage& reply) {
    // Both tests are needed: stopping leaves the number unchanged, so only the idle state shows
    // it, while a session started since is running under a new number.
    if (session_ == Session::idle || session != sessionNumber_) return;
    const auto properties =
        answered(reply) && !reply.arguments().isEmpty() ? busPropertyMap(reply.arguments().front()) : std::nullopt;
    // Two levels of optional: an empty sessionFix_ means no report yet, while one holding none
    // means a report without a usable position, which is delivered as a failure.
    sessionFix_.emplace(properties ? coordinateFrom(*properties) : std::nullopt);
    deliverIfReady();
  });
}

// The start's reply and the first report come in either order; each calls this, and the later one
// delivers.
void GeoClueLocationServices::deliverIfReady() {
  if (session_ != Session::running || !sessionFix_) return;
  // Copied, as stopClient() clears sessionFix_.
  const std::optional<Coordinate> fix = *sessionFix_;
  // One fix per request: nothing runs until the next.
  stopClient();
  // The session is idle by now, so a delegate that asks again from its callback starts a new one.
  answer(fix);
}

void GeoClueLocationServices::stopClient() {
  if (session_ == Session::idle) return;
  if (!clientPath_.isEmpty() && serviceAvailable_)
    bus_.send(QDBusMessage::createMethodCall(kService, clientPath_, kClient, QStringLiteral("Stop")));
  session_ = Session::idle;
  sessionFix_.reset();
}

// Delegates hear of changes only; the new status is stored first, so they read it from within the
// callback.
void GeoClueLocationServices::setAuthorization(LocationAuthorization status) {
  if (authorization_ == status) return;
  authorization_ = status;
  for (Manager* manager : std::vector<Manager*>(managers_)) {
    if (manager->delegate_) manager->delegate_->authorizationDidChange();
  }
}

bool GeoClueLocationServices::anyoneWaiting() const {
  return std::any_of(managers_.begin(), managers_.end(), [](const Manager* m) { return m->waiting_; });
}

void GeoClueLocationServices::answer(std::optional<Coordinate> coordinate) {
  for (Manager* manager : std::vector<Manager*>(managers_)) {
    // The mark is cleared before the delegate is called, so a request made in the callback stays
    // waiting for the next answer. It is cleared without a delegate too, which ends that request
    // silently.
    if (!std::exchange(manager->waiting_, false) || !manager->delegate_) continue;
    if (coordinate) {
      manager->delegate_->didUpdateLocations({*coordinate});
    } else {
      manager->delegate_->didFail();
    }
  }
}

}  // namespace platform

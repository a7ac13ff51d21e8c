// Location services on GeoClue2, against a GeoClue of the test's own on a
// private bus.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <cmath>
#include <csignal>
#include <limits>
#include <string>
#include <vector>

#include "platform/location/geoclue_location_services.h"
#include "platform/test_qt_app.h"
#include "support/private_bus.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using testing_support::BusMock;
using testing_support::PrivateBus;
using testing_support::waitForBus;

// Writes each callback down as one line of text in the order of arrival, so a test can wait for a
// certain line or compare the whole list, which also shows calls that should not have come.
class RecordingDelegate final : public LocationManagerDelegate {
 public:
  void authorizationDidChange() override { calls.push_back("authorization"); }
  void didUpdateLocations(const std::vector<Coordinate>& locations) override {
    // Only the last location of a batch is kept, and back() needs the batch not to be empty.
    // std::to_string prints six decimals, so 52.52 and 13.405 are recorded as "at 52.520000
    // 13.405000", the form the tests wait for.
    calls.push_back("at " + std::to_string(locations.back().latitude) + " " + std::to_string(locations.back().longitude));
  }
  void didFail() override { calls.push_back("failed"); }
  std::vector<std::string> calls;
};

// Plays GeoClue on the private bus under the real service's name, so the code under test finds it
// as it would the real one. Tests steer it and read its counters through extra methods of the
// geoclue.py template.
class GeoClueMock final {
 public:
  // The JSON text holds the template's parameters. With `allowed` false the mock refuses clients;
  // otherwise an empty object leaves the template at its defaults.
  GeoClueMock(PrivateBus& bus, bool allowed = true)
      : mock_(bus, testing_support::busTemplate("geoclue.py"), QString::fromLatin1(GeoClueLocationServices::kService),
              allowed ? QStringLiteral("{}") : QStringLiteral("{\"allowed\": false}")) {}
  bool isRunning() const { return mock_.isRunning(); }
  void stop() { mock_.stop(); }
  void setPosition(const QVariant& latitude, const QVariant& longitude) {
    // Wrapped in QDBusVariant, each value travels as a D-Bus variant with its own type. That lets
    // a test send text where a number belongs.
    call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusVariant(latitude)), QVariant::fromValue(QDBusVariant(longitude))});
  }
  // How often a client started, how many run, and the desktop ids given.
  QVariantMap report() {
    const QDBusMessage reply = call(QStringLiteral("GetReport"), {});
    // A reply without arguments gives an empty map. Its entries then read as 0 through toInt(), so
    // a check for zero cannot tell it from a real zero.
    if (reply.arguments().isEmpty()) return {};
    // Qt hands over a map inside a reply as a still packed QDBusArgument; qdbus_cast unpacks it.
    return qdbus_cast<QVariantMap>(reply.arguments().front().value<QDBusArgument>());
  }

 private:
  // Control calls go to the mock's own interface on the manager object, apart from the GeoClue
  // interfaces that the client uses.
  QDBusMessage call(const QString& method, const QVariantList& arguments) {
    return mock_.call(QStringLiteral("/org/freedesktop/GeoClue2/Manager"), QStringLiteral("org.freedesktop.DBus.Mock"),
                      method, arguments);
  }
  BusMock mock_;
};

class GeoClueLocationServicesTest : public ::testing::Test {
 protected:
  GeoClueLocationServicesTest() { ::testing_support::qtApp(); }

  bool until(const std::function<bool()>& condition) { return waitForBus(scheduler, condition); }
  // Searches the whole record, so a line from an earlier request counts at once. A test that waits
  // for the same line a second time has to clear `calls` first.
  bool heard(const std::string& call) {
    return until([&] { return std::find(delegate.calls.begin(), delegate.calls.end(), call) != delegate.calls.end(); });
  }

  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  PrivateBus bus;
  // Part of the fixture, so it outlives the managers, which are locals of the tests and are given
  // its address.
  RecordingDelegate delegate;
};

TEST_F(GeoClueLocationServicesTest, AStartedClientGrantsAccessAndEachFixStopsIt) {
  ASSERT_TRUE(bus.isRunning());
  GeoClueMock geoclue(bus);
  ASSERT_TRUE(geoclue.isRunning());
  geoclue.setPosition(52.52, 13.405);

  GeoClueLocationServices services(bus.connect(), scheduler);
  auto manager = services.makeManager();
  manager->setDelegate(&delegate);
  // Making a manager asks for nothing; only the request below starts the prompt.
  EXPECT_EQ(manager->authorizationStatus(), LocationAuthorization::notDetermined);
  manager->requestWhenInUseAuthorization();
  ASSERT_TRUE(heard("authorization"));
  // The answer is authorizedAlways although only use while the program is open was asked for.
  EXPECT_EQ(manager->authorizationStatus(), LocationAuthorization::authorizedAlways);

  manager->requestLocation();
  ASSERT_TRUE(heard("at 52.520000 13.405000"));
  QVariantMap report = geoclue.report();
  // value(0) gives an empty string for an empty list, so a client that named no desktop id fails
  // the comparison and does not crash the test.
  EXPECT_EQ(report.value("desktopIds").toStringList().value(0), "marovell");
  // Polled, because the client may be stopped only after the delegate has heard of the fix.
  EXPECT_TRUE(until([&] { return geoclue.report().value("active").toInt() == 0; })) << "no client runs between fixes";

  // The machine moved; the next fix finds it there.
  geoclue.setPosition(48.8566, 2.3522);
  manager->requestLocation();
  ASSERT_TRUE(heard("at 48.856600 2.352200"));

  // GeoClue names no places.
  auto geocoder = services.makeGeocoder();
  // The outer optional tells whether the callback ran, the inner one is its answer. The answer has
  // to be none, which differs from an empty list of places.
  std::optional<std::optional<std::vector<Placemark>>> named;
  geocoder->reverseGeocode({48.8566, 2.3522}, [&](auto placemarks) { named = placemarks; });
  // Running the scheduler is enough: the answer needs no round trip over the bus.
  scheduler.runPending();
  ASSERT_TRUE(named);
  EXPECT_FALSE(*named);
}

TEST_F(GeoClueLocationServicesTest, ARefusalDeniesAccess) {
  ASSERT_TRUE(bus.isRunning());
  GeoClueMock geoclue(bus, false);
  ASSERT_TRUE(geoclue.isRunning());
  GeoClueLocationServices services(bus.connect(), scheduler);
  auto manager = services.makeManager();
  manager->setDelegate(&delegate);
  manager->requestWhenInUseAuthorization();
  ASSERT_TRUE(heard("authorization"));
  EXPECT_EQ(manager->authorizationStatus(), LocationAuthorization::denied);
  // The one prompt is all: asking again does not start a client.
  manager->requestWhenInUseAuthorization();
  // Zero covers both requests: the refused one did not count as a start, and the second did not
  // reach one.
  EXPECT_EQ(geoclue.report().value("starts").toInt(), 0);
}

TEST_F(GeoClueLocationServicesTest, APromptWaitsForAMissingServiceAndAFixFailsWhenItGoes) {
  ASSERT_TRUE(bus.isRunning());
  GeoClueLocationServices services(bus.connect(), scheduler);
  auto manager = services.makeManager();
  manager->setDelegate(&delegate);
  EXPECT_FALSE(services.isServiceAvailable());
  manager->requestWhenInUseAuthorization();
  // Two requests with no service on the bus end differently: the fix fails, while the prompt stays
  // pending.
  manager->requestLocation();
  ASSERT_TRUE(heard("failed")) << "no service, no fix";
  // A missing service is not taken for a refusal; otherwise the status would be denied and the
  // pending prompt would be lost.
  EXPECT_EQ(manager->authorizationStatus(), LocationAuthorization::notDetermined);

  auto geoclue = std::make_unique<GeoClueMock>(bus);
  ASSERT_TRUE(geoclue->isRunning());
  // Nothing asks again here. The grant comes from the request made before the service existed.
  ASSERT_TRUE(heard("authorization")) << "the prompt is carried out once it appears";
  EXPECT_EQ(manager->authorizationStatus(), LocationAuthorization::authorizedAlways);

  // No position known yet: the fix waits, and fails when GeoClue goes.
  delegate.calls.clear();
  manager->requestLocation();
  // Stopping the service earlier could hit it before the fix had started a client, and that would
  // test the missing service again.
  ASSERT_TRUE(until([&] { return geoclue->report().value("active").toInt() == 1; }));
  geoclue->stop();
  ASSERT_TRUE(heard("failed"));
  // The whole list is compared: one failure for the one fix, and no further authorization call
  // when the service goes. The failure of the first fix was cleared above, or it would have met
  // the wait too early.
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"failed"});
}

// As on a desktop: GeoClue runs only while asked, started by the bus, and
// ends itself when idle.
TEST_F(GeoClueLocationServicesTest, AServiceStartedOnDemandIsThereWhileItDoesNotRun) {
  ASSERT_TRUE(bus.isRunning());
  const QString service = QString::fromLatin1(GeoClueLocationServices::kService);
  // Tells the bus how to start the service without starting it. The position is part of the
  // parameters because no GeoClueMock exists here to set it later.
  ASSERT_TRUE(bus.makeActivatable(service, testing_support::busTemplate("geoclue.py"),
                                  QStringLiteral("{\"position\": [60.17, 24.94]}")));
  GeoClueLocationServices services(bus.connect(), scheduler);
  EXPECT_TRUE(services.isServiceAvailable());
  // Asking whether the service is available must not start it, or it would run without anyone
  // needing a location.
  EXPECT_FALSE(bus.hasOwner(service));

  auto manager = services.makeManager();
  manager->setDelegate(&delegate);
  manager->requestWhenInUseAuthorization();
  ASSERT_TRUE(heard("authorization"));
  manager->requestLocation();
  ASSERT_TRUE(heard("at 60.170000 24.940000"));

  // It ends itself; the next fix starts it again.
  delegate.calls.clear();
  const uint process = bus.ownerProcess(service);
  // kill() with process 0 signals the caller's whole process group, the test included, so a zero
  // has to end the test here.
  ASSERT_NE(process, 0u);
  ::kill(static_cast<pid_t>(process), SIGTERM);
  // Until the bus has dropped the name, a new request could still go to the process that is
  // ending.
  ASSERT_TRUE(waitForBus([&] { return !bus.hasOwner(service); }));
  EXPECT_TRUE(services.isServiceAvailable());
  manager->requestLocation();
  ASSERT_TRUE(heard("at 60.170000 24.940000"));
  // Being first in the cleared list shows that the service's exit while idle was not reported as a
  // failure.
  EXPECT_EQ(delegate.calls.front(), "at 60.170000 24.940000");
}

TEST_F(GeoClueLocationServicesTest, APositionThatIsNoPositionIsAFailure) {
  ASSERT_TRUE(bus.isRunning());
  GeoClueMock geoclue(bus);
  ASSERT_TRUE(geoclue.isRunning());
  // Latitude as text: access is still granted, since that hangs on the client starting, and only
  // the fix fails.
  geoclue.setPosition(QStringLiteral("north"), 13.4);
  GeoClueLocationServices services(bus.connect(), scheduler);
  auto manager = services.makeManager();
  manager->setDelegate(&delegate);
  manager->requestWhenInUseAuthorization();
  ASSERT_TRUE(heard("authorization"));
  manager->requestLocation();
  ASSERT_TRUE(heard("failed"));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The limits themselves are valid: 90 and -180 pass, 90.5 and 180.5 do not. The text "52" would
  // convert to a number through QVariant, so refusing it needs a check of the value's type, not
  // only of whether it converts.
  const struct {
    const char* what;
    QVariant latitude, longitude;
    std::optional<Coordinate> coordinate;
  } cases[] = {
      {"a place", -33.86, 151.21, Coordinate{-33.86, 151.21}},
      {"the edges", 90.0, -180.0, Coordinate{90, -180}},
      {"past the pole", 90.5, 0.0, std::nullopt},
      {"past the date line", 0.0, 180.5, std::nullopt},
      {"not a number", nan, 0.0, std::nullopt},
      {"infinite", 0.0, infinity, std::nullopt},
      {"text", QStringLiteral("52"), 13.0, std::nullopt},
      {"missing", QVariant(), 13.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QVariantMap location{{"Longitude", c.longitude}};
    // An invalid QVariant means that the key is left out altogether, as opposed to being there
    // with a wrong value.
    if (c.latitude.isValid()) location.insert("Latitude", c.latitude);
    EXPECT_EQ(GeoClueLocationServices::coordinateFrom(location), c.coordinate);
  }
}

}  // namespace
}  // namespace platform

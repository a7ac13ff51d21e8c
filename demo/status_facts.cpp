/*
 * Scripts the machine's status: battery, Wi-Fi, location, Bluetooth, and the weather and disaster
 * feeds. At rest the values are chosen to raise no alarm; the alerts stretch then changes them a
 * few seconds apart. The feeds are canned replies on the demo's server, so a change takes two
 * steps in a fixed order: replace the reply, then move the position so that the sources fetch
 * again.
 */
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "demo/world_script.h"

namespace demo {

namespace {

const platform::Coordinate kTokyo{35.6762, 139.6503};
// The trackpad is known by a UUID, the headset by its hardware address. Later calls find each
// accessory by the same text.
constexpr const char* kTrackpad = "5B0C7F3E-3A51-4C8B-9D0E-2B7A4F1C6D90";
constexpr const char* kHeadset = "70-3a-cb-12-34-56";
// In main the three feeds share one base address, so only the path tells their requests apart.
// Both quakes below are above the 4.5 in this path.
constexpr const char* kQuakeFeed = "/earthquakes/feed/v1.0/summary/4.5_day.geojson";

// Codes from 95 up bring strong wind along: 95 gives a wind speed of 38.5, while 0 gives 9.
QByteArray forecastBody(int weatherCode) {
  return QStringLiteral(R"({"current":{"temperature_2m":18.4,"apparent_temperature":17.9,"relative_humidity_2m":72,)"
                        R"("weather_code":%1,"is_day":1,"uv_index":3.2,"wind_speed_10m":%2,"wind_direction_10m":140}})")
      .arg(weatherCode)
      .arg(weatherCode >= 95 ? 38.5 : 9.0)
      .toUtf8();
}

using Feature = std::pair<platform::Coordinate, const char*>;

// A feed of point features; each gives its coordinates (longitude, latitude)
// and its properties as JSON text.
QByteArray featureCollection(const std::vector<Feature>& features) {
  // The properties text is inserted as it stands, so it must already be a valid JSON object. An
  // empty list yields an empty features array.
  QByteArray body = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < features.size(); ++i) {
    const auto& [at, properties] = features[i];
    // The comma goes before every feature but the first, since JSON allows none after the last.
    if (i > 0) body += ',';
    // GeoJSON puts longitude first, the reverse of Coordinate's order. QString::arg writes six
    // significant digits by default, so a longitude above 100 keeps at most three decimals.
    body += R"({"type":"Feature","properties":)" + QByteArray(properties) + R"(,"geometry":{"type":"Point",)" +
            QStringLiteral(R"("coordinates":[%1,%2,10]}})").arg(at.longitude).arg(at.latitude).toUtf8();
  }
  return body + "]}";
}

// Each quiet entry fails on one count only. This quake is the stronger of the two but roughly 390
// km from kTokyo; the next is weaker but about 65 km away.
const Feature kFarQuake{{34.69, 135.50}, R"({"mag":6.0,"place":"Osaka, Japan","code":"demo02"})"};
const Feature kNearQuake{{35.60, 140.35}, R"({"mag":5.1,"place":"20 km E of Chiba, Japan","code":"demo01"})"};
// About 40 km from kTokyo, so its Green level alone keeps it from mattering; the flood below is
// also near but Orange.
const Feature kWeakStorm{{35.40, 139.90},
                         R"({"eventtype":"TC","eventid":1102234,"alertlevel":"Green","country":"Japan"})"};
const Feature kNearFlood{{35.86, 139.65},
                         R"({"eventtype":"FL","eventid":1102233,"alertlevel":"Orange","country":"Japan"})"};
constexpr const char* kDisasterList = "/gdacsapi/api/events/geteventlist/SEARCH";

void serveFeeds(World& world) {
  world.feedServer.setReply(QStringLiteral("/v1/forecast"), {200, forecastBody(0)});
  world.feedServer.setReply(QString::fromLatin1(kQuakeFeed), {200, featureCollection({kFarQuake})});
  world.feedServer.setReply(QString::fromLatin1(kDisasterList), {200, featureCollection({kWeakStorm})});
}

// The name in the text must match the paired headset's, as the line carries no address. For 85 it
// reads "Nm 'Travel Headset' Battery 85% (classic)".
void logHeadsetBattery(const World& world, int percent) {
  world.systemLog.append({"bluetoothd", "com.apple.bluetooth", "CBPowerSource",
                          "Nm 'Travel Headset' Battery " + std::to_string(percent) + "% (classic)", std::nullopt});
}

// A new position fix a few metres away: the weather and disaster sources
// fetch their feeds again.
void nudgePosition(World& world, double metresNorth) {
  // One degree of latitude is about 111 km, so 100 metres adds some 0.0009 degrees. The offset
  // counts from kTokyo, not from the last position, so each call needs a different distance to
  // give a new fix.
  world.locationServices.moveTo({kTokyo.latitude + metresNorth / 111'000.0, kTokyo.longitude});
}

}  // namespace

// Five facts share the first moment, and they are added in the order in which they should happen.
void addStatusFacts(WorldScript& script, World& world) {
  const tk::Duration rest = tour::kDashboardAtRest;
  script.add({rest, "the battery is at 64 % and the machine runs on battery power", [&world] {
                world.powerSources.setDescription(platform::SimulatedPowerSources::battery(64, false, false));
              }});
  // The replies are in place before location access is granted, so the first fetch for a position
  // finds them.
  script.add({rest,
              "the forecast is clear; the quake feed lists an M6.0 quake at Osaka, too far to matter; the disaster "
              "list holds a Green storm, too weak to matter",
              [&world] { serveFeeds(world); }});
  // Before location access: the Wi-Fi source starts with it, and its first
  // report, which raises no alert, then already names the network.
  script.add({rest, "the machine is on the Wi-Fi network \"Office\"", [&world] {
                world.wifiClient.setHasInterface(true);
                world.wifiClient.setNetwork("Office");
              }});
  script.add({rest, "location access is granted and the machine is in Tokyo", [&world] {
                // The placemark and the fix are prepared first and access is granted last, so both
                // are ready once the grant takes effect.
                world.locationServices.setAutomaticPlacemarks(
                    std::vector<platform::Placemark>{platform::SimulatedLocationServices::town("Tokyo")});
                world.locationServices.setAutomaticFix(kTokyo);
                world.locationServices.setAuthorization(platform::LocationAuthorization::authorizedAlways);
              }});
  script.add({rest, "Bluetooth is on with a trackpad at 80 %; a headset is paired", [&world] {
                world.bluetoothLE.setPoweredOn(true);
                world.bluetoothLE.addAccessory({{kTrackpad, "Magic Trackpad"}, {80}});
                // Paired but not yet connected, which lets the connection come later as an event
                // of its own.
                world.bluetoothClassic.addPaired({kHeadset, "Travel Headset", false});
              }});

  const tk::Duration alerts = tour::kAlerts;
  script.add({alerts, "the machine leaves \"Office\" and joins the Wi-Fi network \"Home\"",
              [&world] { world.wifiClient.setNetwork("Home"); }});
  script.add({alerts + tk::seconds(4), "the system logs the headset's battery at 85 %; the trackpad's drops to 15 %",
              [&world] {
                // The headset's level is logged three seconds before it connects, so it is already
                // on record by then.
                logHeadsetBattery(world, 85);
                world.bluetoothLE.setLevel(kTrackpad, {15});
              }});
  script.add({alerts + tk::seconds(7), "the headset connects",
              [&world] { world.bluetoothClassic.connect(kHeadset); }});
  script.add({alerts + tk::seconds(11), "a thunderstorm moves in; a new position fix fetches the forecast again",
              [&world] {
                world.feedServer.setReply(QStringLiteral("/v1/forecast"), {200, forecastBody(95)});
                nudgePosition(world, 100);
              }});
  script.add({alerts + tk::seconds(15),
              "the quake feed adds an M5.1 quake 20 km east of Chiba and the disaster list an Orange-alert flood "
              "nearby; a new position fix fetches the feeds again",
              [&world] {
                // The earlier entries stay in both lists beside the new ones, as in a feed that
                // grows.
                world.feedServer.setReply(QString::fromLatin1(kQuakeFeed),
                                          {200, featureCollection({kNearQuake, kFarQuake})});
                world.feedServer.setReply(QString::fromLatin1(kDisasterList),
                                          {200, featureCollection({kNearFlood, kWeakStorm})});
                nudgePosition(world, 200);
              }});
  // One description changes the level from 64 to 65 and turns on both flags together.
  script.add({alerts + tk::seconds(21), "the charger is plugged in", [&world] {
                world.powerSources.setDescription(platform::SimulatedPowerSources::battery(65, true, true));
              }});
  // Counted back from the tour's end, so it moves along if the tour's length changes.
  script.add({tour::kEnd - tk::seconds(8), "the headset disconnects",
              [&world] { world.bluetoothClassic.disconnect(kHeadset); }});
}

}  // namespace demo

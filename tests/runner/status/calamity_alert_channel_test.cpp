/*
 * Tests the two calamity feeds at two levels. The parser tests build GeoJSON bodies around Tokyo
 * and check which features become alerts, with which id, kind and headline. The channel tests
 * serve such bodies from a local server, give the channel a position, and count requests and
 * events as the manual clock moves. Network answers need real time while the poll timers need
 * simulated time, so the tests wait for an answer before they advance again. An exact count comes
 * after settle(), so that a late extra would show.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "channels/calamity_alert_keys.h"
#include "macos/Runner/status/CalamityAlertChannel.h"
#include "status_feed_fixture.h"

namespace runner {

// GoogleTest finds this function through the namespace of its argument. It has to stand in
// `runner` itself, because inside the unnamed namespace it would not be found and a failure would
// not print the fields.
void PrintTo(const CalamityAlert& a, std::ostream* os) {
  *os << "{" << a.id << ", " << a.kind << ", " << a.headline << ", " << a.place << ", " << a.source << "}";
}

namespace {

const platform::Coordinate kTokyo{35.6762, 139.6503};

// The point `meters` due north of `from` on the sphere the distances use,
// as near as doubles go without passing it.
platform::Coordinate north(const platform::Coordinate& from, double meters) {
  // An arc divided by the radius is an angle in radians, here turned into degrees: 300 km is about
  // 2.7 degrees of latitude. Rounding can land a little beyond the distance, so the loop steps
  // back one double at a time; otherwise the case at exactly 300 km could fall outside.
  platform::Coordinate to{from.latitude + meters / platform::kEarthMeanRadiusMeters * 180.0 / std::numbers::pi,
                          from.longitude};
  while (platform::distanceMeters(from, to) > meters) to.latitude = std::nextafter(to.latitude, from.latitude);
  return to;
}

QJsonObject feature(const platform::Coordinate& at, QJsonObject properties) {
  // GeoJSON puts the longitude before the latitude. In the other order Tokyo would have a latitude
  // of 139.65.
  return QJsonObject{{"type", "Feature"},
                     {"properties", properties},
                     {"geometry", QJsonObject{{"type", "Point"}, {"coordinates", QJsonArray{at.longitude, at.latitude, 10}}}}};
}

// Takes plain JSON values and not objects, so a test can put something that is no map among the
// features.
QByteArray collection(const std::vector<QJsonValue>& features) {
  QJsonArray list;
  for (const QJsonValue& f : features) list.append(f);
  return QJsonDocument(QJsonObject{{"type", "FeatureCollection"}, {"features", list}}).toJson(QJsonDocument::Compact);
}

QJsonObject quake(double magnitude, const platform::Coordinate& at, QJsonObject extra = {}) {
  QJsonObject properties{{"mag", magnitude}, {"place", "10 km SE of Somewhere"}, {"code", "abc123"}};
  // An entry of `extra` replaces the default of the same key. An empty QJsonValue leaves the key
  // in place with null, which is not the same as a missing key.
  for (auto it = extra.begin(); it != extra.end(); ++it) properties[it.key()] = it.value();
  return feature(at, properties);
}

QJsonObject disaster(const char* level, const char* type, QJsonValue id, const platform::Coordinate& at,
                     QJsonObject extra = {}) {
  QJsonObject properties{{"alertlevel", level}, {"eventtype", type}, {"eventid", id}, {"country", "Japan"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) properties[it.key()] = it.value();
  return feature(at, properties);
}

CalamityAlert alert(std::string id, std::string kind, std::string headline, std::string place, std::string source) {
  return {std::move(id), std::move(kind), std::move(headline), std::move(place), std::move(source)};
}

TEST(CalamityFeedParserTest, ThreeHundredKilometresIsTheEdge) {
  // Confirms the helper itself: the later cases rely on 300 km lying within the limit and 300.1 km
  // beyond it.
  EXPECT_LE(platform::distanceMeters(kTokyo, north(kTokyo, 300'000)), 300'000);
  EXPECT_GT(platform::distanceMeters(kTokyo, north(kTokyo, 300'100)), 300'000);
}

TEST(CalamityFeedParserTest, KeepsNearbyQuakesOfAtLeastM45) {
  const auto edge = north(kTokyo, 300'000);
  struct Case {
    const char* name;
    QJsonValue feature;
    std::vector<CalamityAlert> expected;
  };
  // The id comes from `code`, then from `ids` with its commas kept, then from the place; a `code`
  // of 42 is not text and is passed over. The headline has one decimal, so 5 reads M5.0. A tsunami
  // value of 1 changes both the kind and the headline, while 0 changes neither. A magnitude given
  // as text or a missing place drops the feature.
  const std::vector<Case> cases{
      {"M4.5 at exactly 300 km", quake(4.5, edge),
       {alert("usgs-abc123", "earthquake", "M4.5 earthquake", "10 km SE of Somewhere", "usgs")}},
      {"M4.4", quake(4.4, kTokyo), {}},
      {"300.1 km", quake(6, north(kTokyo, 300'100)), {}},
      {"a whole magnitude", quake(5, kTokyo),
       {alert("usgs-abc123", "earthquake", "M5.0 earthquake", "10 km SE of Somewhere", "usgs")}},
      {"tsunami", quake(6.1, kTokyo, {{"tsunami", 1}}),
       {alert("usgs-abc123", "tsunami", "Tsunami risk: M6.1 earthquake", "10 km SE of Somewhere", "usgs")}},
      {"tsunami 0", quake(6.1, kTokyo, {{"tsunami", 0}}),
       {alert("usgs-abc123", "earthquake", "M6.1 earthquake", "10 km SE of Somewhere", "usgs")}},
      {"ids without code", quake(5.5, kTokyo, {{"code", QJsonValue()}, {"ids", ",us7000abcd,"}}),
       {alert("usgs-,us7000abcd,", "earthquake", "M5.5 earthquake", "10 km SE of Somewhere", "usgs")}},
      {"neither code nor ids", quake(5.5, kTokyo, {{"code", 42}}),
       {alert("usgs-10 km SE of Somewhere", "earthquake", "M5.5 earthquake", "10 km SE of Somewhere", "usgs")}},
      {"magnitude as text", quake(5, kTokyo, {{"mag", "5.0"}}), {}},
      {"no place", quake(5, kTokyo, {{"place", QJsonValue()}}), {}},
      {"not a map", QJsonValue(7), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalamityFeedParser::parseUsgs(collection({c.feature}), kTokyo), c.expected) << c.name;
  }
}

TEST(CalamityFeedParserTest, KeepsNearbyOrangeAndRedDisasters) {
  struct Case {
    const char* name;
    QJsonValue feature;
    std::vector<CalamityAlert> expected;
  };
  // Orange gives "Warning:" and Red gives "Severe"; the level has to match in case. An id may be
  // text or a whole number that fits 64 bits: 12.0 becomes gdacs-12, while 1.5, 1e30 and true are
  // refused. An unknown event type becomes a general disaster, but one that is not text drops the
  // feature. A missing country only leaves the place empty.
  const std::vector<Case> cases{
      {"Orange flood", disaster("Orange", "FL", 1000123, kTokyo),
       {alert("gdacs-1000123", "flood", "Warning: flood", "Japan", "gdacs")}},
      {"Red unknown type", disaster("Red", "XX", "77", kTokyo),
       {alert("gdacs-77", "disaster", "Severe disaster event", "Japan", "gdacs")}},
      {"Red earthquake", disaster("Red", "EQ", 5, kTokyo),
       {alert("gdacs-5", "earthquake", "Severe earthquake", "Japan", "gdacs")}},
      {"Orange volcano", disaster("Orange", "VO", 6, kTokyo),
       {alert("gdacs-6", "volcano", "Warning: volcanic activity", "Japan", "gdacs")}},
      {"Green", disaster("Green", "FL", 1, kTokyo), {}},
      {"lower-case level", disaster("orange", "FL", 1, kTokyo), {}},
      {"no country", disaster("Orange", "TC", 9, kTokyo, {{"country", QJsonValue()}}),
       {alert("gdacs-9", "cyclone", "Warning: cyclone", "", "gdacs")}},
      {"id a whole real", disaster("Orange", "WF", 12.0, kTokyo),
       {alert("gdacs-12", "wildfire", "Warning: wildfire", "Japan", "gdacs")}},
      {"id a fraction", disaster("Orange", "DR", 1.5, kTokyo), {}},
      {"id beyond 64 bits", disaster("Orange", "DR", 1e30, kTokyo), {}},
      {"id a map", disaster("Orange", "DR", QJsonObject{{"a", 1}}, kTokyo), {}},
      {"id a list", disaster("Orange", "DR", QJsonArray{1}, kTokyo), {}},
      {"id a boolean", disaster("Orange", "DR", true, kTokyo), {}},
      {"id null", disaster("Orange", "DR", QJsonValue(), kTokyo), {}},
      {"far away", disaster("Red", "EQ", 5, north(kTokyo, 400'000)), {}},
      {"event type not text", disaster("Red", "EQ", 5, kTokyo, {{"eventtype", 3}}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalamityFeedParser::parseGdacs(collection({c.feature}), kTokyo), c.expected) << c.name;
  }
  // Tests a missing id apart from a null one. toObject returns a copy, so the changed properties
  // have to be put back into the feature.
  QJsonObject noId = disaster("Red", "EQ", 5, kTokyo);
  QJsonObject properties = noId["properties"].toObject();
  properties.remove("eventid");
  noId["properties"] = properties;
  EXPECT_TRUE(CalamityFeedParser::parseGdacs(collection({noId}), kTokyo).empty());
}

TEST(CalamityFeedParserTest, ABadFeatureIsSkippedAloneAndABadBodyGivesNothing) {
  QJsonObject badGeometry = quake(5, kTokyo);
  // The first coordinate is itself a list where a number is expected; the next feature has a
  // longitude but no latitude.
  badGeometry["geometry"] = QJsonObject{{"coordinates", QJsonArray{QJsonArray{139.6, 35.6}}}};
  QJsonObject shortCoordinates = quake(5, kTokyo);
  shortCoordinates["geometry"] = QJsonObject{{"coordinates", QJsonArray{139.6}}};
  // The two bad features stand between the good ones, so stopping at the first error would lose
  // the quake with code b.
  const QByteArray body =
      collection({quake(5, kTokyo, {{"code", "a"}}), badGeometry, shortCoordinates, quake(6, kTokyo, {{"code", "b"}})});
  const auto alerts = CalamityFeedParser::parseUsgs(body, kTokyo);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].id, "usgs-a");
  EXPECT_EQ(alerts[1].id, "usgs-b");

  // In turn: an empty body, a list at the top, features that are a map, no features at all, and
  // JSON that breaks off.
  for (const QByteArray& bad : {QByteArray(""), QByteArray("[1]"), QByteArray(R"({"features":{}})"),
                                QByteArray(R"({"type":"FeatureCollection"})"), QByteArray(R"({"features":[)")}) {
    EXPECT_TRUE(CalamityFeedParser::parseUsgs(bad, kTokyo).empty()) << bad.toStdString();
  }
}

class CalamityAlertChannelTest : public testing_support::StatusFeedTest {
 protected:
  void SetUp() override {
    StatusFeedTest::SetUp();
    serve(ui::calamity_alert::kUpdatesChannel, channel);
    // Each feed holds one feature that passes and one that is filtered out, by distance here and
    // by the Green level below. One answered poll is therefore exactly one event, which the counts
    // in the tests rely on.
    server.setReply(QLatin1String(CalamityAlertChannel::kUsgsPath),
                    {200, collection({quake(5, kTokyo), quake(5, north(kTokyo, 500'000), {{"code", "far"}})})});
    server.setReply(QLatin1String(CalamityAlertChannel::kGdacsPath),
                    {200, collection({disaster("Orange", "FL", 1000123, kTokyo), disaster("Green", "EQ", 2, kTokyo)})});
  }
  std::size_t requestsOf(const char* path) const {
    std::size_t count = 0;
    for (const QByteArray& r : server.requests()) count += r == path ? 1 : 0;
    return count;
  }
  // Returns at `count` or more events, so a test that needs the exact number compares the size as
  // well.
  bool waitForEvents(std::size_t count) { return pumpUntil([&] { return events.size() >= count; }); }

  // Both feeds get the address of the same server and are told apart by their paths.
  CalamityAlertChannel channel{http, provider, scheduler, server.baseAddress(), server.baseAddress()};
  // Made by the channel's own eventFor, so the first test also compares this event with a map
  // written out by hand.
  const tk::Value quakeEvent = CalamityAlertChannel::eventFor(
      alert("usgs-abc123", "earthquake", "M5.0 earthquake", "10 km SE of Somewhere", "usgs"));
  const tk::Value floodEvent =
      CalamityAlertChannel::eventFor(alert("gdacs-1000123", "flood", "Warning: flood", "Japan", "gdacs"));
};

TEST_F(CalamityAlertChannelTest, PollsBothFeedsOnTheirPeriodsAndAtEveryFix) {
  listen();
  // The position is what starts the first polls; the listen before it requests nothing.
  fix(kTokyo);
  ASSERT_TRUE(waitForEvents(2));
  settle();
  // The two feeds answer independently, in either order.
  EXPECT_THAT(events, testing::UnorderedElementsAre(quakeEvent, floodEvent));
  EXPECT_EQ(quakeEvent, tk::Value(tk::mapOf({{"id", "usgs-abc123"},
                                            {"kind", "earthquake"},
                                            {"headline", "M5.0 earthquake"},
                                            {"place", "10 km SE of Somewhere"},
                                            {"source", "usgs"}})));

  // Every minute the quake again, with the same id; the disasters every five.
  scheduler.advance(CalamityAlertChannel::kUsgsPollInterval);
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(events[2], quakeEvent);
  EXPECT_EQ(requestsOf(CalamityAlertChannel::kGdacsPath), 1u);
  // Two events came at the fix and one with each minute, so minute 2 waits for 4 and minute 4 for
  // 6. Minute 5 brings the disaster as well: 5 + 2 + 1 = 8. The wait comes before the next
  // advance, because a new poll cancels one of the same feed that is still running.
  for (std::size_t minute = 2; minute <= 5; ++minute) {
    scheduler.advance(CalamityAlertChannel::kUsgsPollInterval);
    // At the fifth minute the disaster feed too.
    ASSERT_TRUE(waitForEvents(minute + 2 + (minute == 5 ? 1 : 0)));
  }
  settle();
  EXPECT_EQ(events.size(), 8u);
  // One quake request at the fix and five by the minute make 6; one disaster request at the fix
  // and one at the fifth minute make 2.
  EXPECT_EQ(requestsOf(CalamityAlertChannel::kUsgsPath), 6u);
  EXPECT_EQ(requestsOf(CalamityAlertChannel::kGdacsPath), 2u);

  cancel();
  EXPECT_EQ(scheduler.pendingTimerCount(), 1u);  // the provider's poll only
  server.clearRequests();
  // The longer of the two periods, so a timer left over from either feed would have made a
  // request.
  scheduler.advance(CalamityAlertChannel::kGdacsPollInterval);
  settle();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CalamityAlertChannelTest, WithoutAPositionNothingIsRequested) {
  listen();
  // Timers of both feeds come due in this time, and without a position they have nothing to ask
  // for.
  scheduler.advance(CalamityAlertChannel::kGdacsPollInterval);
  settle();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(CalamityAlertChannelTest, AFailedPollIsNotRetried) {
  // One feed answers in full with a body that is not JSON, the other breaks off during delivery,
  // so both a parse failure and a transfer failure are covered.
  server.setReply(QLatin1String(CalamityAlertChannel::kUsgsPath), {200, "not json"});
  server.setReply(QLatin1String(CalamityAlertChannel::kGdacsPath), {200, "x", platform::CannedHttpServer::Reply::Delivery::cutOff});
  listen();
  fix(kTokyo);
  ASSERT_TRUE(pumpUntil([&] { return server.requests().size() == 2; }));
  // Stops one second before the next regular poll, so a third request could only be a retry.
  scheduler.advance(CalamityAlertChannel::kUsgsPollInterval - tk::seconds(1));
  settle();
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(events.empty());
}

TEST_F(CalamityAlertChannelTest, EachListenAddsAListenerAndAfterACancelPollsSendNothing) {
  listen();
  fix(kTokyo);
  ASSERT_TRUE(waitForEvents(2));
  cancel();
  listen();  // polls at once: a position is known
  ASSERT_TRUE(waitForEvents(4));
  settle();
  cancel();
  server.clearRequests();
  // Two listeners: a fix polls each feed twice, the first of each cancelled
  // by the second; nobody listens, so nothing is sent.
  location.moveTo(kTokyo);
  // Waits for at least two requests and not four, since a cancelled one may end before the server
  // sees it.
  ASSERT_TRUE(pumpUntil([&] { return server.requests().size() >= 2; }));
  settle();
  // The four events are two from each listen; the polls after the last cancel add none.
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(scheduler.pendingTimerCount(), 1u);
}

}  // namespace
}  // namespace runner

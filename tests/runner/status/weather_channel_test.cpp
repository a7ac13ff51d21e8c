/*
 * Runs the weather channel against a canned HTTP server on this machine, with position and time
 * moved by hand. A new fix, a new listen or the hourly timer starts a fetch; the reply is parsed
 * into one event for the listener, or into a single pending retry when it can't be used. Tests set
 * the reply before they trigger the fetch, wait for the request or event, then call settle()
 * before they check that nothing more came.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "channels/weather_keys.h"
#include "macos/Runner/status/WeatherChannel.h"
#include "status_feed_fixture.h"

namespace runner {
namespace {

using Delivery = platform::CannedHttpServer::Reply::Delivery;

// Four decimals in both values, which the request must carry unchanged:
// latitude=48.8566&longitude=2.3522.
const platform::Coordinate kParis{48.8566, 2.3522};

// Builds a complete reply with the code and the day flag filled in as numbers: 95 is written as
// 95, 95.5 keeps its fraction and 1e30 becomes 1e+30. `extra` lands right behind the wind
// direction, so it has to bring its own leading comma.
QByteArray forecast(double code, double isDay = 1, const char* extra = "") {
  return QStringLiteral(R"({"latitude":48.86,"current":{"time":"2024-03-01T09:00","temperature_2m":12.5,)"
                        R"("apparent_temperature":10.25,"relative_humidity_2m":81,"weather_code":%1,"is_day":%2,)"
                        R"("uv_index":1.5,"wind_speed_10m":14.4,"wind_direction_10m":225%3}})")
      .arg(code)
      .arg(isDay)
      .arg(QLatin1String(extra))
      .toUtf8();
}

class WeatherChannelTest : public testing_support::StatusFeedTest {
 protected:
  // Leaves a valid forecast in place, so a test that says nothing about the reply gets weather
  // code 0. A test that needs another answer calls reply() before the fetch starts.
  void SetUp() override {
    StatusFeedTest::SetUp();
    serve(ui::weather::kUpdatesChannel, channel);
    reply(forecast(0));
  }
  void reply(const QByteArray& body, int status = 200, Delivery delivery = Delivery::whole) {
    server.setReply(QLatin1String(WeatherChannel::kForecastPath), {status, body, delivery});
  }
  // Listens and gives the first fix; the fetch it starts is answered.
  void listenAt(const platform::Coordinate& position) {
    // The listener comes first because an event is sent only while somebody listens; a fix given
    // earlier could fetch without leaving an event.
    listen();
    fix(position);
  }
  // Waits for at least `count` events, so it can't show that there were no more. Tests that need
  // an exact number settle() and compare the size afterwards.
  bool waitForEvents(std::size_t count) { return pumpUntil([&] { return events.size() >= count; }); }
  // A request that has reached the server says nothing yet about its reply having been handled;
  // checks on the outcome need a further wait.
  bool waitForRequests(std::size_t count) { return pumpUntil([&] { return server.requests().size() >= count; }); }

  // Built with the fixture, before SetUp() runs, so the server's address must be known by then.
  WeatherChannel channel{http, provider, scheduler, server.baseAddress()};
};

TEST_F(WeatherChannelTest, AsksForTheEightFieldsAndSendsThePresentWeather) {
  listenAt(kParis);
  ASSERT_TRUE(waitForEvents(1));
  // Compared as one string, so the order of the fields and the unit at the end count as well.
  EXPECT_EQ(server.requests().front(),
            "/v1/forecast?latitude=48.8566&longitude=2.3522&current=temperature_2m,apparent_temperature,"
            "relative_humidity_2m,weather_code,is_day,uv_index,wind_speed_10m,wind_direction_10m"
            "&temperature_unit=celsius");
  // Humidity and wind direction arrive as the whole numbers 81 and 225 but are expected as
  // doubles, while the weather code is expected as an integer. The place name is present as a null
  // value until a name is known.
  EXPECT_EQ(events[0], tk::Value(tk::mapOf({{"temperatureCelsius", 12.5},
                                            {"apparentTemperatureCelsius", 10.25},
                                            {"humidityPercent", 81.0},
                                            {"weatherCode", 0},
                                            {"isSevere", false},
                                            {"isDay", true},
                                            {"uvIndex", 1.5},
                                            {"windSpeedKmh", 14.4},
                                            {"windDirectionDegrees", 225.0},
                                            {"placeName", tk::Value()}})));

  // The geocoded name brings a second fetch, which carries it.
  location.answerGeocodes(std::vector<platform::Placemark>{{"Paris", std::nullopt}});
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(*events[1].find("placeName"), tk::Value("Paris"));
}

TEST_F(WeatherChannelTest, WritesCoordinatesInTheirShortestForm) {
  const QUrl base(QStringLiteral("http://127.0.0.1:8080"));
  // A whole degree keeps one decimal, 52.0 and not 52, and a negative value keeps its sign.
  const auto whole = WeatherChannel::requestUrl(base, {52.0, -0.5});
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->query().startsWith(QStringLiteral("latitude=52.0&longitude=-0.5&"))) << whole->query().toStdString();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One coordinate that is not finite is enough to get no URL at all, whichever of the two it is.
  EXPECT_FALSE(WeatherChannel::requestUrl(base, {nan, 2.0}));
  EXPECT_FALSE(WeatherChannel::requestUrl(base, {48.0, inf}));
}

TEST_F(WeatherChannelTest, ReadsTheCodeTheDayAndTheSeverity) {
  struct Case {
    double code;
    double isDay;
    bool severe;
    bool day;
  };
  // 65 is severe while 63 is not, so the severity isn't a matter of the 90s alone. The last row
  // gives the day flag as 2 and expects false: only 1 means day.
  for (const Case& c : {Case{95, 1, true, true}, Case{63, 0, false, false}, Case{99, 1.0, true, true},
                        Case{65, 2, true, false}}) {
    const auto event = WeatherChannel::parseReply(forecast(c.code, c.isDay));
    // Stops the test before the empty result would be dereferenced below.
    ASSERT_TRUE(event) << c.code;
    EXPECT_EQ(event->at(tk::Value("isSevere")), tk::Value(c.severe)) << c.code;
    EXPECT_EQ(event->at(tk::Value("isDay")), tk::Value(c.day)) << c.code;
    EXPECT_EQ(event->at(tk::Value("weatherCode")), tk::Value(static_cast<int>(c.code))) << c.code;
  }
}

TEST_F(WeatherChannelTest, ABadBodySendsNothingAndRetriesOnceAMinuteLater) {
  // The comma goes with the field, so the text is still valid JSON and is refused for the missing
  // field, not for its syntax.
  const QByteArray withoutUv = forecast(0).replace(R"("uv_index":1.5,)", "");
  const QByteArray textField = forecast(0).replace(R"("uv_index":1.5)", R"("uv_index":"1.5")");
  const QByteArray currentNotAMap = R"({"current":[1,2,3]})";
  struct Case {
    const char* name;
    QByteArray body;
    Delivery delivery;
  };
  // The oversized body is a good forecast behind spaces, which JSON allows, so its length alone
  // makes it fail. The last two are well-formed numbers that don't fit an integer code: one has a
  // fraction, the other is far too large.
  const std::vector<Case> cases{
      {"no uv_index", withoutUv, Delivery::whole},
      {"current not a map", currentNotAMap, Delivery::whole},
      {"a field as text", textField, Delivery::whole},
      {"a top-level list", R"([{"current":{}}])", Delivery::whole},
      {"empty", "", Delivery::whole},
      {"not JSON", "<html>Bad gateway</html>", Delivery::whole},
      {"cut off", forecast(0), Delivery::cutOff},
      {"oversized", QByteArray(platform::QtHttpClient::kMaxBodyBytes + 10, ' ') + forecast(0), Delivery::whole},
      {"weather_code 95.5", forecast(95.5), Delivery::whole},
      {"weather_code beyond an integer", forecast(1e30), Delivery::whole},
  };
  // One listen serves all the cases, so each must end with no events and no retry left over for
  // the next.
  listen();
  for (const Case& c : cases) {
    reply(c.body, 200, c.delivery);
    server.clearRequests();
    // The position is the same in each case; a repeated fix still starts a fetch.
    location.moveTo(kParis);
    ASSERT_TRUE(waitForRequests(1)) << c.name;
    // The pending retry is the sign that the bad reply has been dealt with. Checking for no events
    // any earlier would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return channel.hasPendingRetry(); })) << c.name;
    EXPECT_TRUE(events.empty()) << c.name;
    // The retry asks again for the same place, a minute later, once.
    scheduler.advance(WeatherChannel::kRetryDelay - tk::seconds(1));
    // The clock now stands one second short of the retry, so a request that was sent too early
    // would show up here.
    settle();
    EXPECT_EQ(server.requests().size(), 1u) << c.name;
    // Set before the last second passes, so that the retry itself gets the good forecast.
    reply(forecast(3));
    scheduler.advance(tk::seconds(1));
    ASSERT_TRUE(waitForEvents(1)) << c.name;
    // Two in all: the failed fetch and its one retry.
    EXPECT_EQ(server.requests().size(), 2u) << c.name;
    EXPECT_EQ(server.requests()[0], server.requests()[1]) << c.name;
    EXPECT_FALSE(channel.hasPendingRetry()) << c.name;
    events.clear();
  }
}

// The body decides and not the status: a readable forecast sent with 500 becomes an event like any
// other.
TEST_F(WeatherChannelTest, AnErrorStatusWithAForecastIsAForecast) {
  reply(forecast(95), 500);
  listenAt(kParis);
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(*events[0].find("isSevere"), tk::Value(true));
}

TEST_F(WeatherChannelTest, ASecondFailureAddsNoTimerAndASuccessEndsTheRetry) {
  reply("nope");
  listenAt(kParis);
  ASSERT_TRUE(pumpUntil([&] { return channel.hasPendingRetry(); }));
  // Counts the timers with the first retry already among them, so a second retry would raise the
  // number.
  const std::size_t timers = scheduler.pendingTimerCount();
  // The geocoded name starts another fetch, which fails too.
  location.answerGeocodes(std::vector<platform::Placemark>{{"Paris", std::nullopt}});
  ASSERT_TRUE(waitForRequests(2));
  settle();
  EXPECT_EQ(scheduler.pendingTimerCount(), timers);

  // A success before the retry fires cancels it.
  reply(forecast(1));
  scheduler.advance(WeatherChannel::kPollInterval);
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_FALSE(channel.hasPendingRetry());
}

TEST_F(WeatherChannelTest, OfABurstOnlyTheLastCompletes) {
  listenAt(kParis);
  location.moveTo({48.0, 2.0});
  location.moveTo({47.0, 1.0});
  // The three fixes follow each other with no wait in between, so the later ones overtake the
  // first fetch. How many requests reach the server is left open; only the last one and the number
  // of events are checked.
  ASSERT_TRUE(waitForEvents(1));
  settle();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(server.requests().back().contains("latitude=47.0&longitude=1.0"));
}

TEST_F(WeatherChannelTest, ListeningAgainFetchesAtOnceWithoutASecondListener) {
  listenAt(kParis);
  ASSERT_TRUE(waitForEvents(1));
  cancel();
  EXPECT_EQ(scheduler.pendingTimerCount(), 1u);  // the provider's half-hourly poll only
  listen();
  // No new fix is given here: the position known from before is enough for the fetch.
  ASSERT_TRUE(waitForEvents(2));
  settle();
  EXPECT_EQ(server.requests().size(), 2u);
  // One listener: a new fix fetches once.
  location.moveTo(kParis);
  ASSERT_TRUE(waitForEvents(3));
  settle();
  EXPECT_EQ(server.requests().size(), 3u);
  // The hourly fetch.
  scheduler.advance(WeatherChannel::kPollInterval);
  // Asks for at least four, without the exact count used above.
  ASSERT_TRUE(waitForEvents(4));
}

TEST_F(WeatherChannelTest, AfterACancelAFixStillFetchesButSendsAndRetriesNothing) {
  listenAt(kParis);
  ASSERT_TRUE(waitForEvents(1));
  cancel();
  reply("nope");
  location.moveTo(kParis);
  ASSERT_TRUE(waitForRequests(2));
  settle();
  // The same bad body would leave a retry pending if somebody were listening.
  EXPECT_FALSE(channel.hasPendingRetry());
  reply(forecast(2));
  location.moveTo(kParis);
  ASSERT_TRUE(waitForRequests(3));
  settle();
  // The one event is from before the cancel; the good reply to the third request added none.
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(*events[0].find("placeName"), tk::Value());
}

TEST_F(WeatherChannelTest, WithoutAPositionNothingIsRequested) {
  location.setAuthorization(platform::LocationAuthorization::denied);
  listen();
  // A whole poll interval passes, so the hourly timer is shown to ask for nothing either.
  scheduler.advance(WeatherChannel::kPollInterval);
  settle();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace runner

/*
 * Feeds hand-built channel values to the status readers and checks which come back as a snapshot
 * and which come back empty, then checks the values derived from those snapshots and the streams
 * that deliver them. Each reader test starts from a well-formed map made by a small builder,
 * spoils one key at a time and hands the rows to a shared table check. The stream tests replay
 * events from a recording host handler over a bus, so malformed maps can be seen to be skipped
 * while a later good one still arrives. Messages move only when the scheduler is run, so the
 * stream helper runs it after listening, after sending and after cancelling.
 */
#include "ui/providers/status/status_providers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "channels/battery_keys.h"
#include "channels/bluetooth_battery_keys.h"
#include "channels/bluetooth_classic_keys.h"
#include "channels/calamity_alert_keys.h"
#include "channels/privacy_activity_keys.h"
#include "channels/weather_keys.h"
#include "channels/wifi_connection_keys.h"
#include "ui/channel_host_fixture.h"

namespace ui {
namespace {

using tk::Value;
using tk::ValueList;
using tk::ValueMap;

// Converting infinity or NaN to an integer is undefined in C++, so a reader that rounds has to
// refuse both; the tables below expect an empty result for them.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of a reader table: an input and whether the reader keeps it.
struct Row {
  // Printed when the row fails. Only the pointer is stored, so the text must outlive the row; the
  // tables pass string literals.
  const char* name;
  Value input;
  bool kept;
};

// A row the reader must drop.
Row dropped(const char* name, ValueMap input) { return Row{name, Value(std::move(input)), false}; }

// Compares only whether the optional holds a value, not what it holds, so the tests check the
// parsed fields separately. EXPECT rather than ASSERT lets the remaining rows run after a
// mismatch, and the row name tells them apart.
template <typename Parse>
void expectKept(Parse parse, const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(parse(row.input).has_value(), row.kept) << row.name;
}

// Built anew on each call, so a key spoiled for one row cannot leak into the next. 0.875 is exact
// in binary and stands for 87.5 percent, a tie that must round to 88.
ValueMap battery() {
  return tk::mapOf({{"percentage", 0.875}, {"isCharging", true}, {"isCharged", false}, {"isOnACPower", true}});
}

// The integer 1 is accepted as a percentage because the reader takes both number kinds, yet the
// same 1 is refused for isCharging: numbers are not read as booleans. 1e300 is finite but far
// beyond any built-in integer type, so checking for NaN and infinity alone would not be enough.
TEST(BatteryReader, KeepsOnlyCompleteSnapshots) {
  expectKept(parseBatterySnapshot, {
                                       {"good", battery(), true},
                                       {"extra key", with(battery(), "cycleCount", 3), true},
                                       {"integer percentage", with(battery(), "percentage", 1), true},
                                       {"percentage missing", without(battery(), "percentage"), false},
                                       {"isCharging missing", without(battery(), "isCharging"), false},
                                       {"isCharged missing", without(battery(), "isCharged"), false},
                                       {"isOnACPower missing", without(battery(), "isOnACPower"), false},
                                       {"percentage null", with(battery(), "percentage", Value()), false},
                                       {"percentage text", with(battery(), "percentage", "0.5"), false},
                                       {"isCharging number", with(battery(), "isCharging", 1), false},
                                       {"percentage NaN", with(battery(), "percentage", kNaN), false},
                                       {"percentage infinite", with(battery(), "percentage", kInf), false},
                                       {"percentage 1e300", with(battery(), "percentage", 1e300), false},
                                       {"a list", Value(ValueList{Value(battery())}), false},
                                   });
  // The table shows only that something was returned; this checks the fields themselves. isCharged
  // is the one false flag, so a reader that mixed it up with a neighbour would fail here.
  auto snapshot = parseBatterySnapshot(battery());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(*snapshot, (BatterySnapshot{0.875, true, false, true}));
}

// 0.125 gives 12.5 and 0.875 gives 87.5, both exact in binary. Rounding ties to even would give 12
// and 88, so the 0.125 line is the one that tells the two rules apart, while cutting off the
// fraction would fail both.
TEST(BatteryReader, RoundsThePercentageHalvesAwayFromZero) {
  EXPECT_EQ(parseBatterySnapshot(with(battery(), "percentage", 0.875))->percentageRounded(), 88);
  EXPECT_EQ(parseBatterySnapshot(with(battery(), "percentage", 0.125))->percentageRounded(), 13);
  EXPECT_EQ(parseBatterySnapshot(with(battery(), "percentage", 1))->percentageRounded(), 100);
}

// The percentage is a Value rather than a number so that rows can put null, text or NaN under the
// same key.
Value device(const char* name, Value percent) { return tk::mapOf({{"name", name}, {"batteryPercent", percent}}); }

// The list is all or nothing: the row without a name has a good Keyboard next to the bad entry and
// still yields nothing. An empty list is a valid answer and must not be confused with a refused
// one.
TEST(BluetoothBatteryReader, OneBadElementDropsTheList) {
  expectKept(parseBluetoothBatteries,
             {
                 {"empty", Value(ValueList{}), true},
                 {"two devices", Value(ValueList{device("Keyboard", 80), device("Mouse", 12)}), true},
                 {"extra key", Value(ValueList{Value(with(*device("Mouse", 12).toMap(), "rssi", -40))}), true},
                 {"without name", Value(ValueList{device("Keyboard", 80), Value(tk::mapOf({{"batteryPercent", 5}}))}),
                  false},
                 {"without percent", Value(ValueList{Value(tk::mapOf({{"name", "Mouse"}}))}), false},
                 {"null percent", Value(ValueList{device("Mouse", Value())}), false},
                 {"text percent", Value(ValueList{device("Mouse", "12")}), false},
                 {"name a number", Value(ValueList{Value(tk::mapOf({{"name", 3}, {"batteryPercent", 5}}))}), false},
                 {"element not a map", Value(ValueList{Value("Mouse")}), false},
                 {"NaN percent", Value(ValueList{device("Mouse", kNaN)}), false},
                 {"infinite percent", Value(ValueList{device("Mouse", kInf)}), false},
                 {"1e300 percent", Value(ValueList{device("Mouse", 1e300)}), false},
                 {"a map", device("Mouse", 12), false},
             });
  // 4.5 becomes 5 and -0.5 becomes -1, so ties move away from zero on both sides; rounding ties to
  // even would give 4 and 0. The negative result also shows that the reader does not clamp at
  // zero.
  auto devices = parseBluetoothBatteries(Value(ValueList{device("Buds", 4.5), device("Pen", -0.5)}));
  ASSERT_TRUE(devices);
  EXPECT_EQ(*devices, (std::vector<BluetoothDeviceBattery>{{"Buds", 5}, {"Pen", -1}}));
}

ValueMap classic() { return tk::mapOf({{"name", "Headphones"}, {"connected", true}, {"batteryPercent", 70}}); }

// A batteryPercent that is missing or null keeps the event, but one that is present and unusable,
// such as text or NaN, drops the whole event and not just the percentage.
TEST(BluetoothClassicReader, TheBatteryMayBeLeftOut) {
  expectKept(parseBluetoothClassicEvent, {
                                             {"good", classic(), true},
                                             {"extra key", with(classic(), "address", "aa:bb"), true},
                                             {"name missing", without(classic(), "name"), false},
                                             {"connected missing", without(classic(), "connected"), false},
                                             {"connected null", with(classic(), "connected", Value()), false},
                                             {"name a list", with(classic(), "name", ValueList{}), false},
                                             {"percent text", with(classic(), "batteryPercent", "70"), false},
                                             {"percent NaN", with(classic(), "batteryPercent", kNaN), false},
                                             {"percent infinite", with(classic(), "batteryPercent", -kInf), false},
                                             {"percent 1e300", with(classic(), "batteryPercent", 1e300), false},
                                         });
  EXPECT_EQ(parseBluetoothClassicEvent(classic())->batteryPercent, 70);
  // A real is accepted as well as an integer, and 69.5 goes up to 70 where cutting off the
  // fraction would give 69.
  EXPECT_EQ(parseBluetoothClassicEvent(with(classic(), "batteryPercent", 69.5))->batteryPercent, 70);
  // Comparing with std::nullopt keeps an absent reading apart from a reading of 0, which would
  // mean an empty battery.
  EXPECT_EQ(parseBluetoothClassicEvent(without(classic(), "batteryPercent"))->batteryPercent, std::nullopt);
  EXPECT_EQ(parseBluetoothClassicEvent(with(classic(), "batteryPercent", Value()))->batteryPercent, std::nullopt);
}

ValueMap wifi() { return tk::mapOf({{"name", "Home"}, {"connected", true}, {"baseline", true}}); }

// The default fills in for absence, not for a wrong type: a missing or null baseline reads as
// false, while the number 1 under that key drops the event.
TEST(WiFiReader, BaselineDefaultsToFalse) {
  expectKept(parseWiFiConnectionEvent, {
                                           {"good", wifi(), true},
                                           {"extra key", with(wifi(), "rssi", -50), true},
                                           {"name missing", without(wifi(), "name"), false},
                                           {"connected missing", without(wifi(), "connected"), false},
                                           {"connected text", with(wifi(), "connected", "yes"), false},
                                           {"baseline a number", with(wifi(), "baseline", 1), false},
                                           {"name null", with(wifi(), "name", Value()), false},
                                       });
  EXPECT_TRUE(parseWiFiConnectionEvent(wifi())->baseline);
  EXPECT_FALSE(parseWiFiConnectionEvent(without(wifi(), "baseline"))->baseline);
  EXPECT_FALSE(parseWiFiConnectionEvent(with(wifi(), "baseline", Value()))->baseline);
}

// humidityPercent is an integer here and is read as a real, but weatherCode has to stay an
// integer: written as 61.0 it would make this base event itself be refused.
ValueMap weatherEvent() {
  return tk::mapOf({{"temperatureCelsius", 21.5},
                    {"apparentTemperatureCelsius", 20.0},
                    {"humidityPercent", 60},
                    {"uvIndex", 3.2},
                    {"windSpeedKmh", 12.0},
                    {"windDirectionDegrees", 270.0},
                    {"weatherCode", 61},
                    {"isSevere", false},
                    {"isDay", true},
                    {"placeName", "Lyon"}});
}

// The reader looks at the kind of the code and not just its size, so 61.0 is refused although it
// equals 61. placeName may be missing or null, but if it holds something, that must be text.
TEST(WeatherReader, TheCodeMustBeATrueInteger) {
  std::vector<Row> rows = {
      {"good", weatherEvent(), true},
      {"extra key", with(weatherEvent(), "pressure", 1013.0), true},
      {"place null", with(weatherEvent(), "placeName", Value()), true},
      {"place missing", without(weatherEvent(), "placeName"), true},
      {"place a number", with(weatherEvent(), "placeName", 5), false},
      {"code as a real", with(weatherEvent(), "weatherCode", 61.0), false},
      {"code as text", with(weatherEvent(), "weatherCode", "61"), false},
      {"isSevere missing", without(weatherEvent(), "isSevere"), false},
      {"isDay null", with(weatherEvent(), "isDay", Value()), false},
  };
  // Six of the keys give five rows each and weatherCode gives one, 31 in all. Rows made here carry
  // the key as their name, so a failure message points to the key.
  for (const char* key : {"temperatureCelsius", "apparentTemperatureCelsius", "humidityPercent", "uvIndex",
                          "windSpeedKmh", "windDirectionDegrees", "weatherCode"}) {
    rows.push_back(dropped(key, without(weatherEvent(), key)));
    // The code gets only the missing-key row here because a real and a text are already tried for
    // it above. The comparison goes through std::string since comparing two character pointers
    // would compare addresses, not letters.
    if (std::string(key) == "weatherCode") continue;
    rows.push_back(dropped(key, with(weatherEvent(), key, kNaN)));
    rows.push_back(dropped(key, with(weatherEvent(), key, kInf)));
    rows.push_back(dropped(key, with(weatherEvent(), key, 1e300)));
    rows.push_back(dropped(key, with(weatherEvent(), key, "1")));
  }
  expectKept(parseWeatherSnapshot, rows);

  auto snapshot = parseWeatherSnapshot(weatherEvent());
  ASSERT_TRUE(snapshot);
  // The field order differs from that of the map: the code 61 and the two flags come before the UV
  // index and the wind values. The humidity was sent as the integer 60 and comes out as 60.0.
  EXPECT_EQ(*snapshot, (WeatherSnapshot{21.5, 20.0, 60.0, 61, false, true, 3.2, 12.0, 270.0, "Lyon"}));
  // Carries a parsed code on into the word lookup. 81 and 85 lie inside the spans 80 to 82 and 83
  // to 86, whose ends are checked in the glyph table further down.
  EXPECT_EQ(weatherConditionWord(parseWeatherSnapshot(with(weatherEvent(), "weatherCode", 81))->weatherCode), "Rain");
  EXPECT_EQ(weatherConditionWord(parseWeatherSnapshot(with(weatherEvent(), "weatherCode", 85))->weatherCode), "Snow");
}

ValueMap calamity() {
  return tk::mapOf({{"id", "usgs-1"}, {"kind", "earthquake"}, {"headline", "M 5.1"}, {"place", "near Nice"},
                    {"source", "usgs"}});
}

// Required does not mean filled: an empty place is kept, whereas a missing, null or numeric one
// drops the alert. Five keys with three spoiled forms each add 15 rows to the table.
TEST(CalamityReader, EveryFieldIsARequiredText) {
  std::vector<Row> rows = {
      {"good", calamity(), true},
      {"extra key", with(calamity(), "magnitude", 5.1), true},
      {"empty place", with(calamity(), "place", ""), true},
  };
  for (const char* key : {"id", "kind", "headline", "place", "source"}) {
    rows.push_back(dropped(key, without(calamity(), key)));
    rows.push_back(dropped(key, with(calamity(), key, Value())));
    rows.push_back(dropped(key, with(calamity(), key, 1)));
  }
  expectKept(parseCalamityAlert, rows);
  // The five texts all differ, so swapping any two fields in the reader would fail this
  // comparison.
  EXPECT_EQ(*parseCalamityAlert(calamity()), (CalamityAlert{"usgs-1", "earthquake", "M 5.1", "near Nice", "usgs"}));
}

TEST(StatusDerivedValues, BatteryColourAndStateWord) {
  struct Case {
    double fraction;
    bool charging;
    std::uint32_t color;
  };
  // The upper limits belong to the lower band: 0.15 still takes the first colour and 0.20 the
  // second, while 0.16 and 0.21 have moved on to the next. Charging overrides the level, so 0.05
  // while charging does not get the low colour.
  const Case colors[] = {
      {0.15, false, 0xFFFF453A}, {0.16, false, 0xFFFF9F0A}, {0.20, false, 0xFFFF9F0A},
      {0.21, false, 0xFFFFFFFF}, {0.05, true, 0xFF30D158},  {0.149, false, 0xFFFF453A},
  };
  for (const Case& c : colors)
    EXPECT_EQ(batteryColor(BatterySnapshot{c.fraction, c.charging, false, false}), c.color) << c.fraction;

  struct Words {
    bool charging, charged, onPower;
    const char* word;
  };
  // Charged needs external power as well as the charged flag. With power it wins over charging;
  // without power the same flag reads as Charging if the battery is charging and as On battery if
  // it is not.
  const Words words[] = {
      {true, true, true, "Charged"},       {true, true, false, "Charging"},     {true, false, false, "Charging"},
      {false, true, true, "Charged"},      {false, false, true, "On power adapter"},
      {false, true, false, "On battery"},  {false, false, false, "On battery"},
  };
  for (const Words& w : words)
    EXPECT_EQ(batteryStateWord(BatterySnapshot{0.5, w.charging, w.charged, w.onPower}), w.word) << w.word;
}

TEST(StatusDerivedValues, SortingIsStableAndLeavesTheInputAlone) {
  // A and C tie at 50, B and D at 10. A sort that is not stable could swap either pair, and
  // devices with equal charge would then change places for no reason.
  const std::vector<BluetoothDeviceBattery> devices = {{"A", 50}, {"B", 10}, {"C", 50}, {"D", 10}};
  EXPECT_EQ(sortedByBatteryAscending(devices),
            (std::vector<BluetoothDeviceBattery>{{"B", 10}, {"D", 10}, {"A", 50}, {"C", 50}}));
  // The argument still starts with A although the result starts with B, so the order is made in a
  // separate list.
  EXPECT_EQ(devices[0].name, "A");
}

TEST(StatusDerivedValues, ConditionWordAndGlyphAtTheEdgesOfEachRange) {
  using G = WeatherGlyph;
  struct Case {
    std::int64_t code;
    const char* word;
    // Day and night differ only in the rows for codes up to 1, where the sun gives way to the
    // moon; the other rows expect the same glyph twice.
    G day;
    G night;
  };
  // Word and glyph do not change at the same codes. 1 to 4 are all Cloudy in words, but 1 takes
  // the sun or moon, 2 and 3 partlyCloudy and 4 overcast, while Drizzle and Rain share one glyph.
  // Codes in the gaps, such as 49, 58, 68 and 87, fall back to Cloudy with overcast. At the ends,
  // -1 is Cloudy with the sun or moon, and 1000 is still a Thunderstorm like 95.
  const Case cases[] = {
      {-1, "Cloudy", G::sun, G::moon},         {0, "Clear", G::sun, G::moon},
      {1, "Cloudy", G::sun, G::moon},          {2, "Cloudy", G::partlyCloudy, G::partlyCloudy},
      {3, "Cloudy", G::partlyCloudy, G::partlyCloudy}, {4, "Cloudy", G::overcast, G::overcast},
      {44, "Cloudy", G::overcast, G::overcast}, {45, "Foggy", G::fog, G::fog},
      {48, "Foggy", G::fog, G::fog},           {49, "Cloudy", G::overcast, G::overcast},
      {51, "Drizzle", G::rain, G::rain},       {57, "Drizzle", G::rain, G::rain},
      {58, "Cloudy", G::overcast, G::overcast}, {61, "Rain", G::rain, G::rain},
      {67, "Rain", G::rain, G::rain},          {68, "Cloudy", G::overcast, G::overcast},
      {71, "Snow", G::snow, G::snow},          {80, "Rain", G::rain, G::rain},
      {82, "Rain", G::rain, G::rain},          {83, "Snow", G::snow, G::snow},
      {86, "Snow", G::snow, G::snow},          {87, "Cloudy", G::overcast, G::overcast},
      {94, "Cloudy", G::overcast, G::overcast}, {95, "Thunderstorm", G::thunderstorm, G::thunderstorm},
      {1000, "Thunderstorm", G::thunderstorm, G::thunderstorm},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weatherConditionWord(c.code), c.word) << c.code;
    EXPECT_EQ(weatherConditionGlyph(c.code, true), c.day) << c.code;
    EXPECT_EQ(weatherConditionGlyph(c.code, false), c.night) << c.code;
  }
}

TEST(StatusDerivedValues, DegreesRoundHalvesAwayFromZero) {
  EXPECT_EQ(degreesText(21.5), "22\u00B0");
  EXPECT_EQ(degreesText(-0.5), "-1\u00B0");
  // Rounding -0.4 as a double yields negative zero, which standard formatting prints with a minus
  // sign; the text must be a plain 0.
  EXPECT_EQ(degreesText(-0.4), "0\u00B0");
  EXPECT_EQ(degreesText(21.49), "21\u00B0");
}

// The readers over one bus, against host stream handlers.
class StatusStreamsTest : public ChannelHostTest {
 protected:
  // Plays the host for one channel and returns the values the stream let through, in order. The
  // observer writes to locals of this function, so the subscription is cancelled and the pending
  // work run before it returns.
  template <typename T>
  std::vector<T> collect(tk::Stream<T> stream, std::string_view channel, const std::vector<Value>& events) {
    RecordingStreamHandler handler;
    tk::EventChannel host(bus_.host(), std::string(channel));
    host.setStreamHandler(&handler);
    std::vector<T> seen;
    bool ended = false;
    // An error that reaches the observer fails the test at once, because a provider has to absorb
    // the host's errors. The end callback only sets a flag, which is read after the last run of
    // the scheduler.
    tk::Subscription sub = stream.listen(tk::Observer<T>{[&](const T& v) { seen.push_back(v); },
                                                         [](const tk::Error&) { ADD_FAILURE() << "error delivered"; },
                                                         [&] { ended = true; }});
    // Delivers the listen to the host. The handler's sink is used only after this, once a listener
    // is there.
    scheduler_.runPending();
    EXPECT_EQ(handler.listens, 1) << channel;
    for (const Value& event : events) {
      // Null is taken as the sign for an error, so this helper cannot send a null as a successful
      // event.
      if (event.isNull()) {
        handler.sink.error("no_power_source", "No battery on this Mac");
      } else {
        handler.sink.success(event);
      }
    }
    // Delivers the events while the subscription is still live. The cancel needs a run of its own
    // before the handler can have counted it.
    scheduler_.runPending();
    sub.cancel();
    scheduler_.runPending();
    EXPECT_EQ(handler.cancels, 1) << channel;
    EXPECT_FALSE(ended) << channel;
    // The channel was given a pointer to a local handler, so it is cleared before that handler
    // goes away.
    host.setStreamHandler(nullptr);
    return seen;
  }
};

// In the event lists below a null stands for an error event.
TEST_F(StatusStreamsTest, ErrorsAndBadEventsLeaveEachStreamOpen) {
  // The good map comes last in each of these lists, so receiving exactly one value shows that the
  // error and the malformed event before it were dropped without closing the stream.
  auto batteries = collect(BatteryProvider::updates(), battery::kUpdatesChannel,
                           {Value(), Value(without(battery(), "isCharged")), Value(battery())});
  // Stops the test when nothing arrived, since indexing the empty vector below would be undefined.
  ASSERT_EQ(batteries.size(), 1u);
  EXPECT_EQ(batteries[0].percentageRounded(), 88);

  auto lists = collect(BluetoothBatteryProvider::updates(), bluetooth_battery::kUpdatesChannel,
                       {Value(ValueList{Value("x")}), Value(), Value(ValueList{device("Mouse", 12)})});
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0], (std::vector<BluetoothDeviceBattery>{{"Mouse", 12}}));

  auto classics = collect(BluetoothClassicProvider::updates(), bluetooth_classic::kUpdatesChannel,
                          {Value(), Value(classic())});
  EXPECT_EQ(classics.size(), 1u);

  // The event that survives has no baseline, so this also shows the false default applied on the
  // way through the stream.
  auto wifis = collect(WiFiConnectionProvider::updates(), wifi_connection::kUpdatesChannel,
                       {Value(with(wifi(), "connected", 1)), Value(), Value(without(wifi(), "baseline"))});
  ASSERT_EQ(wifis.size(), 1u);
  EXPECT_FALSE(wifis[0].baseline);

  auto weathers = collect(WeatherProvider::updates(), weather::kUpdatesChannel,
                          {Value(with(weatherEvent(), "weatherCode", 61.0)), Value(), Value(weatherEvent())});
  EXPECT_EQ(weathers.size(), 1u);

  auto alerts = collect(CalamityAlertProvider::updates(), calamity_alert::kUpdatesChannel,
                        {Value(without(calamity(), "place")), Value(), Value(calamity())});
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(StatusStreamsTest, PrivacyStreamsPassOnlyBooleans) {
  // The two booleans sit at the ends, so the stream must get past a number, an error and a text to
  // deliver the second. Nothing is converted: 1 does not count as true, nor the text as false.
  const std::vector<Value> events = {Value(true), Value(1), Value(), Value("false"), Value(false)};
  EXPECT_EQ(collect(CameraActivityProvider::updates(), privacy_activity::kCameraUpdatesChannel, events),
            (std::vector<bool>{true, false}));
  EXPECT_EQ(collect(MicrophoneActivityProvider::updates(), privacy_activity::kMicrophoneUpdatesChannel, events),
            (std::vector<bool>{true, false}));
  EXPECT_EQ(collect(ScreenCaptureActivityProvider::updates(), privacy_activity::kScreenCaptureUpdatesChannel, events),
            (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace ui

/*
 * Checks loosely typed host events, turns them into status records, and derives the colours, words
 * and glyphs shown for them. Each updates() pairs a channel with a parser and hands both to one
 * shared stream helper. A record parser reads its required fields into optionals or pointers,
 * tests them together and only then builds the record, so no half-filled record gets out. The
 * functions after the streams depend on their arguments alone and can be called in any order.
 */
#include "ui/providers/status/status_providers.h"

#include <algorithm>

#include "channels/battery_keys.h"
#include "channels/bluetooth_battery_keys.h"
#include "channels/bluetooth_classic_keys.h"
#include "channels/calamity_alert_keys.h"
#include "channels/privacy_activity_keys.h"
#include "channels/weather_keys.h"
#include "channels/wifi_connection_keys.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/common/parsed_stream.h"
#include "ui/providers/common/wire_fields.h"

namespace ui {
namespace {

// Both fields are tested before either is dereferenced. The name is a pointer, and building the
// record copies the string, so the result does not depend on the event.
std::optional<BluetoothDeviceBattery> bluetoothDeviceFrom(const tk::Value& element) {
  const std::string* name = wire::text(element, bluetooth_battery::kName);
  const tk::Value* percent = element.find(bluetooth_battery::kBatteryPercent);
  auto rounded = percent ? roundedInteger(*percent) : std::nullopt;
  if (!name || !rounded) return std::nullopt;
  return BluetoothDeviceBattery{*name, *rounded};
}

// Gives the member call the shape of a parser, so that the three privacy streams can go through
// the same helper as the records.
std::optional<bool> parseBoolean(const tk::Value& event) { return event.toBool(); }

}  // namespace

std::int64_t BatterySnapshot::percentageRounded() const {
  // A parsed snapshot always has one; a hand-made one out of range reads 0.
  return roundedInteger(percentage * 100.0).value_or(0);
}

std::optional<BatterySnapshot> parseBatterySnapshot(const tk::Value& event) {
  namespace keys = battery;
  const tk::Value* percentage = event.find(keys::kPercentage);
  auto fraction = percentage ? percentage->toDouble() : std::nullopt;
  auto charging = wire::boolean(event, keys::kIsCharging);
  auto charged = wire::boolean(event, keys::kIsCharged);
  auto onPower = wire::boolean(event, keys::kIsOnACPower);
  // The fraction is shown as a whole percentage, so that must exist.
  if (!fraction || !roundedInteger(*fraction * 100.0) || !charging || !charged || !onPower) return std::nullopt;
  // The fraction is stored unrounded: 0.875 stays 0.875 in the record and becomes 88 only in
  // percentageRounded.
  return BatterySnapshot{*fraction, *charging, *charged, *onPower};
}

std::optional<std::vector<BluetoothDeviceBattery>> parseBluetoothBatteries(const tk::Value& event) {
  const tk::ValueList* list = event.toList();
  // A value that is not a list gives none, while an empty list gives an empty vector. Callers can
  // thus tell "no devices" from an event that could not be read.
  if (!list) return std::nullopt;
  std::vector<BluetoothDeviceBattery> devices;
  devices.reserve(list->size());
  for (const tk::Value& element : *list) {
    auto device = bluetoothDeviceFrom(element);
    if (!device) return std::nullopt;
    devices.push_back(std::move(*device));
  }
  return devices;
}

std::optional<BluetoothClassicEvent> parseBluetoothClassicEvent(const tk::Value& event) {
  namespace keys = bluetooth_classic;
  const std::string* name = wire::text(event, keys::kName);
  auto connected = wire::boolean(event, keys::kConnected);
  if (!name || !connected) return std::nullopt;
  BluetoothClassicEvent parsed{*name, *connected, std::nullopt};
  // An absent or null percentage leaves the field empty and the event stands. One that is there
  // but has no rounded value rejects the whole event, so a bad number is not mistaken for an
  // unknown one.
  if (const tk::Value* percent = wire::present(event, keys::kBatteryPercent)) {
    parsed.batteryPercent = roundedInteger(*percent);
    if (!parsed.batteryPercent) return std::nullopt;
  }
  return parsed;
}

std::optional<WiFiConnectionEvent> parseWiFiConnectionEvent(const tk::Value& event) {
  namespace keys = wifi_connection;
  const std::string* name = wire::text(event, keys::kName);
  auto connected = wire::boolean(event, keys::kConnected);
  // A missing key counts as false. The result is still an optional and is tested below with the
  // others, since the key may hold something that is not a boolean.
  auto baseline = wire::booleanOr(event, keys::kBaseline, false);
  // The test asks whether each optional holds a value, not whether that value is true: a
  // disconnect, with connected false, passes.
  if (!name || !connected || !baseline) return std::nullopt;
  return WiFiConnectionEvent{*name, *connected, *baseline};
}

std::optional<WeatherSnapshot> parseWeatherSnapshot(const tk::Value& event) {
  namespace keys = weather;
  // Shared by the six measurements. They are kept as doubles but must have a rounded value,
  // because views round them later; degreesText, for one, then never comes out empty for a parsed
  // temperature.
  auto real = [&event](std::string_view key) -> std::optional<double> {
    const tk::Value* v = event.find(key);
    return v ? roundableReal(*v) : std::nullopt;
  };
  auto temperature = real(keys::kTemperatureCelsius);
  auto apparent = real(keys::kApparentTemperatureCelsius);
  auto humidity = real(keys::kHumidityPercent);
  auto uvIndex = real(keys::kUvIndex);
  auto windSpeed = real(keys::kWindSpeedKmh);
  auto windDirection = real(keys::kWindDirectionDegrees);
  const tk::Value* code = event.find(keys::kWeatherCode);
  // The code is a category and not a measurement, so it is read as an integer and never rounded
  // into a neighbouring category.
  auto weatherCode = code ? code->toInt() : std::nullopt;
  auto severe = wire::boolean(event, keys::kIsSevere);
  auto day = wire::boolean(event, keys::kIsDay);
  if (!temperature || !apparent || !humidity || !uvIndex || !windSpeed || !windDirection || !weatherCode || !severe ||
      !day)
    return std::nullopt;

  // The values follow the order of the struct's fields, not the order in which they were read: the
  // code and both flags come before the UV index and the wind. Many neighbours are doubles, so a
  // swapped pair would still compile.
  WeatherSnapshot snapshot{*temperature, *apparent, *humidity, *weatherCode, *severe,
                           *day,         *uvIndex,  *windSpeed, *windDirection, std::nullopt};
  if (const tk::Value* place = wire::present(event, keys::kPlaceName)) {
    // A place name of the wrong kind rejects the event, while an absent or null one leaves the
    // field empty.
    if (!place->isString()) return std::nullopt;
    snapshot.placeName = *place->toString();
  }
  return snapshot;
}

// The kind and the source are not compared with the known values here. An unfamiliar kind goes
// through and ends at the generic glyph in calamityIconName.
std::optional<CalamityAlert> parseCalamityAlert(const tk::Value& event) {
  namespace keys = calamity_alert;
  const std::string* id = wire::text(event, keys::kId);
  const std::string* kind = wire::text(event, keys::kKind);
  const std::string* headline = wire::text(event, keys::kHeadline);
  const std::string* place = wire::text(event, keys::kPlace);
  const std::string* source = wire::text(event, keys::kSource);
  if (!id || !kind || !headline || !place || !source) return std::nullopt;
  // All five fields are strings, so the compiler cannot catch a wrong order; it has to match the
  // struct.
  return CalamityAlert{*id, *kind, *headline, *place, *source};
}

// The parser fixes the type of the stream, but nothing ties it to the channel name, so the two
// must be kept in step by hand. The same holds for the streams below.
tk::Stream<BatterySnapshot> BatteryProvider::updates() {
  return parsedBroadcastStream(battery::kUpdatesChannel, parseBatterySnapshot);
}

tk::Stream<std::vector<BluetoothDeviceBattery>> BluetoothBatteryProvider::updates() {
  return parsedBroadcastStream(bluetooth_battery::kUpdatesChannel, parseBluetoothBatteries);
}

tk::Stream<BluetoothClassicEvent> BluetoothClassicProvider::updates() {
  return parsedBroadcastStream(bluetooth_classic::kUpdatesChannel, parseBluetoothClassicEvent);
}

tk::Stream<WiFiConnectionEvent> WiFiConnectionProvider::updates() {
  return parsedBroadcastStream(wifi_connection::kUpdatesChannel, parseWiFiConnectionEvent);
}

tk::Stream<WeatherSnapshot> WeatherProvider::updates() {
  return parsedBroadcastStream(weather::kUpdatesChannel, parseWeatherSnapshot);
}

tk::Stream<CalamityAlert> CalamityAlertProvider::updates() {
  return parsedBroadcastStream(calamity_alert::kUpdatesChannel, parseCalamityAlert);
}

// This stream and the next two share parser and type and differ only in the channel constant, so a
// mixed-up constant would compile and report the wrong source.
tk::Stream<bool> CameraActivityProvider::updates() {
  return parsedBroadcastStream(privacy_activity::kCameraUpdatesChannel, parseBoolean);
}

tk::Stream<bool> MicrophoneActivityProvider::updates() {
  return parsedBroadcastStream(privacy_activity::kMicrophoneUpdatesChannel, parseBoolean);
}

tk::Stream<bool> ScreenCaptureActivityProvider::updates() {
  return parsedBroadcastStream(privacy_activity::kScreenCaptureUpdatesChannel, parseBoolean);
}

// Charging is tested first, so 5 % on the charger is green, not red. The limits apply to the
// rounded percentage: 0.154 rounds to 15 and is red, 0.156 rounds to 16 and is amber, 0.206 rounds
// to 21 and is white.
std::uint32_t batteryColor(const BatterySnapshot& battery) {
  if (battery.isCharging) return 0xFF30D158;
  const std::int64_t p = battery.percentageRounded();
  if (p <= 15) return 0xFFFF453A;
  if (p <= 20) return 0xFFFF9F0A;
  return 0xFFFFFFFF;
}

// A full battery counts as "Charged" only on the adapter. Once unplugged and not charging, it
// passes the first three tests and reads "On battery", even with isCharged still set.
std::string_view batteryStateWord(const BatterySnapshot& battery) {
  if (battery.isCharged && battery.isOnACPower) return "Charged";
  if (battery.isCharging) return "Charging";
  if (battery.isOnACPower) return "On power adapter";
  return "On battery";
}

// Works on a copy, so the caller's list keeps its order. With A 80, B 20 and C 20 the result is B,
// C, A; a plain std::sort could swap B and C.
std::vector<BluetoothDeviceBattery> sortedByBatteryAscending(const std::vector<BluetoothDeviceBattery>& devices) {
  std::vector<BluetoothDeviceBattery> sorted = devices;
  std::stable_sort(sorted.begin(), sorted.end(), [](const BluetoothDeviceBattery& a, const BluetoothDeviceBattery& b) {
    return a.batteryPercent < b.batteryPercent;
  });
  return sorted;
}

// Codes between the bands, such as 3 or 90, and negative ones fall through to "Cloudy". The
// thunderstorm band has no upper end.
std::string_view weatherConditionWord(std::int64_t code) {
  if (code == 0) return "Clear";
  if (code == 45 || code == 48) return "Foggy";
  if (code >= 51 && code <= 57) return "Drizzle";
  if ((code >= 61 && code <= 67) || (code >= 80 && code <= 82)) return "Rain";
  if ((code >= 71 && code <= 79) || (code >= 83 && code <= 86)) return "Snow";
  if (code >= 95) return "Thunderstorm";
  return "Cloudy";
}

// The order of the first two tests matters: codes up to 1 are taken first, so the second one sees
// only 2 and 3. Day or night changes the glyph only in that first band. Drizzle and rain, two
// words in weatherConditionWord, share one glyph here.
WeatherGlyph weatherConditionGlyph(std::int64_t code, bool isDay) {
  if (code <= 1) return isDay ? WeatherGlyph::sun : WeatherGlyph::moon;
  if (code <= 3) return WeatherGlyph::partlyCloudy;
  if (code == 45 || code == 48) return WeatherGlyph::fog;
  if ((code >= 51 && code <= 57) || (code >= 61 && code <= 67) || (code >= 80 && code <= 82)) return WeatherGlyph::rain;
  if ((code >= 71 && code <= 79) || (code >= 83 && code <= 86)) return WeatherGlyph::snow;
  if (code >= 95) return WeatherGlyph::thunderstorm;
  return WeatherGlyph::overcast;
}

std::string_view outlineGlyphName(WeatherGlyph glyph) {
  switch (glyph) {
    case WeatherGlyph::sun: return "weather-sunny";
    case WeatherGlyph::moon: return "weather-night";
    case WeatherGlyph::partlyCloudy: return "weather-partlycloudy";
    case WeatherGlyph::fog: return "weather-fog";
    case WeatherGlyph::rain: return "weather-rainy";
    case WeatherGlyph::snow: return "weather-snowy";
    case WeatherGlyph::thunderstorm: return "weather-lightning";
    case WeatherGlyph::overcast: return "weather-cloudy";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, which lets
  // compilers warn when a new glyph is added without a name.
  return "weather-cloudy";
}

std::string degreesText(double celsius) {
  auto degrees = roundedInteger(celsius);
  // Covers NaN and numbers too large for 64 bits. The empty text lets a caller leave the reading
  // out instead of showing a lone degree sign.
  if (!degrees) return {};
  // The integer's own text: -0.4 rounds to 0 and reads "0°", never "-0°".
  return std::to_string(*degrees) + "\u00B0";
}

}  // namespace ui

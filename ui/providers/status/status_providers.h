#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/foundation/stream.h"
#include "toolkit/foundation/value.h"

namespace ui {

// The status records the host streams to the UI layer. Immutable values: the
// shell keeps the latest of each and the views read them.

struct BatterySnapshot {
  double percentage{0};  // the charge as a fraction 0..1
  bool isCharging{false};
  bool isCharged{false};
  bool isOnACPower{false};

  // percentage × 100, rounded halves away from zero (0.875 gives 88).
  std::int64_t percentageRounded() const;

  friend bool operator==(const BatterySnapshot&, const BatterySnapshot&) = default;
};

struct BluetoothDeviceBattery {
  std::string name;
  std::int64_t batteryPercent{0};

  friend bool operator==(const BluetoothDeviceBattery&, const BluetoothDeviceBattery&) = default;
};

struct BluetoothClassicEvent {
  std::string name;
  bool connected{false};
  std::optional<std::int64_t> batteryPercent;

  friend bool operator==(const BluetoothClassicEvent&, const BluetoothClassicEvent&) = default;
};

struct WiFiConnectionEvent {
  std::string name;
  bool connected{false};
  // The host's first report after listening starts: it seeds the dashboard
  // and raises no notice.
  bool baseline{false};

  friend bool operator==(const WiFiConnectionEvent&, const WiFiConnectionEvent&) = default;
};

struct WeatherSnapshot {
  double temperatureCelsius{0};
  double apparentTemperatureCelsius{0};
  double humidityPercent{0};
  std::int64_t weatherCode{0};  // a WMO weather interpretation code
  bool isSevere{false};
  bool isDay{true};
  double uvIndex{0};
  double windSpeedKmh{0};
  double windDirectionDegrees{0};
  std::optional<std::string> placeName;

  friend bool operator==(const WeatherSnapshot&, const WeatherSnapshot&) = default;
};

struct CalamityAlert {
  std::string id;
  std::string kind;  // "earthquake", "flood", ... or any other text
  std::string headline;
  std::string place;
  std::string source;  // "gdacs" marks the disaster-monitoring feed

  friend bool operator==(const CalamityAlert&, const CalamityAlert&) = default;
};

// Readers of one event each. Strict: every listed key must be there with its
// kind, optional ones may be absent or null, other keys are ignored. A number
// that is stored as an integer or that a view rounds must have a rounded value
// that fits 64 bits. None for anything else.
std::optional<BatterySnapshot> parseBatterySnapshot(const tk::Value& event);
// One bad element drops the whole list.
std::optional<std::vector<BluetoothDeviceBattery>> parseBluetoothBatteries(const tk::Value& event);
std::optional<BluetoothClassicEvent> parseBluetoothClassicEvent(const tk::Value& event);
std::optional<WiFiConnectionEvent> parseWiFiConnectionEvent(const tk::Value& event);
// "weatherCode" must be an integer on the wire: 61.0 is not one.
std::optional<WeatherSnapshot> parseWeatherSnapshot(const tk::Value& event);
std::optional<CalamityAlert> parseCalamityAlert(const tk::Value& event);

// The nine readers. Each updates() builds a new broadcast stream over its
// channel on the UI messenger: listening starts the host's source, cancelling
// stops it. Error events and events the reader cannot read are dropped and the
// stream goes on.
class BatteryProvider final {
 public:
  BatteryProvider() = delete;
  static tk::Stream<BatterySnapshot> updates();
};

class BluetoothBatteryProvider final {
 public:
  BluetoothBatteryProvider() = delete;
  static tk::Stream<std::vector<BluetoothDeviceBattery>> updates();
};

class BluetoothClassicProvider final {
 public:
  BluetoothClassicProvider() = delete;
  static tk::Stream<BluetoothClassicEvent> updates();
};

class WiFiConnectionProvider final {
 public:
  WiFiConnectionProvider() = delete;
  static tk::Stream<WiFiConnectionEvent> updates();
};

class WeatherProvider final {
 public:
  WeatherProvider() = delete;
  static tk::Stream<WeatherSnapshot> updates();
};

class CalamityAlertProvider final {
 public:
  CalamityAlertProvider() = delete;
  static tk::Stream<CalamityAlert> updates();
};

// The privacy indicators: true while in use. Anything but a boolean is dropped.
class CameraActivityProvider final {
 public:
  CameraActivityProvider() = delete;
  static tk::Stream<bool> updates();
};

class MicrophoneActivityProvider final {
 public:
  MicrophoneActivityProvider() = delete;
  static tk::Stream<bool> updates();
};

class ScreenCaptureActivityProvider final {
 public:
  ScreenCaptureActivityProvider() = delete;
  static tk::Stream<bool> updates();
};

// Values derived from the records, shared by the notices and the dashboard.

// ARGB: green while charging, else red at 15 % or less, amber at 20 % or
// less, else white; on percentageRounded.
std::uint32_t batteryColor(const BatterySnapshot& battery);
// "Charged", "Charging", "On power adapter" or "On battery", tested in that order.
std::string_view batteryStateWord(const BatterySnapshot& battery);

// A new list ordered by battery, lowest first; equal percentages keep the
// host's order.
std::vector<BluetoothDeviceBattery> sortedByBatteryAscending(const std::vector<BluetoothDeviceBattery>& devices);

// The eight looks of the weather glyph.
enum class WeatherGlyph { sun, moon, partlyCloudy, fog, rain, snow, thunderstorm, overcast };

// "Clear", "Cloudy", "Foggy", "Drizzle", "Rain", "Snow" or "Thunderstorm".
std::string_view weatherConditionWord(std::int64_t weatherCode);
WeatherGlyph weatherConditionGlyph(std::int64_t weatherCode, bool isDay);
// The glyph's name in the outline icon font.
std::string_view outlineGlyphName(WeatherGlyph glyph);

// The temperature rounded halves away from zero, then "°": 21.5 gives "22°",
// -0.5 gives "-1°" and -0.4 gives "0°". Empty for a value without an integer,
// which a checked record never holds.
std::string degreesText(double celsius);

}  // namespace ui

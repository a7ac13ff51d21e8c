/*
 * Turns the body of an earthquake or GDACS feed into alerts for events near a given position. Both
 * parsers share one walk over the "features" list: featureOf takes out the properties and the
 * point, then the feed's own function applies its rules and builds the alert. Each step answers
 * with an empty optional to refuse a feature, so one bad entry does not cost the others. Nothing
 * is kept between calls.
 */
#include "macos/Runner/status/CalamityFeedParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

#include "channels/calamity_alert_keys.h"
#include "macos/Runner/support/DecimalText.h"

namespace runner {

namespace {

namespace keys = ui::calamity_alert;

// The position is already in latitude, longitude order, the reverse of the feed's list.
struct Feature {
  QJsonObject properties;
  platform::Coordinate position;
};

// The feature's properties and its point, or none when "properties" or
// "geometry" is not a map or the coordinates are not a list that starts with
// two numbers (longitude, latitude).
std::optional<Feature> featureOf(const QJsonValue& value) {
  // toObject() gives an empty map for any other kind, so such an entry fails the check on its
  // properties below.
  const QJsonObject feature = value.toObject();
  const QJsonValue properties = feature.value(QLatin1String("properties"));
  const QJsonValue geometry = feature.value(QLatin1String("geometry"));
  if (!properties.isObject() || !geometry.isObject()) return std::nullopt;
  const QJsonValue coordinates = geometry.toObject().value(QLatin1String("coordinates"));
  if (!coordinates.isArray()) return std::nullopt;
  const QJsonArray list = coordinates.toArray();
  if (list.size() < 2 || !list.at(0).isDouble() || !list.at(1).isDouble()) return std::nullopt;
  // The list [139.7, 35.6] becomes latitude 35.6, longitude 139.7. Further elements are ignored.
  return Feature{properties.toObject(), {list.at(1).toDouble(), list.at(0).toDouble()}};
}

bool isNear(const platform::Coordinate& reference, const platform::Coordinate& position) {
  // An event at exactly 300,000 m still counts as near.
  return platform::distanceMeters(reference, position) <= CalamityFeedParser::kRadiusMeters;
}

// Walks the "features" list; none without one.
template <typename Accept>
std::vector<CalamityAlert> walk(const QByteArray& body, Accept accept) {
  std::vector<CalamityAlert> alerts;
  // Malformed text gives a null document, which the isObject() test refuses along with a top-level
  // list.
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return alerts;
  const QJsonValue features = document.object().value(QLatin1String("features"));
  if (!features.isArray()) return alerts;
  for (const QJsonValue& value : features.toArray()) {
    if (const auto feature = featureOf(value)) {
      if (auto alert = accept(*feature)) alerts.push_back(std::move(*alert));
    }
  }
  return alerts;
}

// A missing key, a null and a number all give none; an empty string is still a text.
std::optional<std::string> text(const QJsonObject& properties, const char* key) {
  const QJsonValue value = properties.value(QLatin1String(key));
  if (!value.isString()) return std::nullopt;
  return value.toString().toStdString();
}

// Whether a number is a whole number within 64 bits; toInteger gives its
// fallback for anything else, so two fallbacks tell them apart.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  // 7 gives 7 both times and is accepted; 7.5 gives 0 and then 1 and is refused.
  const qint64 a = value.toInteger(0);
  if (a != value.toInteger(1)) return std::nullopt;
  return a;
}

// A GDACS event id as text: a string as it is, a whole number as its digits.
// Other kinds (maps, lists, booleans, null, fractions, huge numbers) have no
// text form.
std::optional<std::string> eventIdText(const QJsonValue& value) {
  if (value.isString()) return value.toString().toStdString();
  if (const auto number = wholeNumber(value)) return std::to_string(*number);
  return std::nullopt;
}

std::optional<CalamityAlert> usgsAlert(const Feature& feature, const platform::Coordinate& reference) {
  const QJsonObject& p = feature.properties;
  // 2.
  const QJsonValue magnitude = p.value(QLatin1String("mag"));
  // 4.5 itself passes. The negated comparison would refuse a NaN as well.
  if (!magnitude.isDouble() || !(magnitude.toDouble() >= CalamityFeedParser::kMinimumMagnitude)) return std::nullopt;
  // 3.
  const auto place = text(p, "place");
  if (!place) return std::nullopt;
  // 4.
  if (!isNear(reference, feature.position)) return std::nullopt;

  // An empty optional is unequal to 1, so a missing, fractional or non-numeric flag means a plain
  // earthquake.
  const bool tsunami = wholeNumber(p.value(QLatin1String("tsunami"))) == 1;
  // The first of "code", "ids" and the place that is a string is used; the place is known to exist
  // by now, so there is always an identifier.
  const std::string identifier = text(p, "code").value_or(text(p, "ids").value_or(*place));
  return CalamityAlert{
      "usgs-" + identifier,
      std::string(tsunami ? keys::kKindTsunami : keys::kKindEarthquake),
      (tsunami ? "Tsunami risk: M" : "M") + shortestDecimal(magnitude.toDouble()) + " earthquake",
      *place,
      std::string(keys::kSourceUsgs),
  };
}

std::optional<CalamityAlert> gdacsAlert(const Feature& feature, const platform::Coordinate& reference) {
  const QJsonObject& p = feature.properties;
  // 2.
  const auto alertLevel = text(p, "alertlevel");
  // A missing level is unequal to both words and is refused here too.
  if (alertLevel != "Orange" && alertLevel != "Red") return std::nullopt;
  // 3.
  const auto eventType = text(p, "eventtype");
  if (!eventType) return std::nullopt;
  // 4.
  const QJsonValue eventId = p.value(QLatin1String("eventid"));
  // Only a missing key stops here. A null or a map goes on and is refused by eventIdText below.
  if (eventId.isUndefined()) return std::nullopt;
  // 5.
  if (!isNear(reference, feature.position)) return std::nullopt;

  // The number 1234 and the string "1234" both lead to "gdacs-1234".
  const auto id = eventIdText(eventId);
  if (!id) return std::nullopt;
  return CalamityAlert{
      "gdacs-" + *id,
      CalamityFeedParser::kindForGdacsEventType(*eventType),
      CalamityFeedParser::headlineForGdacsEventType(*eventType, *alertLevel),
      text(p, "country").value_or(""),
      std::string(keys::kSourceGdacs),
  };
}

// The headline part starts with a space because it is appended directly to the severity word.
struct GdacsType {
  const char* eventType;
  std::string_view kind;
  const char* headline;
};

constexpr GdacsType kGdacsTypes[] = {
    {"EQ", keys::kKindEarthquake, " earthquake"}, {"TC", keys::kKindCyclone, " cyclone"},
    {"FL", keys::kKindFlood, " flood"},           {"VO", keys::kKindVolcano, " volcanic activity"},
    {"WF", keys::kKindWildfire, " wildfire"},     {"DR", keys::kKindDrought, " drought"},
};
// The fallback for types the table does not list. Its empty eventType is not compared with
// anything.
constexpr GdacsType kOtherGdacsType{"", keys::kKindDisaster, " disaster event"};

// The match is exact, so "eq" gets the fallback. The reference stays valid because both the table
// and the fallback are static constants.
const GdacsType& gdacsType(const std::string& eventType) {
  for (const GdacsType& type : kGdacsTypes) {
    if (eventType == type.eventType) return type;
  }
  return kOtherGdacsType;
}

}  // namespace

std::vector<CalamityAlert> CalamityFeedParser::parseUsgs(const QByteArray& body,
                                                         const platform::Coordinate& reference) {
  // Capturing by reference is enough, as walk calls the function only before it returns.
  return walk(body, [&](const Feature& feature) { return usgsAlert(feature, reference); });
}

std::vector<CalamityAlert> CalamityFeedParser::parseGdacs(const QByteArray& body,
                                                          const platform::Coordinate& reference) {
  return walk(body, [&](const Feature& feature) { return gdacsAlert(feature, reference); });
}

std::string CalamityFeedParser::kindForGdacsEventType(const std::string& eventType) {
  return std::string(gdacsType(eventType).kind);
}

std::string CalamityFeedParser::headlineForGdacsEventType(const std::string& eventType,
                                                          const std::string& alertLevel) {
  // "Red" with "TC" gives "Severe cyclone", "Orange" with "EQ" gives "Warning: earthquake". Every
  // level but "Red" takes the second form; gdacsAlert passes on only these two.
  return (alertLevel == "Red" ? "Severe" : "Warning:") + std::string(gdacsType(eventType).headline);
}

}  // namespace runner

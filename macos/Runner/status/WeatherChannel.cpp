/*
 * Turns positions from the shared location provider into weather events for one sink. A listen, a
 * location notification, the hourly timer and the retry timer all lead to fetchWeather, which
 * drops the request in flight and starts a new one. The reply passes through handleReply, is
 * parsed on a work queue and returns to deliver, which either sends one event or asks for a retry.
 * The fetch number is compared at both asynchronous steps, so a slow older reply cannot overtake a
 * newer one.
 */
#include "macos/Runner/status/WeatherChannel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "channels/weather_keys.h"
#include "macos/Runner/support/DecimalText.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

namespace {

// The service's field names, in the order the request lists them.
constexpr std::array<const char*, 8> kCurrentFields{
    "temperature_2m", "apparent_temperature", "relative_humidity_2m", "weather_code",
    "is_day",         "uv_index",             "wind_speed_10m",       "wind_direction_10m"};

constexpr std::array<std::int64_t, 8> kSevereWeatherCodes{65, 66, 67, 75, 82, 95, 96, 99};

// A whole number that fits an integer of the stream; anything else is no code.
std::optional<std::int32_t> wholeCode(const QJsonValue& value) {
  // toInteger gives its fallback for fractions and numbers beyond 64 bits; two
  // different fallbacks tell those apart from a real value.
  const qint64 a = value.toInteger(0);
  const qint64 b = value.toInteger(1);
  // A value of 3.5 yields 0 and 1 and is refused, while a real 0 yields 0 both times and passes.
  if (a != b) return std::nullopt;
  // Checked before the cast, which would otherwise turn a larger number into a different code.
  if (a < std::numeric_limits<std::int32_t>::min() || a > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(a);
}

}  // namespace

WeatherChannel::WeatherChannel(platform::HttpClient& http, LocationProvider& locationProvider,
                               tk::Scheduler& scheduler, QUrl baseAddress)
    : http_(http), locationProvider_(locationProvider), scheduler_(scheduler), baseAddress_(std::move(baseAddress)) {}

WeatherChannel::~WeatherChannel() {
  if (urlSessionTask_) urlSessionTask_->cancel();
}

bool WeatherChannel::isSevere(std::int64_t weatherCode) {
  return std::find(kSevereWeatherCodes.begin(), kSevereWeatherCodes.end(), weatherCode) != kSevereWeatherCodes.end();
}

std::optional<QUrl> WeatherChannel::requestUrl(const QUrl& baseAddress, const platform::Coordinate& coordinate) {
  // shortestDecimal writes "0.0" for NaN and infinities, so without this test the request would
  // ask for the weather at latitude 0, longitude 0.
  if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude)) return std::nullopt;
  // A QUrl can be valid and still have no host, as a relative address does, so the host is tested
  // separately.
  if (!baseAddress.isValid() || baseAddress.host().isEmpty()) return std::nullopt;
  QString fields;
  for (const char* field : kCurrentFields) {
    if (!fields.isEmpty()) fields += QLatin1Char(',');
    fields += QLatin1String(field);
  }
  QUrl url = baseAddress;
  // Replaces whatever path the base address had, as setQuery does with its query.
  url.setPath(QLatin1String(kForecastPath));
  // Latitude 52.5 and longitude 13 give
  // "latitude=52.5&longitude=13.0&current=temperature_2m,apparent_temperature,..." with the fields
  // joined by commas.
  url.setQuery(QStringLiteral("latitude=") + QString::fromStdString(shortestDecimal(coordinate.latitude)) +
               QStringLiteral("&longitude=") + QString::fromStdString(shortestDecimal(coordinate.longitude)) +
               QStringLiteral("&current=") + fields + QStringLiteral("&temperature_unit=celsius"));
  return url;
}

std::optional<tk::ValueMap> WeatherChannel::parseReply(const QByteArray& body) {
  // 3. A map whose "current" map holds the eight fields as numbers.
  const QJsonDocument document = QJsonDocument::fromJson(body);
  // Malformed JSON leaves a null document, which is no object either, so it ends here too.
  if (!document.isObject()) return std::nullopt;
  const QJsonValue current = document.object().value(QLatin1String("current"));
  if (!current.isObject()) return std::nullopt;
  const QJsonObject values = current.toObject();
  std::array<double, kCurrentFields.size()> numbers{};
  // The indexes used for the event below follow the order of kCurrentFields, so a change to that
  // table must be made there as well. A missing field reads as undefined, which is not a double,
  // and rejects the whole reply.
  for (std::size_t i = 0; i < kCurrentFields.size(); ++i) {
    const QJsonValue value = values.value(QLatin1String(kCurrentFields[i]));
    if (!value.isDouble()) return std::nullopt;
    numbers[i] = value.toDouble();
  }
  // The loop has only shown that the code is a number; a fraction such as 3.5 is still refused
  // here.
  const auto weatherCode = wholeCode(values.value(QLatin1String("weather_code")));
  if (!weatherCode) return std::nullopt;

  using namespace ui::weather;
  return tk::mapOf({{std::string(kTemperatureCelsius), numbers[0]},
                    {std::string(kApparentTemperatureCelsius), numbers[1]},
                    {std::string(kHumidityPercent), numbers[2]},
                    {std::string(kWeatherCode), *weatherCode},
                    {std::string(kIsSevere), isSevere(*weatherCode)},
                    {std::string(kIsDay), numbers[4] == 1.0},
                    {std::string(kUvIndex), numbers[5]},
                    {std::string(kWindSpeedKmh), numbers[6]},
                    {std::string(kWindDirectionDegrees), numbers[7]}});
}

std::optional<tk::Error> WeatherChannel::onListen(const tk::Value&, tk::EventSink events) {
  // 1.
  eventSink_ = events;
  // 2.
  locationProvider_.start();
  // The provider cannot remove a listener, so it is registered at the first listen only. Later
  // listens fetch directly instead, which avoids one extra fetch per listen at each fix.
  if (hasRegisteredLocationListener_) {
    // 3.
    if (locationProvider_.latestCoordinate()) fetchFromProvider();
  } else {
    // 4.
    hasRegisteredLocationListener_ = true;
    auto listener = lifeGuard_.guard(
        [this](const platform::Coordinate& coordinate, const std::optional<std::string>& placeName) {
          latestPlaceName_ = placeName;
          fetchWeather(coordinate);
        });
    locationProvider_.addListener(listener);
    // The provider does not tell a new listener what it already holds, so the listener is called
    // by hand here. If there is no fix yet, the first notification starts the first fetch.
    if (const auto& coordinate = locationProvider_.latestCoordinate())
      listener(*coordinate, locationProvider_.latestPlaceName());
  }
  // 5.
  pollTimer_ = tk::Timer::periodic(kPollInterval, lifeGuard_.guard([this] {
    if (locationProvider_.latestCoordinate()) fetchFromProvider();
  }), scheduler_);
  return std::nullopt;
}

std::optional<tk::Error> WeatherChannel::onCancel(const tk::Value&) {
  pollTimer_.cancel();
  retryTimer_.cancel();
  if (auto task = std::exchange(urlSessionTask_, nullptr)) task->cancel();
  eventSink_.reset();
  return std::nullopt;
}

// Needs a known coordinate, since it dereferences the optional; both callers test for one first.
// The place name is read again because it may have become known after the fix was announced.
void WeatherChannel::fetchFromProvider() {
  latestPlaceName_ = locationProvider_.latestPlaceName();
  fetchWeather(*locationProvider_.latestCoordinate());
}

void WeatherChannel::fetchWeather(const platform::Coordinate& coordinate) {
  // 1.
  if (auto task = std::exchange(urlSessionTask_, nullptr)) task->cancel();
  // Raised even when no URL can be built below, so that a reply or parse of the previous fetch is
  // outdated in that case too.
  const std::uint64_t generation = ++fetchGeneration_;
  // 2.
  const auto url = requestUrl(baseAddress_, coordinate);
  // No retry here: the same position and base address would fail in the same way again.
  if (!url) return;
  // 3.
  urlSessionTask_ = http_.get(*url, lifeGuard_.guard([this, coordinate, generation](const platform::HttpResult& r) {
    handleReply(r, coordinate, generation);
  }));
}

void WeatherChannel::handleReply(const platform::HttpResult& result, const platform::Coordinate& coordinate,
                                 std::uint64_t generation) {
  // 1.
  if (result.isCancelled() || generation != fetchGeneration_) return;
  // The request has ended, so a later cancel or fetch must not find its task here.
  urlSessionTask_.reset();
  // 2.
  if (!result.isBody()) {
    scheduleRetry(coordinate);
    return;
  }
  // 3. and 4. A large or hostile body is parsed off the loop.
  tk::WorkQueue::global()
      .run<std::optional<tk::ValueMap>>([body = result.body] { return parseReply(body); })
      .then(lifeGuard_.guard([this, coordinate, generation](const tk::Result<std::optional<tk::ValueMap>>& parsed) {
        // Tested again because a newer fetch may have started while the body was being parsed.
        if (generation != fetchGeneration_) return;
        // A failed parse job and a body without a full reading are treated alike: both arrive as
        // no reading and lead to a retry.
        deliver(parsed.ok() ? parsed.value() : std::nullopt, coordinate);
      }));
}

void WeatherChannel::deliver(const std::optional<tk::ValueMap>& reading, const platform::Coordinate& coordinate) {
  if (!reading) {
    scheduleRetry(coordinate);
    return;
  }
  // An earlier failure may have left a retry waiting. If a fetch fails and a location notification
  // 20 s later brings a good reading, the retry due at 60 s is no longer needed.
  retryTimer_.cancel();
  // The location listener outlives a cancel, so a fetch can complete with nobody to send to.
  if (!eventSink_) return;
  tk::ValueMap event = *reading;
  // The key is present in each event, with an empty value while no place name is known.
  event[tk::Value(ui::weather::kPlaceName)] = latestPlaceName_ ? tk::Value(*latestPlaceName_) : tk::Value();
  eventSink_->success(tk::Value(std::move(event)));
}

void WeatherChannel::scheduleRetry(const platform::Coordinate& coordinate) {
  // 1.
  if (!eventSink_) return;
  // 2. One retry at a time.
  if (retryTimer_.isActive()) return;
  // 3. The same position, not a newer one.
  retryTimer_ = tk::Timer::singleShot(kRetryDelay, lifeGuard_.guard([this, coordinate] {
    // With the fired timer replaced, a failure of this fetch can schedule the next retry.
    retryTimer_ = tk::Timer();
    fetchWeather(coordinate);
  }), scheduler_);
}

}  // namespace runner

#pragma once

#include <QByteArray>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "macos/Runner/status/LocationProvider.h"
#include "platform/http/http_client.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

// "marovell/weather/updates": while listened to, the present weather at the
// machine's position, fetched at listen, at every location notification and
// every hour, with one pending retry 60 s after a failure. Each successful
// fetch sends one map with a severe-weather flag and the place name.
// Loop-thread only. Not copyable.
class WeatherChannel final : public tk::StreamHandler {
 public:
  static constexpr tk::Duration kPollInterval = std::chrono::seconds(3600);
  static constexpr tk::Duration kRetryDelay = std::chrono::seconds(60);
  static constexpr const char* kForecastPath = "/v1/forecast";

  // `baseAddress` is the forecast service's scheme, host and port.
  WeatherChannel(platform::HttpClient& http, LocationProvider& locationProvider, tk::Scheduler& scheduler,
                 QUrl baseAddress);
  ~WeatherChannel() override;
  WeatherChannel(const WeatherChannel&) = delete;
  WeatherChannel& operator=(const WeatherChannel&) = delete;

  // The forecast request for a position; none when no URL can be built.
  static std::optional<QUrl> requestUrl(const QUrl& baseAddress, const platform::Coordinate& coordinate);
  // The event of a reply body without its place name; none when the body is
  // not a forecast with all eight values as numbers.
  static std::optional<tk::ValueMap> parseReply(const QByteArray& body);
  static bool isSevere(std::int64_t weatherCode);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  bool hasPendingRetry() const { return retryTimer_.isActive(); }
  const std::optional<std::string>& latestPlaceName() const { return latestPlaceName_; }

 private:
  void fetchWeather(const platform::Coordinate& coordinate);
  void scheduleRetry(const platform::Coordinate& coordinate);
  void handleReply(const platform::HttpResult& result, const platform::Coordinate& coordinate,
                   std::uint64_t generation);
  void deliver(const std::optional<tk::ValueMap>& reading, const platform::Coordinate& coordinate);
  void fetchFromProvider();

  platform::HttpClient& http_;
  LocationProvider& locationProvider_;
  tk::Scheduler& scheduler_;
  QUrl baseAddress_;

  std::optional<tk::EventSink> eventSink_;
  tk::Timer pollTimer_;
  std::shared_ptr<platform::HttpTask> urlSessionTask_;
  bool hasRegisteredLocationListener_{false};
  tk::Timer retryTimer_;
  std::optional<std::string> latestPlaceName_;
  // Each fetch's number: a reply or parse of a superseded fetch is dropped.
  std::uint64_t fetchGeneration_{0};
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

#pragma once

#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>

#include "macos/Runner/status/CalamityFeedParser.h"
#include "macos/Runner/status/LocationProvider.h"
#include "platform/http/http_client.h"
#include "toolkit/channels/event_channel.h"

namespace runner {

// "marovell/calamity-alert/updates": while listened to, polls the earthquake
// feed every 60 s and the disaster feed every 300 s, and at every location
// notification, and sends each event within 300 km of the machine that passes
// the feed's rules, on every poll again. A failed poll is not retried; the
// next tick polls again. Loop-thread only. Not copyable.
class CalamityAlertChannel final : public tk::StreamHandler {
 public:
  static constexpr tk::Duration kUsgsPollInterval = std::chrono::seconds(60);
  static constexpr tk::Duration kGdacsPollInterval = std::chrono::seconds(300);
  static constexpr const char* kUsgsPath = "/earthquakes/feed/v1.0/summary/4.5_day.geojson";
  static constexpr const char* kGdacsPath = "/gdacsapi/api/events/geteventlist/SEARCH";

  // Each address is a service's scheme, host and port.
  CalamityAlertChannel(platform::HttpClient& http, LocationProvider& locationProvider, tk::Scheduler& scheduler,
                       QUrl usgsAddress, QUrl gdacsAddress);
  ~CalamityAlertChannel() override;
  CalamityAlertChannel(const CalamityAlertChannel&) = delete;
  CalamityAlertChannel& operator=(const CalamityAlertChannel&) = delete;

  static tk::Value eventFor(const CalamityAlert& alert);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

 private:
  // One feed's request in flight and how its body is read.
  struct Feed {
    QUrl url;
    std::vector<CalamityAlert> (*parse)(const QByteArray& body, const platform::Coordinate& reference);
    std::shared_ptr<platform::HttpTask> task;
    // Each poll's number: a reply or parse of a superseded poll is dropped.
    std::uint64_t generation{0};
  };

  void pollUSGS() { poll(usgs_); }
  void pollGDACS() { poll(gdacs_); }
  void poll(Feed& feed);
  // Sends one alert while a sink is held. (Qt keeps the word "emit" for itself.)
  void emitAlert(const CalamityAlert& alert);

  LocationProvider& locationProvider_;
  platform::HttpClient& http_;
  tk::Scheduler& scheduler_;

  std::optional<tk::EventSink> eventSink_;
  tk::Timer usgsPollTimer_;
  tk::Timer gdacsPollTimer_;
  Feed usgs_;
  Feed gdacs_;
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

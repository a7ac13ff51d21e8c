/*
 * Polls two disaster feeds over HTTP and sends the alerts parsed from them to the listener. Timer
 * ticks, location notifications and a listen with a known position all lead to the same poll code,
 * which works on one Feed record per service. A reply's body is parsed on a work queue, and the
 * alerts are sent only if no newer poll or cancel has raised the feed's generation meanwhile.
 */
#include "macos/Runner/status/CalamityAlertChannel.h"

#include "channels/calamity_alert_keys.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

namespace {

// A path already in the address is replaced, not extended.
QUrl withPath(QUrl address, const char* path) {
  address.setPath(QLatin1String(path));
  return address;
}

}  // namespace

CalamityAlertChannel::CalamityAlertChannel(platform::HttpClient& http, LocationProvider& locationProvider,
                                           tk::Scheduler& scheduler, QUrl usgsAddress, QUrl gdacsAddress)
    : locationProvider_(locationProvider),
      http_(http),
      scheduler_(scheduler),
      usgs_{withPath(std::move(usgsAddress), kUsgsPath), &CalamityFeedParser::parseUsgs, nullptr},
      gdacs_{withPath(std::move(gdacsAddress), kGdacsPath), &CalamityFeedParser::parseGdacs, nullptr} {}

// The reply callbacks refer to usgs_ and gdacs_, which are members, so requests in flight are
// cancelled before those go.
CalamityAlertChannel::~CalamityAlertChannel() {
  for (Feed* feed : {&usgs_, &gdacs_}) {
    if (feed->task) feed->task->cancel();
  }
}

tk::Value CalamityAlertChannel::eventFor(const CalamityAlert& alert) {
  namespace keys = ui::calamity_alert;
  return tk::mapOf({{std::string(keys::kId), alert.id},
                    {std::string(keys::kKind), alert.kind},
                    {std::string(keys::kHeadline), alert.headline},
                    {std::string(keys::kPlace), alert.place},
                    {std::string(keys::kSource), alert.source}});
}

std::optional<tk::Error> CalamityAlertChannel::onListen(const tk::Value&, tk::EventSink events) {
  // 1.
  eventSink_ = events;
  // 2.
  locationProvider_.start();
  // 3. Each listen adds one more listener; the provider has no way to remove one.
  locationProvider_.addListener(lifeGuard_.guard([this](const platform::Coordinate&, const auto&) {
    pollUSGS();
    pollGDACS();
  }));
  // With a position already known, the first poll need not wait for a location notification or a
  // timer tick.
  if (locationProvider_.latestCoordinate()) {
    pollUSGS();
    pollGDACS();
  }
  // 4. Replacing the timers ends those of an earlier listen.
  usgsPollTimer_ = tk::Timer::periodic(kUsgsPollInterval, lifeGuard_.guard([this] { pollUSGS(); }), scheduler_);
  gdacsPollTimer_ = tk::Timer::periodic(kGdacsPollInterval, lifeGuard_.guard([this] { pollGDACS(); }), scheduler_);
  return std::nullopt;
}

std::optional<tk::Error> CalamityAlertChannel::onCancel(const tk::Value&) {
  usgsPollTimer_.cancel();
  gdacsPollTimer_.cancel();
  for (Feed* feed : {&usgs_, &gdacs_}) {
    // Cancelling the task cannot reach a parse already handed to the work queue; the new number
    // makes its result stale.
    ++feed->generation;
    if (auto task = std::exchange(feed->task, nullptr)) task->cancel();
  }
  eventSink_.reset();
  return std::nullopt;
}

void CalamityAlertChannel::poll(Feed& feed) {
  // 1.
  const auto& coordinate = locationProvider_.latestCoordinate();
  // Without a position there is nothing to measure distances from, so no request is made.
  if (!coordinate) return;
  // 2.
  const platform::Coordinate reference = *coordinate;
  // 3.
  if (auto task = std::exchange(feed.task, nullptr)) task->cancel();
  // If poll 5 is still out when poll 6 starts, its reply compares 5 with 6 and returns, before it
  // could clear the newer task.
  const std::uint64_t generation = ++feed.generation;
  // 4. No retry: the next tick polls again. The walk runs off the loop, so a
  //    large feed never holds up the panel.
  feed.task = http_.get(feed.url, lifeGuard_.guard([this, &feed, reference, generation](const platform::HttpResult& r) {
    if (!r.isBody() || generation != feed.generation) return;
    feed.task.reset();
    // The job takes copies of the parser pointer, body and position and nothing of this object, so
    // the worker shares no state with the loop.
    tk::WorkQueue::global()
        .run<std::vector<CalamityAlert>>([parse = feed.parse, body = r.body, reference] { return parse(body, reference); })
        .then(lifeGuard_.guard([this, &feed, generation](const tk::Result<std::vector<CalamityAlert>>& alerts) {
          // Checked a second time because a poll or cancel may have come while the parse ran.
          if (!alerts.ok() || generation != feed.generation) return;
          for (const CalamityAlert& alert : alerts.value()) emitAlert(alert);
        }));
  }));
}

void CalamityAlertChannel::emitAlert(const CalamityAlert& alert) {
  if (eventSink_) eventSink_->success(eventFor(alert));
}

}  // namespace runner

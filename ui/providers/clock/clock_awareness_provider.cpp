/*
 * Decodes the host's clock events into snapshots and sends commands the other way. fromEvent reads
 * the timers, the stopwatch, the alarms and the flags in turn and gives up at the first malformed
 * part, so a listener gets no half-read event. One wall-clock time is stamped on the timers and
 * the stopwatch of an event, and currentRemaining and currentElapsed count on from it between
 * events. The commands share invokeControl, which turns the reply into a future boolean.
 */
#include "ui/providers/clock/clock_awareness_provider.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "channels/clock_keys.h"
#include "toolkit/channels/method_channel.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/common/parsed_stream.h"
#include "ui/providers/common/wire_fields.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

namespace keys = clock;

// Negative seconds within the bound pass; only the magnitude is limited.
std::optional<tk::Duration> seconds(const tk::Value& value) {
  const auto s = value.toDouble();
  // The negated `<=` also refuses NaN, for which the comparison is false; a plain `>` would let it
  // through. The bound is tested before the conversion to milliseconds.
  if (!s || !(std::abs(*s) <= keys::kLargestSeconds)) return std::nullopt;
  return wholeMillisecondsFromSeconds(*s);
}

// A missing key and an unusable number look alike to the caller: both give none.
std::optional<tk::Duration> secondsField(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  return v ? seconds(*v) : std::nullopt;
}

// One unusable field refuses the timer, and through fromEvent the whole event.
std::optional<ClockRunningTimer> timerFrom(const tk::Value& element, tk::WallTime now) {
  const std::string* id = wire::text(element, keys::kId);
  auto remaining = secondsField(element, keys::kRemainingSeconds);
  const std::string* title = wire::text(element, keys::kTitle);
  auto duration = secondsField(element, keys::kDurationSeconds);
  if (!id || !remaining || !title || !duration) return std::nullopt;
  return ClockRunningTimer{*id, *remaining, *title, *duration, now};
}

// Outcome of one optional part of an event: `ok` false drops the event.
template <typename T>
struct Part {
  // False by default, so `return {}` means malformed. A part that is merely absent comes back ok
  // with an empty value, a difference that a plain optional could not carry.
  bool ok{false};
  T value{};
};

Part<std::optional<ClockRunningStopwatch>> stopwatchFrom(const tk::Value& event, tk::WallTime now) {
  const tk::Value* map = wire::present(event, keys::kStopwatch);
  if (!map) return {true, std::nullopt};
  // The id is required although nothing keeps it: a stopwatch without one is
  // not what the host sends.
  auto elapsed = secondsField(*map, keys::kElapsedSeconds);
  if (!wire::text(*map, keys::kId) || !elapsed) return {};
  ClockRunningStopwatch stopwatch{*elapsed, {}, now};
  // Laps may be left out, but one bad lap refuses the stopwatch: skipping it would shift the
  // numbers and totals of the laps after it.
  if (const tk::Value* laps = wire::present(*map, keys::kLaps)) {
    const tk::ValueList* list = laps->toList();
    if (!list) return {};
    for (const tk::Value& lap : *list) {
      auto time = seconds(lap);
      if (!time) return {};
      stopwatch.laps.push_back(*time);
    }
  }
  return {true, std::move(stopwatch)};
}

// An alarm of the list: not ok when malformed; ok without a value when its
// time lies outside the day.
Part<std::optional<ClockAlarm>> alarmFrom(const tk::Value& element) {
  const std::string* id = wire::text(element, keys::kId);
  const std::string* title = wire::text(element, keys::kTitle);
  const tk::Value* hour = element.find(keys::kHour);
  const tk::Value* minute = element.find(keys::kMinute);
  auto enabled = wire::boolean(element, keys::kEnabled);
  if (!id || !title || !hour || !hour->isInt() || !minute || !minute->isInt() || !enabled) return {};
  // The fallback of -1 lies outside the range tested below, so a value without an integer reading
  // counts as outside the day.
  const std::int64_t h = hour->toInt().value_or(-1);
  const std::int64_t m = minute->toInt().value_or(-1);
  // An alarm outside the day has no time to show or compare; dropping the
  // whole event instead would hide every timer while that alarm exists.
  if (h < 0 || h > 23 || m < 0 || m > 59) return {true, std::nullopt};
  return {true, ClockAlarm{*id, *title, static_cast<int>(h), static_cast<int>(m), *enabled}};
}

Part<std::vector<ClockAlarm>> alarmsFrom(const tk::Value& event) {
  const tk::Value* alarms = wire::present(event, keys::kAlarms);
  if (!alarms) return {true, {}};
  const tk::ValueList* list = alarms->toList();
  if (!list) return {};
  std::vector<ClockAlarm> out;
  for (const tk::Value& element : *list) {
    auto alarm = alarmFrom(element);
    // Malformed and outside the day part ways here: hours 7, 24 and 9 leave the alarms at 7 and 9,
    // while an alarm without an id refuses the event.
    if (!alarm.ok) return {};
    if (alarm.value) out.push_back(std::move(*alarm.value));
  }
  return {true, std::move(out)};
}

tk::MethodChannel controlChannel() { return tk::MethodChannel(uiMessenger(), std::string(keys::kControlChannel)); }

tk::Future<bool> invokeControl(std::string_view method, const tk::Value& arguments = {}) {
  tk::Promise<bool> answer;
  // The handler holds its own copy of the promise, since the reply may come after this function
  // has returned the future.
  controlChannel()
      .invokeMethod(std::string(method), arguments)
      .then([answer](const tk::Result<tk::Value>& reply) {
        if (!reply.ok()) return answer.fail(reply.error());
        // Null is tested before toBool, so that it counts as false and does not end as a codec
        // error.
        if (reply.value().isNull()) return answer.succeed(false);
        if (auto b = reply.value().toBool()) return answer.succeed(*b);
        answer.fail(tk::Error::codecError("clock control: the reply is not a boolean"));
      });
  return answer.future();
}

}  // namespace

// With 60 s remaining at receipt, 20 s later gives 40 s, and 65 s later gives zero.
tk::Duration ClockRunningTimer::currentRemaining(tk::WallTime now) const {
  if (!receivedAt) return remaining;
  const tk::Duration since = now - *receivedAt;
  if (since < tk::Duration::zero()) return remaining;
  // Compares before it subtracts, so the result cannot fall below zero; a negative `remaining`
  // ends as zero here too.
  return since >= remaining ? tk::Duration::zero() : remaining - since;
}

double ClockRunningTimer::progressFraction(tk::WallTime now) const {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // Tested after the cast, so a duration below one millisecond counts as zero and never becomes
  // the divisor.
  const auto total = duration_cast<milliseconds>(duration).count();
  if (total <= 0) return 0.0;
  const auto left = duration_cast<milliseconds>(currentRemaining(now)).count();
  // 15 s left of 60 s gives 0.25. The clamp matters when more is left than the full length: 90 s
  // of 60 s gives 1, not 1.5.
  return std::clamp(static_cast<double>(left) / static_cast<double>(total), 0.0, 1.0);
}

tk::Duration ClockRunningStopwatch::currentElapsed(tk::WallTime now) const {
  const tk::Duration since = now - receivedAt;
  if (since < tk::Duration::zero()) return elapsed;
  // A stopwatch left running for ages must not wrap around into the past.
  return saturatingAdd(elapsed, since);
}

std::string twelveHourTime(int hour, int minute) {
  // Hours 0 and 12 both leave 0 and show as 12, and 13 leaves 1: 0:05 becomes "12:05 AM" and 12:05
  // becomes "12:05 PM".
  const int dialHour = hour % 12 == 0 ? 12 : hour % 12;
  // The longest time within a day, such as "12:59 PM", needs nine characters with its terminator;
  // snprintf cuts anything longer.
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d %s", dialHour, minute, hour < 12 ? "AM" : "PM");
  return text;
}

std::string ClockAlarm::formattedTime() const { return twelveHourTime(hour, minute); }

std::optional<ClockAwarenessSnapshot> ClockAwarenessSnapshot::fromEvent(const tk::Value& event, tk::WallTime now) {
  // 1. `now` is the one receive time of this event.
  // 2. Only maps carry snapshots.
  if (!event.isMap()) return std::nullopt;
  ClockAwarenessSnapshot snapshot;

  // 3. The running timers, in the host's order.
  const tk::Value* timers = event.find(keys::kTimers);
  const tk::ValueList* timerList = timers ? timers->toList() : nullptr;
  // The list is required even when no timer runs: an empty list is a valid event, a missing one
  // refuses it.
  if (!timerList) return std::nullopt;
  for (const tk::Value& element : *timerList) {
    auto timer = timerFrom(element, now);
    if (!timer) return std::nullopt;
    snapshot.timers.push_back(std::move(*timer));
  }

  // 4. The stopwatch, when there is one.
  auto stopwatch = stopwatchFrom(event, now);
  if (!stopwatch.ok) return std::nullopt;
  snapshot.stopwatch = std::move(stopwatch.value);

  // 5. The alarms.
  auto alarms = alarmsFrom(event);
  if (!alarms.ok) return std::nullopt;
  snapshot.alarms = std::move(alarms.value);

  // 6. and 7. The two ringing flags; the alarm's may be left out.
  auto ringing = wire::boolean(event, keys::kIsRinging);
  auto alarmRinging = wire::booleanOr(event, keys::kIsScheduledAlarmRinging, false);
  // booleanOr can come back empty despite its default, so both flags are tested.
  if (!ringing || !alarmRinging) return std::nullopt;
  snapshot.isRinging = *ringing;
  snapshot.isScheduledAlarmRinging = *alarmRinging;

  // 8. Every other key is ignored.
  return snapshot;
}

tk::Stream<ClockAwarenessSnapshot> ClockAwarenessProvider::updates() {
  // The clock is read inside the callback, once per event. A time taken when the stream is made
  // would age each later event by the wait before it.
  return parsedBroadcastStream(keys::kUpdatesChannel, [](const tk::Value& event) {
    return ClockAwarenessSnapshot::fromEvent(event, tk::Scheduler::instance().now());
  });
}

tk::Future<bool> ClockAwarenessControl::pauseTimer() { return invokeControl(keys::kPauseTimerMethod); }
tk::Future<bool> ClockAwarenessControl::cancelTimer() { return invokeControl(keys::kCancelTimerMethod); }
tk::Future<bool> ClockAwarenessControl::stop() { return invokeControl(keys::kStopMethod); }
tk::Future<bool> ClockAwarenessControl::lap() { return invokeControl(keys::kLapMethod); }

tk::Future<bool> ClockAwarenessControl::ringingAction(std::string_view action) {
  return invokeControl(keys::kRingingActionMethod,
                       tk::Value(tk::mapOf({{std::string(keys::kRingingActionArgument), tk::Value(action)}})));
}

}  // namespace ui

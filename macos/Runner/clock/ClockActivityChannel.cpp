/*
 * Feeds the UI layer snapshots of the Clock app and passes its commands to the controllers.
 * Listening starts both ringing watchers and a periodic timer; their callbacks all end in
 * emitSnapshot(), which reads the preferences afresh and adds the ringing flags last reported.
 * State kept between snapshots is limited to those flags and the map of the last running timer.
 * Commands take a separate path through handle() and work whether or not anyone listens.
 */
#include "macos/Runner/clock/ClockActivityChannel.h"

#include "channels/clock_keys.h"
#include "macos/Runner/clock/ClockPreferencesReader.h"

namespace runner {

namespace keys = ui::clock;

namespace {

tk::Value timerMap(const ClockPreferencesReader::RunningTimer& timer) {
  return tk::ValueMap{{tk::Value(keys::kId), tk::Value(timer.id)},
                      {tk::Value(keys::kRemainingSeconds), tk::Value(timer.remainingSeconds)},
                      {tk::Value(keys::kTitle), tk::Value(timer.title)},
                      {tk::Value(keys::kDurationSeconds), tk::Value(timer.durationSeconds)}};
}

tk::Value stopwatchMap(const std::optional<ClockPreferencesReader::RunningStopwatch>& stopwatch) {
  // With no running stopwatch the snapshot still carries the stopwatch key, with an empty value.
  if (!stopwatch) return tk::Value();
  tk::ValueList laps(stopwatch->laps.begin(), stopwatch->laps.end());
  return tk::ValueMap{{tk::Value(keys::kId), tk::Value(stopwatch->id)},
                      {tk::Value(keys::kElapsedSeconds), tk::Value(stopwatch->elapsedSeconds)},
                      {tk::Value(keys::kLaps), tk::Value(std::move(laps))}};
}

tk::Value alarmMap(const ClockPreferencesReader::Alarm& alarm) {
  return tk::ValueMap{{tk::Value(keys::kId), tk::Value(alarm.id)},
                      {tk::Value(keys::kTitle), tk::Value(alarm.title)},
                      {tk::Value(keys::kHour), tk::Value(alarm.hour)},
                      {tk::Value(keys::kMinute), tk::Value(alarm.minute)},
                      {tk::Value(keys::kEnabled), tk::Value(alarm.enabled)},
                      {tk::Value(keys::kRepeatSchedule), tk::Value(alarm.repeatSchedule)}};
}

// The "action" text of a ringing action's arguments; empty when the
// arguments are no map or the entry is missing or no text.
std::string ringingAction(const tk::Value& arguments) {
  const tk::Value* action = arguments.find(keys::kRingingActionArgument);
  const std::string* text = action ? action->toString() : nullptr;
  return text ? *text : std::string();
}

}  // namespace

// Starts nothing: the watchers and the tick wait for onListen(). The stopwatch and timer
// controllers share the one clockUI_, which is declared before them because they bind to it.
ClockActivityChannel::ClockActivityChannel(ClockServices services)
    : services_(services),
      ringingWatcher_(ClockAlarmRingingWatcher::Kind::timer, services.logTool, services.scheduler),
      alarmRingingWatcher_(ClockAlarmRingingWatcher::Kind::alarm, services.logTool, services.scheduler),
      clockUI_({services.accessibility, services.applications, services.scheduler}),
      ringingController_(services.accessibility, services.applications) {}

void ClockActivityChannel::registerOn(tk::BinaryMessenger& messenger) {
  tk::EventChannel(messenger, std::string(keys::kUpdatesChannel)).setStreamHandler(this);
  controlChannel_.emplace(messenger, std::string(keys::kControlChannel));
  const std::weak_ptr<void> alive = lifeGuard_.handle();
  controlChannel_->setMethodCallHandler([this, alive](const tk::MethodCall& call, tk::MethodResult result) {
    // The handler can be called after this object is gone. The weak handle is therefore checked
    // before any member is touched, and such a call is answered with false.
    if (alive.expired()) return result.success(false);
    handle(call, result);
  });
}

// The sink is stored before the watchers start, so a report made at once already has somewhere to
// go. The snapshot sent after that gives the listener a first state without waiting for a report
// or a tick.
std::optional<tk::Error> ClockActivityChannel::onListen(const tk::Value&, tk::EventSink events) {
  // 1.
  eventSink_ = std::move(events);
  // 2. and 3. Watchers report on the loop.
  ringingWatcher_.start(lifeGuard_.guard([this](bool ringing) {
    // The flag is set before the snapshot is built, since nextSnapshot() reads it from the member.
    isRinging_ = ringing;
    emitSnapshot();
  }));
  alarmRingingWatcher_.start(lifeGuard_.guard([this](bool ringing) {
    isAlarmRinging_ = ringing;
    emitSnapshot();
  }));
  // 4.
  emitSnapshot();
  // 5.
  pollTimer_ = tk::Timer::periodic(kPollInterval, lifeGuard_.guard([this] { emitSnapshot(); }), services_.scheduler);
  return std::nullopt;
}

// Stops the three sources of snapshots before dropping the sink. A later emitSnapshot() finds no
// sink and returns without reading the store.
std::optional<tk::Error> ClockActivityChannel::onCancel(const tk::Value&) {
  ringingWatcher_.stop();
  alarmRingingWatcher_.stop();
  pollTimer_.cancel();
  eventSink_.reset();
  return std::nullopt;
}

void ClockActivityChannel::emitSnapshot() {
  // 1.
  if (!eventSink_) return;
  eventSink_->success(nextSnapshot());
}

// Not a pure read: it also updates lastFiredTimer_, so each call affects what a later one can show
// for a ringing timer.
tk::Value ClockActivityChannel::nextSnapshot() {
  // 2.
  const tk::WallTime now = services_.scheduler.now();
  // Timers and stopwatch are computed against the same `now`, so their seconds within one snapshot
  // agree.
  const auto running = ClockPreferencesReader::runningTimers(services_.preferences, now);
  const auto stopwatch = ClockPreferencesReader::runningStopwatch(services_.preferences, now);
  const auto alarms = ClockPreferencesReader::alarms(services_.preferences);
  // 3.
  tk::ValueList timers;
  timers.reserve(running.size());
  for (const auto& timer : running) timers.push_back(timerMap(timer));
  // Suppose timer A is running: its map is kept. Once A has left the store and isRinging_ is true,
  // the list holds that kept map, with the remaining seconds last read. The first snapshot with no
  // running timer and no ringing forgets it.
  if (!timers.empty()) {
    // 4.
    lastFiredTimer_ = timers.front();
  } else if (isRinging_) {
    // 5. A ringing timer has left the store: its last map stands in for it.
    if (lastFiredTimer_) timers.push_back(*lastFiredTimer_);
  } else {
    lastFiredTimer_.reset();
  }
  // 6.
  tk::ValueList alarmMaps;
  alarmMaps.reserve(alarms.size());
  for (const auto& alarm : alarms) alarmMaps.push_back(alarmMap(alarm));
  return tk::ValueMap{{tk::Value(keys::kIsRinging), tk::Value(isRinging_)},
                      {tk::Value(keys::kIsScheduledAlarmRinging), tk::Value(isAlarmRinging_)},
                      {tk::Value(keys::kTimers), tk::Value(std::move(timers))},
                      {tk::Value(keys::kStopwatch), stopwatchMap(stopwatch)},
                      {tk::Value(keys::kAlarms), tk::Value(std::move(alarmMaps))}};
}

void ClockActivityChannel::handle(const tk::MethodCall& call, const tk::MethodResult& result) {
  // Holds its own copy of `result`, so the callback given to a controller does not depend on the
  // caller's reference.
  const auto reply = [result](bool done) { result.success(done); };
  if (call.method == keys::kLapMethod) {
    stopwatchController_.send(ClockStopwatchController::Command::lap, reply);
  } else if (call.method == keys::kStopMethod) {
    stopwatchController_.send(ClockStopwatchController::Command::stop, reply);
  } else if (call.method == keys::kCancelTimerMethod) {
    timerController_.send(ClockTimerController::Command::cancel, reply);
  } else if (call.method == keys::kPauseTimerMethod) {
    timerController_.send(ClockTimerController::Command::pause, reply);
  } else if (call.method == keys::kRingingActionMethod) {
    // A missing or non-text action is passed on as an empty string; it is not rejected here.
    ringingController_.perform(ringingAction(call.arguments), reply);
  } else {
    // An unknown method gets this answer instead of a boolean, so the caller can tell it from a
    // command that failed.
    result.notImplemented();
  }
}

}  // namespace runner

/*
 * Turns the audio watcher, the window and tab reader and the camera probe into call events. Each
 * source writes its part of world_ and then calls pump(), which runs the tracker on the whole
 * snapshot, emits the updates and sets the timers by the sessions that remain. Window reads run on
 * the work queue and return through the scheduler, so world_ is changed on the loop only. start()
 * comes first: before it and after stop(), pump() and the callbacks return without effect.
 */
#include "macos/Runner/calls/CallActivityAdapter.h"

#include <chrono>

#include "channels/call_activity_keys.h"

namespace runner {

namespace keys = ui::call_activity;

CallActivityAdapter::CallActivityAdapter(std::unique_ptr<CallAudioWatcher> audio, CallDetectionServices services)
    : audio_(std::move(audio)),
      services_(services),
      reader_(services.accessibility, services.tabs),
      icons_(services.applications) {}

CallActivityAdapter::~CallActivityAdapter() {
  // The watcher's callback points here; it goes before the watcher does.
  audio_->setOnChange(nullptr);
  audio_->stop();
  if (stopCamera_) std::exchange(stopCamera_, nullptr)();
}

void CallActivityAdapter::start() {
  // 1.
  if (started_) return;
  // Set before the watcher starts, because audioChanged() ignores a change reported while this is
  // false.
  started_ = true;
  // 2.
  audio_->setOnChange(guard_.guard([this] { audioChanged(); }));
  // 3.
  audio_->start();
  world_.audio = audio_->presence();
  // 4.
  audioTimer_ = tk::Timer::periodic(kAudioPollInterval, guard_.guard([this] { pollAudio(); }), services_.scheduler);
  // 5.
  pump();
}

void CallActivityAdapter::stop() {
  // 1.
  if (!started_) return;
  // Cleared first: the callback is still installed while the watcher stops, and a change reported
  // then ends at this flag.
  started_ = false;
  // 2.
  audio_->stop();
  audio_->setOnChange(nullptr);
  // 3.
  clockTimer_.cancel();
  windowTimer_.cancel();
  audioTimer_.cancel();
  // Goes with its timer: manageClock() returns early on an equal interval, so a value left from
  // this run could keep the next run's clock from starting.
  clockInterval_.reset();
  // 4.
  if (stopCamera_) std::exchange(stopCamera_, nullptr)();
  // 5.
  world_ = CallWorld{};
  // A read still running belongs to this run: its result is dropped, and the
  // next run need not wait for it.
  ++runGeneration_;
  windowReadInFlight_ = false;
}

void CallActivityAdapter::audioChanged() {
  if (!started_) return;
  world_.audio = audio_->presence();
  readWindows();
  pump();
}

void CallActivityAdapter::pollAudio() {
  if (!started_) return;
  if (audio_->isStarted() && audio_->supportsProcessObjects()) audio_->syncProcesses();
  auto presence = audio_->presence();
  if (presence == world_.audio) return;
  world_.audio = std::move(presence);
  readWindows();
  pump();
}

// The tracker is updated only here, which is why the clock timer repeats this with an unchanged
// snapshot. Timers come last because the update may have opened or ended sessions.
void CallActivityAdapter::pump() {
  // 1.
  if (!started_) return;
  // 2.
  const auto updates = tracker_.update(world_, services_.scheduler.monotonicNow());
  // 3.
  for (const CallUpdate& update : updates) send(update);
  // 4.
  manageTimers();
}

// The title and the connection time are left out, not sent as null, when the update lacks them.
tk::ValueMap CallActivityAdapter::eventFields(const CallUpdate& update, tk::MonoTime monotonicNow,
                                              tk::WallTime wallNow) {
  tk::ValueList actions;
  for (CallActionName action : update.actions) actions.emplace_back(toString(action));
  tk::ValueMap fields;
  fields[tk::Value(keys::kId)] = update.id;
  fields[tk::Value(keys::kState)] = toString(update.state);
  fields[tk::Value(keys::kAppId)] = update.app.bundleId;
  fields[tk::Value(keys::kAppName)] = update.serviceName.value_or(update.app.name);
  fields[tk::Value(keys::kVideo)] = update.isVideo;
  fields[tk::Value(keys::kActions)] = std::move(actions);
  if (update.title) fields[tk::Value(keys::kTitle)] = *update.title;
  if (update.connectedAt) {
    // Whole milliseconds since the epoch, the fraction cut off toward zero.
    const tk::WallTime wall = callWallTime(*update.connectedAt, monotonicNow, wallNow);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
    fields[tk::Value(keys::kConnectedAtMs)] = static_cast<std::int64_t>(ms);
  }
  return fields;
}

void CallActivityAdapter::send(const CallUpdate& update) {
  if (!emit_) return;
  Emission emission{eventFields(update, services_.scheduler.monotonicNow(), services_.scheduler.now()),
                    icons_.png(update.app.bundleId)};
  emit_(emission);
}

void CallActivityAdapter::manageTimers() {
  manageClock();
  // 2. Windows are read while there is audio or a session.
  if (world_.audio.empty() && !tracker_.hasSessions()) {
    windowTimer_.cancel();
  } else if (!windowTimer_.isActive()) {
    // Only an inactive timer is replaced. Restarted by each pump, with pumps coming once a second,
    // it would never reach its 1.5 seconds.
    windowTimer_ =
        tk::Timer::periodic(kWindowReadInterval, guard_.guard([this] { readWindows(); }), services_.scheduler);
  }
  manageCamera();
}

void CallActivityAdapter::manageClock() {
  const auto interval = tracker_.clockInterval();
  if (interval == clockInterval_) return;
  clockTimer_.cancel();
  clockInterval_ = interval;
  if (!interval) return;
  clockTimer_ = tk::Timer::periodic(*interval, guard_.guard([this] { pump(); }), services_.scheduler);
}

void CallActivityAdapter::manageCamera() {
  // The camera indicator runs exactly while a session exists.
  if (tracker_.hasSessions()) {
    if (stopCamera_ || !cameraProbe_) return;
    // The probe must not report during this call: stopCamera_ is still empty, so the pump for a
    // camera in use would come back here and start a second probe.
    stopCamera_ = cameraProbe_(guard_.guard([this](bool inUse) {
      if (!started_ || inUse == world_.cameraInUse) return;
      world_.cameraInUse = inUse;
      pump();
    }));
    // A probe without a stop function still counts as running.
    if (!stopCamera_) stopCamera_ = [] {};
  } else if (stopCamera_) {
    std::exchange(stopCamera_, nullptr)();
    // No further states arrive to correct this, so a true left over would count for the next call.
    world_.cameraInUse = false;
  }
}

// Copies what the worker needs while on the loop, so the queued item reads neither world_ nor
// tracker_. A request made during a read is dropped, not queued.
void CallActivityAdapter::readWindows() {
  // 1.
  if (!started_ || windowReadInFlight_) return;
  // 2.
  const bool trusted = services_.accessibility.isProcessTrusted();
  // 3. Without trust only browsers have anything to read: their tabs.
  std::map<std::string, CallApp> targets;
  // True for a target with audio input or a session. A browser that only plays a video gets false.
  std::map<std::string, bool> readTabs;
  for (const auto& [bundleId, presence] : world_.audio) {
    if (!trusted && presence.app.kind != CallAppKind::browser) continue;
    targets.emplace(bundleId, presence.app);
    // 5.
    readTabs[bundleId] = presence.input || tracker_.hasSession(bundleId);
  }
  // 4.
  if (targets.empty()) {
    if (!world_.windows.empty()) {
      world_.windows.clear();
      pump();
    }
    return;
  }
  // 6.
  windowReadInFlight_ = true;
  ++windowReadCount_;
  const std::uint64_t generation = runGeneration_;
  const tk::MonoTime now = services_.scheduler.monotonicNow();
  workQueue_.dispatch([this, targets = std::move(targets), readTabs = std::move(readTabs), now, generation,
                       weak = guard_.handle()] {
    std::map<std::string, CallWorld::WindowInfo> windows;
    for (const auto& [bundleId, app] : targets) {
      const auto running = services_.applications.runningApplications(bundleId);
      // An app that is not running, or that the reader has nothing for, gets no entry; the result
      // replaces world_.windows whole, so its old entry goes too.
      if (running.empty()) continue;
      if (auto info = reader_.info(app, running.front().pid, readTabs.at(bundleId), now))
        windows.emplace(bundleId, std::move(*info));
    }
    services_.scheduler.post([this, weak, generation, windows = std::move(windows)]() mutable {
      if (weak.expired()) return;
      applyWindowRead(generation, std::move(windows));
    });
  });
}

void CallActivityAdapter::applyWindowRead(std::uint64_t generation,
                                          std::map<std::string, CallWorld::WindowInfo> windows) {
  // Checked before the flag is cleared, because the flag may by now belong to a newer read. Queued
  // at generation 0 and overtaken by stop() and start(), a result arrives at generation 1 and
  // leaves that run's read marked as running.
  if (generation != runGeneration_) return;
  windowReadInFlight_ = false;
  if (!started_ || windows == world_.windows) return;
  world_.windows = std::move(windows);
  pump();
}

bool CallActivityAdapter::openApp(const CallApp& app, const std::optional<std::string>& title) {
  // 1.
  std::optional<std::string> serviceName;
  if (auto it = world_.windows.find(app.bundleId); it != world_.windows.end() && it->second.service)
    serviceName = it->second.service->name;
  // 2.
  const auto running = services_.applications.runningApplications(app.bundleId);
  if (!running.empty()) {
    const std::int32_t pid = running.front().pid;
    const bool activated = services_.applications.activate(pid);
    workQueue_.dispatch([this, app, pid, title, serviceName] {
      // A browser's tab is tried first; if that fails, or for a native app, the window is raised.
      // The caller's answer covers the activation only, not this step.
      const auto needle = title ? title : serviceName;
      if (app.kind == CallAppKind::browser && reader_.tabs().reveal(app.bundleId, needle)) return;
      reader_.raiseCallWindow(pid, title, serviceName);
    });
    return activated;
  }
  // 3.
  const auto location = services_.applications.applicationLocation(app.bundleId);
  if (!location) return false;
  return services_.applications.openApplication(*location);
}

}  // namespace runner

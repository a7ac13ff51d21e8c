/*
 * Turns snapshots of audio and windows into calls that start, change and end. Each update() first
 * notes since when an app has had input and output (candidates_), then ages the calls in
 * sessions_, then opens new ones from candidates that lasted long enough. After that it publishes
 * the sessions whose facts changed and drops the ended ones. Waits and graces are measured between
 * the `now` values passed in, so they advance only when update() is called.
 */
#include "macos/Runner/calls/CallSessionTracker.h"

#include <algorithm>

namespace runner {

std::string_view toString(CallSessionState state) {
  switch (state) {
    case CallSessionState::inCall: return "inCall";
    case CallSessionState::ended: return "ended";
  }
  return "ended";
}

std::string_view toString(CallActionName action) {
  switch (action) {
    case CallActionName::open: return "open";
  }
  return "open";
}

// With clocks reading 100 s and 12:00:00, an instant of 97 s gives 12:00:00 - 3 s = 11:59:57.
tk::WallTime callWallTime(tk::MonoTime instant, tk::MonoTime monotonicNow, tk::WallTime wallNow) {
  return wallNow - (monotonicNow - instant);
}

namespace {

const std::vector<CallActionName> kOpenOnly{CallActionName::open};

template <typename Map, typename Key>
auto find(const Map& map, const Key& key) -> const typename Map::mapped_type* {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Only sound counts for a native app; a browser call lives on its microphone
// alone, because a page may keep playing sound after the call.
bool isActive(const CallApp& app, const CallWorld::AudioPresence* presence) {
  if (!presence) return false;
  if (app.kind == CallAppKind::browser) return presence->input;
  return presence->input || presence->output;
}

}  // namespace

CallSessionTracker::CallSessionTracker(Timing timing) : timing_(timing) {}

std::vector<CallUpdate> CallSessionTracker::update(const CallWorld& world, tk::MonoTime now) {
  // Candidates come first so that starts see this snapshot's times. Sessions that end in the
  // second step stay in the map during the third, so an app cannot end one call and start another
  // in the same update.
  trackCandidates(world, now);
  updateSessions(world, now);
  startSessions(world, now);

  // Publish, in ascending order of bundle identifier (the map's order).
  std::vector<CallUpdate> result;
  for (auto& [bundleId, session] : sessions_) {
    // An ended session keeps its last facts, so its final update describes the call as it was.
    if (session.state == CallSessionState::inCall) takeWindowFacts(session, world);
    if (auto published = emitUpdate(session)) result.push_back(std::move(*published));
  }

  // An ended session has said so once; it and its app's candidate go.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.state == CallSessionState::ended) {
      // Without this, a microphone that is still on would start a new session at once from its old
      // start time; now it must be sustained afresh.
      candidates_.erase(it->second.app.bundleId);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return result;
}

void CallSessionTracker::trackCandidates(const CallWorld& world, tk::MonoTime now) {
  for (const auto& [bundleId, presence] : world.audio) {
    Candidate& candidate = candidates_[bundleId];
    // The first instant of an unbroken run is kept; one snapshot without input resets it, and the
    // wait begins again.
    candidate.inputSince = presence.input ? candidate.inputSince.value_or(now) : std::optional<tk::MonoTime>{};
    candidate.outputSince = presence.output ? candidate.outputSince.value_or(now) : std::optional<tk::MonoTime>{};
  }
  std::erase_if(candidates_, [&](const auto& entry) {
    const auto& [bundleId, candidate] = entry;
    return !world.audio.contains(bundleId) || (!candidate.inputSince && !candidate.outputSince);
  });
}

void CallSessionTracker::updateSessions(const CallWorld& world, tk::MonoTime now) {
  for (auto& [key, session] : sessions_) {
    if (session.state == CallSessionState::ended) continue;

    if (isActive(session.app, find(world.audio, session.app.bundleId))) {
      // Any activity restarts the grace. With the default 6 s for a native app last active at 10
      // s, a snapshot at 15 s keeps the call and one at 16 s ends it.
      session.lastActive = now;
    } else if (session.lastActive && now - *session.lastActive >= graceOf(session.app)) {
      endSession(session);
      continue;
    }

    if (session.app.kind != CallAppKind::browser) continue;
    const CallWorld::WindowInfo* window = find(world.windows, session.app.bundleId);
    // Unread tabs prove nothing, so they neither start nor clear the missing time.
    if (!window || !window->tabsRead) continue;
    // A different service counts as missing too, so moving from one web call to another ends the
    // first session after the grace.
    const bool present = window->service ? session.serviceName == window->service->name : !session.serviceName;
    if (present) {
      session.serviceMissingSince.reset();
      continue;
    }
    if (!session.serviceMissingSince) session.serviceMissingSince = now;
    if (now - *session.serviceMissingSince >= timing_.browserEndGrace) endSession(session);
  }
}

void CallSessionTracker::startSessions(const CallWorld& world, tk::MonoTime now) {
  for (const auto& [bundleId, presence] : world.audio) {
    const CallWorld::WindowInfo* window = find(world.windows, bundleId);
    const CallService* service = window && window->service ? &*window->service : nullptr;
    // A microphone in a browser counts only on a recognised web call.
    if (presence.app.kind == CallAppKind::browser && !service) continue;
    if (hasSession(bundleId)) continue;
    const Candidate* candidate = find(candidates_, bundleId);
    if (!candidate || !candidate->inputSince) continue;

    tk::MonoTime start = *candidate->inputSince;
    if (presence.app.requiresOutput || (service && service->requiresOutput)) {
      if (!candidate->outputSince) continue;
      // Both directions must have run together for the whole wait: input since 10 s and output
      // since 12 s count from 12 s, so a 4 s wait is over at 16 s.
      start = std::max(start, *candidate->outputSince);
    }
    // The stricter wait wins: 1.5 s for the browser and 3.0 s for the service make 3.0 s.
    const double sustain = std::max(presence.app.startSustain, service ? service->startSustain : 0.0);
    if (now - start < tk::seconds(sustain)) continue;

    ++counter_;
    Session session;
    session.id = presence.app.bundleId + "#" + std::to_string(counter_);
    session.createdAt = now;
    session.app = presence.app;
    if (service) session.serviceName = service->name;
    if (window) session.title = window->title;
    // The call dates from the start of the sound, not from the end of the wait.
    session.connectedAt = start;
    session.actions = kOpenOnly;
    session.lastActive = now;
    sessions_.insert_or_assign(presence.app.bundleId, std::move(session));
  }
}

void CallSessionTracker::takeWindowFacts(Session& session, const CallWorld& world) const {
  // Once set, video stays set for the session, even if the camera is turned off.
  if (world.cameraInUse) session.isVideo = true;
  const CallWorld::WindowInfo* window = find(world.windows, session.app.bundleId);
  if (!window) return;
  if (window->service) {
    // A browser session keeps its first service; a native app may move on.
    if (!session.serviceName || session.app.kind == CallAppKind::native) session.serviceName = window->service->name;
  }
  // The first title found is kept, so later window changes do not rename the call.
  if (!session.title && window->title) session.title = window->title;
}

// A new session has nothing emitted yet and so is always published. Bookkeeping such as lastActive
// is not compared; otherwise nearly every snapshot would publish.
std::optional<CallUpdate> CallSessionTracker::emitUpdate(Session& session) const {
  // Compared field by field before building, so an unchanged call costs no copies.
  if (const auto& last = session.emitted;
      last && last->id == session.id && last->state == session.state && last->serviceName == session.serviceName &&
      last->title == session.title && last->isVideo == session.isVideo && last->connectedAt == session.connectedAt &&
      last->actions == session.actions && last->app == session.app) {
    return std::nullopt;
  }
  CallUpdate update{session.id,    session.state,       session.app,     session.serviceName,
                    session.title, session.isVideo,     session.connectedAt, session.actions};
  session.emitted = update;
  return update;
}

// Only marks the session; update() still has to publish the end before it removes the entry.
void CallSessionTracker::endSession(Session& session) const {
  session.state = CallSessionState::ended;
  session.actions = kOpenOnly;
}

tk::Duration CallSessionTracker::graceOf(const CallApp& app) const {
  return app.kind == CallAppKind::browser ? timing_.browserEndGrace : timing_.endGrace;
}

std::optional<tk::Duration> CallSessionTracker::clockInterval() const {
  // A candidate without a session keeps the faster pace even if it only plays sound and may never
  // become a call.
  for (const auto& [bundleId, candidate] : candidates_)
    if (!std::any_of(sessions_.begin(), sessions_.end(),
                     [&](const auto& entry) { return entry.second.app.bundleId == bundleId; }))
      return tk::milliseconds(500);
  if (!sessions_.empty()) return tk::milliseconds(1000);
  return std::nullopt;
}

bool CallSessionTracker::hasSession(std::string_view bundleId) const {
  return std::any_of(sessions_.begin(), sessions_.end(),
                     [&](const auto& entry) { return entry.second.app.bundleId == bundleId; });
}

std::optional<CallSessionTracker::LiveSession> CallSessionTracker::liveSession(std::string_view id) const {
  for (const auto& [key, session] : sessions_)
    if (session.id == id) return LiveSession{session.app, session.state, session.title};
  return std::nullopt;
}

}  // namespace runner

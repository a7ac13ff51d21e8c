/*
 * Tracks which call apps are using audio input or output, process by process. syncProcesses()
 * compares the current process objects with `seen_`, forgets those that left and resolves the new
 * ones; those that resolve to a call app get listeners in track(). The listeners on a process only
 * signal through changed(), and presence() reads the running flags afresh when asked. `seen_` also
 * holds processes that are no call app, so they are not resolved again on each sync. stop() undoes
 * start() and also runs on destruction.
 */
#include "macos/Runner/CallAudioWatcher.h"

#include <algorithm>
#include <set>

#include "macos/Runner/AudioOutputProbe.h"

namespace runner {

namespace {

namespace property = platform::audio_property;

platform::PropertyAddress globalAddress(std::uint32_t selector) { return {selector}; }

const platform::PropertyAddress kProcessListAddress = globalAddress(property::kProcessObjectList);
const platform::PropertyAddress kRunningInputAddress = globalAddress(property::kProcessIsRunningInput);
const platform::PropertyAddress kRunningOutputAddress = globalAddress(property::kProcessIsRunningOutput);

bool isNonZero(const std::optional<std::uint32_t>& flag) { return flag && *flag != 0; }

}  // namespace

CallAudioWatcher::CallAudioWatcher(platform::CoreAudio& audio, const platform::ProcessPaths& paths,
                                   CallAppResolver resolver)
    : audio_(audio), paths_(paths), resolver_(std::move(resolver)) {}

CallAudioWatcher::~CallAudioWatcher() { stop(); }

// The list listener is added before the first sync, so a process that appears between the two
// steps is not missed. Without support for process objects nothing is registered and presence()
// stays empty.
void CallAudioWatcher::start() {
  // 1.
  if (started_) return;
  started_ = true;
  // 2.
  if (!audio_.supportsProcessObjects()) return;
  // 3.
  listListener_ = audio_.addListener(platform::kAudioSystemObject, kProcessListAddress, guard_.guard([this] {
    // Synced before the callback, so a presence() call made from within it sees the new set of
    // processes.
    syncProcesses();
    changed();
  }));
  // 4.
  syncProcesses();
}

void CallAudioWatcher::stop() {
  // 1.
  if (!started_) return;
  started_ = false;
  // 2.
  if (!audio_.supportsProcessObjects()) return;
  // 3.
  if (listListener_ != 0) {
    audio_.removeListener(platform::kAudioSystemObject, kProcessListAddress, listListener_);
    listListener_ = 0;
  }
  // 4., 5.
  for (const auto& [object, tracked] : tracked_) removeListeners(object);
  tracked_.clear();
  seen_.clear();
  resolution_.clear();
}

void CallAudioWatcher::syncProcesses() {
  // 1.
  const std::vector<platform::AudioObjectId> objects = AudioOutputProbe::processObjects(audio_);
  const std::set<platform::AudioObjectId> present(objects.begin(), objects.end());
  // 2. Departures, of untracked processes too.
  std::vector<platform::AudioObjectId> gone;
  // Collected first and forgotten afterwards, because forget() erases from `seen_` and would
  // invalidate this loop's iterator. Departures precede arrivals so that a pid reused by a new
  // object is resolved anew.
  for (const auto& [object, pid] : seen_) {
    if (!present.contains(object)) gone.push_back(object);
  }
  for (platform::AudioObjectId object : gone) forget(object);
  // 3. Arrivals.
  for (platform::AudioObjectId object : objects) {
    if (seen_.contains(object)) continue;
    const auto pid = audio_.readInt32(object, globalAddress(property::kProcessPid));
    if (!pid) continue;  // looked at again on the next sync
    seen_[object] = *pid;
    if (const auto app = resolve(object, *pid)) track(object, *pid, *app);
  }
}

std::optional<CallApp> CallAudioWatcher::resolve(platform::AudioObjectId object, std::int32_t pid) {
  // Answers are kept per pid, including the nullopt of a process that is no call app, until
  // forget() or stop() drops them.
  if (auto known = resolution_.find(pid); known != resolution_.end()) return known->second;
  const std::string bundleId = audio_.readString(object, globalAddress(property::kProcessBundleId)).value_or("");
  std::optional<std::string> path = paths_.executablePath(pid);
  if (path && path->empty()) path.reset();
  std::optional<CallApp> app = resolver_ ? resolver_(bundleId, pid, path) : std::nullopt;
  resolution_[pid] = app;
  return app;
}

void CallAudioWatcher::track(platform::AudioObjectId object, std::int32_t pid, const CallApp& app) {
  Tracked tracked{pid, app, {}};
  for (const auto& address : {kRunningInputAddress, kRunningOutputAddress}) {
    const platform::ListenerId id = audio_.addListener(object, address, guard_.guard([this] { changed(); }));
    // An id of 0 stands for no listener and is not kept for removal. The process is tracked
    // regardless, since presence() reads the flags itself.
    if (id != 0) tracked.listeners.emplace_back(address, id);
  }
  tracked_[object] = std::move(tracked);
}

void CallAudioWatcher::forget(platform::AudioObjectId object) {
  const std::int32_t pid = seen_[object];
  seen_.erase(object);
  removeListeners(object);
  tracked_.erase(object);
  const bool pidStillPresent =
      std::any_of(seen_.begin(), seen_.end(), [pid](const auto& entry) { return entry.second == pid; });
  // Several objects may carry one pid. If objects 5 and 6 both have pid 900, forgetting 5 keeps
  // the answer for 900 and forgetting 6 then erases it.
  if (!pidStillPresent) resolution_.erase(pid);
}

// Leaves the entry itself in `tracked_`, so stop() can call this while iterating over that map;
// the callers erase afterwards.
void CallAudioWatcher::removeListeners(platform::AudioObjectId object) {
  auto it = tracked_.find(object);
  if (it == tracked_.end()) return;
  for (const auto& [address, id] : it->second.listeners) audio_.removeListener(object, address, id);
  it->second.listeners.clear();
}

void CallAudioWatcher::changed() const {
  if (onChange_) onChange_();
}

std::map<std::string, CallWorld::AudioPresence> CallAudioWatcher::presence() const {
  std::map<std::string, CallWorld::AudioPresence> result;
  // 1.
  if (!audio_.supportsProcessObjects()) return result;
  // 2.-4.
  for (const auto& [object, tracked] : tracked_) {
    const bool input = isNonZero(audio_.readUInt32(object, kRunningInputAddress));
    const bool output = isNonZero(audio_.readUInt32(object, kRunningOutputAddress));
    if (!input && !output) continue;
    // One app can own several processes. If one only records and another only plays, the first
    // inserts input true and output false, and the second merges in its output, so both end up
    // true.
    auto [entry, inserted] = result.try_emplace(tracked.app.bundleId, CallWorld::AudioPresence{tracked.app, input, output});
    if (!inserted) {
      entry->second.input = entry->second.input || input;
      entry->second.output = entry->second.output || output;
    }
  }
  return result;
}

CallAppResolver CallAudioWatcher::catalogResolver(const platform::BundleIdentifiers& bundles,
                                                  const platform::RunningApplications& applications) {
  // The resolver holds references, so both services must outlive it and its copies. The enclosing
  // application is looked up only when the process's own identifier has no catalog row, as can
  // happen with a helper process.
  return [&bundles, &applications](const std::string& bundleId, std::int32_t,
                                   const std::optional<std::string>& path) -> std::optional<CallApp> {
    // 1.
    if (auto row = CallAppCatalog::resolve(bundleId)) return named(*row, applications);
    // 2.
    if (!path) return std::nullopt;
    // 3. The outermost application bundle of the executable.
    const auto bundlePath = AudioOutputProbe::outermostAppPath(*path);
    if (!bundlePath) return std::nullopt;
    // 4.
    const auto identifier = bundles.bundleIdentifier(*bundlePath);
    if (!identifier || identifier->empty()) return std::nullopt;
    // 5.
    if (auto row = CallAppCatalog::app(*identifier)) return named(*row, applications);
    return std::nullopt;
  };
}

// Only a row named "Web app" is rebuilt, taking the localized name of the first running
// application with that identifier; when none runs or its name is empty, "Web app" stays.
CallApp CallAudioWatcher::named(const CallApp& app, const platform::RunningApplications& applications) {
  if (app.name != "Web app") return app;
  CallApp named{app.bundleId, "Web app", app.kind, {}, 1.5, false, true};
  const auto running = applications.runningApplications(app.bundleId);
  if (!running.empty() && !running.front().localizedName.empty()) named.name = running.front().localizedName;
  return named;
}

}  // namespace runner

/*
 * Turns what macOS reports about audio processes, windows and browser tabs into the facts of a
 * CallWorld snapshot. CallAudioWatcher maps process objects to apps, listens for changes and reads
 * the input and output flags afresh in presence(). CallWindowReader gathers titles through
 * CallAccessibility and BrowserTabs and passes them to CallServiceMatcher and CallTitleCleaner.
 * BrowserTabs answers from a cache: titles() dispatches a script when an entry is due, refresh()
 * runs it, and the outcome is filed on the scheduler for a later call to find.
 */
#include "macos/Runner/calls/CallSystemWatchers.h"

#include <QString>

#include <algorithm>
#include <mutex>
#include <set>

#include "macos/Runner/now_playing/AudioOutputProbe.h"
#include "macos/Runner/calls/CallServiceMatcher.h"
#include "macos/Runner/calls/CallTitleCleaner.h"

namespace runner {

namespace {

namespace property = platform::audio_property;

platform::PropertyAddress globalAddress(std::uint32_t selector) { return {selector}; }

const platform::PropertyAddress kProcessListAddress = globalAddress(property::kProcessObjectList);
const platform::PropertyAddress kRunningInputAddress = globalAddress(property::kProcessIsRunningInput);
const platform::PropertyAddress kRunningOutputAddress = globalAddress(property::kProcessIsRunningOutput);

// A flag that could not be read counts as not running.
bool isNonZero(const std::optional<std::uint32_t>& flag) { return flag && *flag != 0; }

// Goes through QString so that letters outside ASCII are lowercased too.
std::string lowercased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

constexpr const char* kSafari = "com.apple.Safari";

}  // namespace

// ---------------------------------------------------------------------------
// CallAudioWatcher

CallAudioWatcher::CallAudioWatcher(platform::CoreAudio& audio, const platform::ProcessPaths& paths,
                                   CallAppResolver resolver)
    : audio_(audio), paths_(paths), resolver_(std::move(resolver)) {}

CallAudioWatcher::~CallAudioWatcher() { stop(); }

// The list listener is added before the first sync, so a process that appears in between is not
// missed. The first sync does not call changed(); whoever starts the watcher reads presence() for
// the initial state.
void CallAudioWatcher::start() {
  // 1.
  if (started_) return;
  started_ = true;
  // 2.
  if (!audio_.supportsProcessObjects()) return;
  // 3.
  listListener_ = audio_.addListener(platform::kAudioSystemObject, kProcessListAddress, guard_.guard([this] {
    // Syncing comes first so that a presence() call made from the change callback already sees the
    // new process list.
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
    // An identifier of 0 means that no listener is installed, hence the check before and the reset
    // after.
    audio_.removeListener(platform::kAudioSystemObject, kProcessListAddress, listListener_);
    listListener_ = 0;
  }
  // 4., 5.
  for (const auto& [object, tracked] : tracked_) removeListeners(object);
  // removeListeners() empties an entry's listener list but leaves the entry in place, so the loop
  // could walk the map; the entries go here.
  tracked_.clear();
  seen_.clear();
  resolution_.clear();
}

// seen_ holds each process whose pid was read, tracked_ only those that resolved to an app.
// Departures are handled before arrivals so that a pid reused by a new process is not given the
// old one's cached app.
void CallAudioWatcher::syncProcesses() {
  // 1.
  const std::vector<platform::AudioObjectId> objects = AudioOutputProbe::processObjects(audio_);
  const std::set<platform::AudioObjectId> present(objects.begin(), objects.end());
  // 2. Departures, of untracked processes too.
  std::vector<platform::AudioObjectId> gone;
  // Collected first, because forget() erases from the map being walked here.
  for (const auto& [object, pid] : seen_) {
    if (!present.contains(object)) gone.push_back(object);
  }
  for (platform::AudioObjectId object : gone) forget(object);
  // 3. Arrivals.
  for (platform::AudioObjectId object : objects) {
    // A process seen before is not resolved again, even if it belonged to no known app.
    if (seen_.contains(object)) continue;
    const auto pid = audio_.readInt32(object, globalAddress(property::kProcessPid));
    if (!pid) continue;  // looked at again on the next sync
    seen_[object] = *pid;
    if (const auto app = resolve(object, *pid)) track(object, *pid, *app);
  }
}

// The answer is cached per pid, "no app" included, so several audio objects of one process cost
// one look-up.
std::optional<CallApp> CallAudioWatcher::resolve(platform::AudioObjectId object, std::int32_t pid) {
  if (auto known = resolution_.find(pid); known != resolution_.end()) return known->second;
  // An unreadable identifier is passed on as empty text, which leaves the resolver the executable
  // path to go by.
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
    // A listener that could not be added is left out, but the process is still tracked: presence()
    // reads its flags directly and does not depend on notifications.
    if (id != 0) tracked.listeners.emplace_back(address, id);
  }
  tracked_[object] = std::move(tracked);
}

// Expects an object that is in seen_; for another one the look-up below would insert an entry with
// pid 0.
void CallAudioWatcher::forget(platform::AudioObjectId object) {
  const std::int32_t pid = seen_[object];
  seen_.erase(object);
  // Must precede the erase from tracked_, which holds the listener identifiers. For an untracked
  // object it does nothing.
  removeListeners(object);
  tracked_.erase(object);
  // Asked after this object has left seen_, so only other objects of the same process keep the
  // cached app alive.
  const bool pidStillPresent =
      std::any_of(seen_.begin(), seen_.end(), [pid](const auto& entry) { return entry.second == pid; });
  if (!pidStillPresent) resolution_.erase(pid);
}

void CallAudioWatcher::removeListeners(platform::AudioObjectId object) {
  auto it = tracked_.find(object);
  if (it == tracked_.end()) return;
  for (const auto& [address, id] : it->second.listeners) audio_.removeListener(object, address, id);
  it->second.listeners.clear();
}

void CallAudioWatcher::changed() const {
  if (onChange_) onChange_();
}

// Processes of one app are merged under its identifier: a helper that records and another that
// plays give one entry with both flags set. A silent process adds nothing, so an app with no sound
// at all is absent from the result.
std::map<std::string, CallWorld::AudioPresence> CallAudioWatcher::presence() const {
  std::map<std::string, CallWorld::AudioPresence> result;
  // 1.
  if (!audio_.supportsProcessObjects()) return result;
  // 2.-4.
  for (const auto& [object, tracked] : tracked_) {
    const bool input = isNonZero(audio_.readUInt32(object, kRunningInputAddress));
    const bool output = isNonZero(audio_.readUInt32(object, kRunningOutputAddress));
    if (!input && !output) continue;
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
  // Both services are captured by reference and must outlive the returned resolver.
  return [&bundles, &applications](const std::string& bundleId, std::int32_t,
                                   const std::optional<std::string>& path) -> std::optional<CallApp> {
    // 1.
    if (auto row = CallAppCatalog::resolve(bundleId)) return named(*row, applications);
    // 2.
    if (!path) return std::nullopt;
    // 3. The outermost application bundle of the executable.
    const auto bundlePath = AudioOutputProbe::outermostAppPath(*path);
    // The path helps where the process's own identifier is unknown but its executable lies inside
    // the bundle of a known app.
    if (!bundlePath) return std::nullopt;
    // 4.
    const auto identifier = bundles.bundleIdentifier(*bundlePath);
    if (!identifier || identifier->empty()) return std::nullopt;
    // 5.
    if (auto row = CallAppCatalog::app(*identifier)) return named(*row, applications);
    return std::nullopt;
  };
}

// Gives a generic web-app row the name of the running app. If the app is not running or has no
// name, "Web app" stays; other rows pass through unchanged.
CallApp CallAudioWatcher::named(const CallApp& app, const platform::RunningApplications& applications) {
  if (app.name != "Web app") return app;
  CallApp named{app.bundleId, "Web app", app.kind, {}, 1.5, false, true};
  const auto running = applications.runningApplications(app.bundleId);
  if (!running.empty() && !running.front().localizedName.empty()) named.name = running.front().localizedName;
  return named;
}

// ---------------------------------------------------------------------------
// CallAccessibility

std::vector<platform::AXElement> CallAccessibility::windows(platform::Accessibility& accessibility, std::int32_t pid) {
  const platform::AXElement application = accessibility.applicationElement(pid);
  // Set before the first attribute is read, so that an app that does not respond cannot hold up
  // the caller for longer than this limit.
  accessibility.setMessagingTimeout(application, kMessagingTimeoutSeconds);
  const auto value = accessibility.copyAttribute(application, "AXWindows");
  if (!value) return {};
  if (const auto* list = std::get_if<std::vector<platform::AXElement>>(&*value)) return *list;
  return {};
}

std::optional<std::string> CallAccessibility::title(const platform::Accessibility& accessibility,
                                                    platform::AXElement window) {
  const auto value = accessibility.copyAttribute(window, "AXTitle");
  if (!value) return std::nullopt;
  const auto* text = std::get_if<std::string>(&*value);
  // An empty title counts as none, so callers need only one test.
  if (!text || text->empty()) return std::nullopt;
  return *text;
}

// ---------------------------------------------------------------------------
// BrowserTabs

struct BrowserTabs::State {
  struct Entry {
    tk::MonoTime at;
    std::vector<std::string> titles;
  };

  // Guards the three collections below, which the caller of titles() and the filing of a read both
  // use.
  mutable std::mutex lock;
  std::map<std::string, Entry, std::less<>> cache;
  std::map<std::string, tk::MonoTime, std::less<>> retryAt;
  // Browsers whose read is dispatched but not yet filed; it limits each browser to one read at a
  // time.
  std::set<std::string, std::less<>> inFlight;

  // Files the outcome of one read at `now`.
  void file(const std::string& bundleId, const platform::ScriptOutcome& outcome, tk::MonoTime now) {
    // The in-flight mark goes first, whatever the outcome; if it stayed, this browser's tabs would
    // not be read again.
    std::lock_guard guard(lock);
    // 4.
    inFlight.erase(bundleId);
    // 5.
    if (!outcome.ok()) {
      if (*outcome.errorNumber == platform::kScriptErrorNotPermitted) {
        retryAt[bundleId] = now + kRetryAfterRefusal;
        // After a refusal the old titles go at once. After other failures they stay and may be
        // served until they are too old.
        cache.erase(bundleId);
      } else {
        retryAt[bundleId] = now + kRetryAfterFailure;
      }
      return;
    }
    // 6.
    if (outcome.value) {
      retryAt.erase(bundleId);
      // The age counts from the filing, not from when the script was dispatched.
      cache[bundleId] = Entry{now, flatten(*outcome.value)};
    }
    // 7. A script that gave nothing changes nothing.
  }
};

BrowserTabs::BrowserTabs(const platform::RunningApplications& applications, platform::ScriptRunner& scripts,
                         tk::Scheduler& scheduler)
    : applications_(applications), scripts_(scripts), scheduler_(scheduler), state_(std::make_shared<State>()) {}

BrowserTabs::~BrowserTabs() = default;

// Does not wait for a script. The first call for a browser dispatches a read and returns none; the
// titles appear in a call made after the read is filed.
std::optional<std::vector<std::string>> BrowserTabs::titles(std::string_view bundleId, tk::MonoTime now) {
  // 1. Only a running browser with a well-formed identifier is ever scripted.
  if (!isScriptableIdentifier(bundleId)) return std::nullopt;
  if (applications_.runningApplications(bundleId).empty()) return std::nullopt;
  // 2.
  std::lock_guard guard(state_->lock);
  // 3.
  const auto entry = state_->cache.find(bundleId);
  const bool hasEntry = entry != state_->cache.end();
  const bool due = !hasEntry || now - entry->second.at >= kRefreshAfter;
  // 4.
  const auto retry = state_->retryAt.find(bundleId);
  // At the retry time itself the browser is no longer blocked.
  const bool blocked = retry != state_->retryAt.end() && retry->second > now;
  // 5.
  if (due && !state_->inFlight.contains(bundleId) && !blocked) {
    // The queued work needs its own copy, since the text behind the view may be gone when it runs.
    std::string id(bundleId);
    // Marked under the lock before dispatching, so a second call that comes before the script
    // starts does not dispatch another.
    state_->inFlight.insert(id);
    queue_.dispatch([this, id] { refresh(id); });
  }
  // 6.
  if (hasEntry && now - entry->second.at < kServedFor) return entry->second.titles;
  return std::nullopt;
}

// The posted task holds the shared state rather than this object, so it can still file its outcome
// after BrowserTabs is destroyed. The scheduler is held by reference and must still exist then.
void BrowserTabs::refresh(const std::string& bundleId) {
  // 1.-3. The script runs without the lock.
  platform::ScriptOutcome outcome = scripts_.run(titlesScript(bundleId));
  // 4.-8. Filed on the loop, where the clock is read.
  scheduler_.post([state = state_, &scheduler = scheduler_, bundleId, outcome = std::move(outcome)] {
    state->file(bundleId, outcome, scheduler.monotonicNow());
  });
}

// Stays false after a script has finished until its outcome is filed on the loop.
bool BrowserTabs::isIdle() const {
  std::lock_guard guard(state_->lock);
  return state_->inFlight.empty();
}

// Runs the script in the calling thread and waits for it, unlike titles(). An empty text is turned
// away because AppleScript finds it in any title, which would select the first tab.
bool BrowserTabs::reveal(const std::string& bundleId, const std::optional<std::string>& matching) {
  // 1.
  if (!matching || matching->empty()) return false;
  if (!isScriptableIdentifier(bundleId)) return false;
  if (applications_.runningApplications(bundleId).empty()) return false;
  // 2.-5.
  const platform::ScriptOutcome outcome = scripts_.run(revealScript(bundleId, *matching));
  if (!outcome.ok()) return false;
  // The typed text is preferred; the plain result serves when there is none.
  const std::string answer = outcome.value && outcome.value->text ? *outcome.value->text : outcome.result;
  return answer == "true";
}

// Admits 1 to 255 ASCII letters, digits, dots and hyphens. Quotes, blanks and line breaks are
// refused, so an accepted identifier cannot end the script's string literal.
bool BrowserTabs::isScriptableIdentifier(std::string_view bundleId) {
  if (bundleId.empty() || bundleId.size() > 255) return false;
  return std::all_of(bundleId.begin(), bundleId.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

// Backslashes are doubled before quotes are escaped; in the reverse order the backslashes added
// for quotes would be doubled too. The text a"b\c becomes "a\"b\\c", outer quotes included.
std::string BrowserTabs::scriptLiteral(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\\') escaped += "\\\\";
    else escaped += c;
  }
  std::string literal = "\"";
  for (char c : escaped) {
    if (c == '"') literal += "\\\"";
    else literal += c;
  }
  return literal + "\"";
}

// Safari calls a tab's title its name. The answer is a list of tab titles for each window, which
// flatten() joins.
std::string BrowserTabs::titlesScript(std::string_view bundleId) {
  const std::string word = bundleId == kSafari ? "name" : "title";
  return "with timeout of 15 seconds\n"
         "  tell application id " + scriptLiteral(bundleId) + " to get " + word + " of every tab of every window\n"
         "end timeout";
}

// Counts windows and tabs from 1, as AppleScript does, and stops at the first tab whose title
// contains the text. AppleScript ignores case in that test by default.
std::string BrowserTabs::revealScript(std::string_view bundleId, std::string_view needle) {
  const bool safari = bundleId == kSafari;
  const std::string test = safari ? "name" : "title";
  // The tab is selected before the window is moved to the front, because the move renumbers the
  // windows and w could then mean another one.
  const std::string select = safari ? "set current tab of window w to tab t of window w" : "set active tab index of window w to t";
  return "with timeout of 5 seconds\n"
         "  tell application id " + scriptLiteral(bundleId) + "\n"
         "    repeat with w from 1 to count of windows\n"
         "      repeat with t from 1 to count of tabs of window w\n"
         "        if (" + test + " of tab t of window w) contains " + scriptLiteral(needle) + " then\n"
         "          " + select + "\n"
         "          set index of window w to 1\n"
         "          return true\n"
         "        end if\n"
         "      end repeat\n"
         "    end repeat\n"
         "  end tell\n"
         "  return false\n"
         "end timeout";
}

// Walks nested lists depth first and keeps their order: {{"A", "B"}, {"C"}} becomes A, B, C, and
// an empty list adds nothing. A text beside a non-empty list is ignored.
std::vector<std::string> BrowserTabs::flatten(const platform::ScriptValue& value) {
  if (value.items.empty()) return value.text ? std::vector<std::string>{*value.text} : std::vector<std::string>{};
  std::vector<std::string> flat;
  for (const auto& item : value.items) {
    auto inner = flatten(item);
    flat.insert(flat.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
  }
  return flat;
}

// ---------------------------------------------------------------------------
// CallWindowReader

std::optional<CallWorld::WindowInfo> CallWindowReader::info(const CallApp& app, std::int32_t pid, bool readTabs,
                                                             tk::MonoTime now) const {
  // 1.
  const std::vector<platform::AXElement> windows =
      accessibility_.isProcessTrusted() ? CallAccessibility::windows(accessibility_, pid)
                                        : std::vector<platform::AXElement>{};
  // 2.
  std::vector<std::string> titles;
  for (platform::AXElement window : windows) {
    if (auto title = CallAccessibility::title(accessibility_, window)) titles.push_back(std::move(*title));
  }
  // 3.
  CallWorld::WindowInfo info;
  if (readTabs && app.kind == CallAppKind::browser) {
    if (auto tabs = tabs_.titles(app.bundleId, now)) {
      // Window titles stay ahead of tab titles, so the matcher tries what the windows show first.
      titles.insert(titles.end(), tabs->begin(), tabs->end());
      // Set even when the list of tabs is empty; the tracker then takes a missing service as real
      // and starts its grace.
      info.tabsRead = true;
    }
  }
  // 4.
  if (windows.empty() && titles.empty()) return std::nullopt;
  // 5.
  if (app.kind == CallAppKind::browser) {
    if (auto match = CallServiceMatcher::service(titles)) {
      // The title is cleaned before the service is moved out, since cleaning needs the service's
      // name.
      info.title = CallTitleCleaner::clean(match->title, app, match->service.name);
      info.service = std::move(match->service);
    }
    // A browser without a call still returns an info, so that the tracker can tell "tabs read, no
    // service" from "nothing known".
    return info;
  }
  // 6.
  if (titles.empty() || !app.titleNamesTheCall) return info;
  // The first title of which cleaning leaves something becomes the call's title.
  for (const std::string& title : titles) {
    if (auto cleaned = CallTitleCleaner::clean(title, app, std::nullopt)) {
      info.title = std::move(cleaned);
      break;
    }
  }
  return info;
}

// Raises at most one window: the first in the app's list that contains either text, ignoring case.
// Window order decides, not which text matched.
void CallWindowReader::raiseCallWindow(std::int32_t pid, const std::optional<std::string>& matching,
                                       const std::optional<std::string>& serviceName) const {
  // 1.
  if (!accessibility_.isProcessTrusted()) return;
  // 2.
  std::vector<std::string> needles;
  for (const auto& needle : {matching, serviceName}) {
    if (needle && !needle->empty()) needles.push_back(lowercased(*needle));
  }
  // 3.
  for (platform::AXElement window : CallAccessibility::windows(accessibility_, pid)) {
    const auto title = CallAccessibility::title(accessibility_, window);
    if (!title) continue;
    const std::string lower = lowercased(*title);
    // With no texts to look for this is false for every window, so nothing is raised.
    const bool named = std::any_of(needles.begin(), needles.end(),
                                   [&lower](const std::string& needle) { return lower.find(needle) != std::string::npos; });
    if (named) {
      accessibility_.performAction(window, "AXRaise");
      return;
    }
  }
}

}  // namespace runner

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "macos/Runner/calls/CallCatalog.h"
#include "macos/Runner/calls/CallSessionTracker.h"
#include "platform/applications/accessibility.h"
#include "platform/audio/core_audio.h"
#include "platform/processes/process_paths.h"
#include "platform/applications/running_applications.h"
#include "platform/applications/script_runner.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

// Maps one audio-using process (bundle identifier, process id, executable
// path if known) to the call app it plays or records for, or none.
using CallAppResolver = std::function<std::optional<CallApp>(
    const std::string& bundleId, std::int32_t pid, const std::optional<std::string>& executablePath)>;

// Which call apps use the microphone or the speakers right now, from the
// system's per-process audio objects. It owns no timer: it runs `onChange`
// after every change the audio store reports, and its owner pulls presence().
// Where the system has no per-process objects it only flips `started`.
// Loop-thread only; the services must outlive it. Not copyable.
class CallAudioWatcher final {
 public:
  CallAudioWatcher(platform::CoreAudio& audio, const platform::ProcessPaths& paths, CallAppResolver resolver);
  ~CallAudioWatcher();
  CallAudioWatcher(const CallAudioWatcher&) = delete;
  CallAudioWatcher& operator=(const CallAudioWatcher&) = delete;

  // Runs after a change of the process list or of a tracked process's
  // running input or output; an empty callback clears it.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  // Idempotent. Installs the process-list listener and syncs; runs no onChange.
  void start();
  // Idempotent. Removes every listener and forgets every process.
  void stop();
  bool isStarted() const { return started_; }
  bool supportsProcessObjects() const { return audio_.supportsProcessObjects(); }

  // One entry per call app with a process running input or output, the
  // flags folded over all of its processes.
  std::map<std::string, CallWorld::AudioPresence> presence() const;
  // Brings the tracked processes in line with the system's process list.
  void syncProcesses();

  // The number of process objects tracked (those of call apps).
  std::size_t trackedCount() const { return tracked_.size(); }

  // The catalog's resolver: the audio identifier through the catalog, else
  // the identifier of the application bundle that holds the executable. A
  // "Web app" row takes the running app's localized name.
  static CallAppResolver catalogResolver(const platform::BundleIdentifiers& bundles,
                                         const platform::RunningApplications& applications);
  static CallApp named(const CallApp& app, const platform::RunningApplications& applications);

 private:
  struct Tracked {
    std::int32_t pid{0};
    CallApp app;
    std::vector<std::pair<platform::PropertyAddress, platform::ListenerId>> listeners;
  };

  void forget(platform::AudioObjectId object);
  void removeListeners(platform::AudioObjectId object);
  void track(platform::AudioObjectId object, std::int32_t pid, const CallApp& app);
  std::optional<CallApp> resolve(platform::AudioObjectId object, std::int32_t pid);
  void changed() const;

  platform::CoreAudio& audio_;
  const platform::ProcessPaths& paths_;
  CallAppResolver resolver_;
  std::function<void()> onChange_;
  std::map<platform::AudioObjectId, Tracked> tracked_;
  // Every process object whose process id was read, tracked or not, so that
  // an answer about a process is forgotten when its object goes: the id may
  // come back for another program.
  std::map<platform::AudioObjectId, std::int32_t> seen_;
  std::map<std::int32_t, std::optional<CallApp>> resolution_;
  platform::ListenerId listListener_{0};
  bool started_{false};
  tk::LifeGuard guard_;
};

// Another application's windows through the Accessibility interface.
class CallAccessibility final {
 public:
  CallAccessibility() = delete;
  static constexpr double kMessagingTimeoutSeconds = 0.4;

  // The application's windows in its own order; empty on any failure.
  static std::vector<platform::AXElement> windows(platform::Accessibility& accessibility, std::int32_t pid);
  // A window's title when it can be read and is a non-empty text.
  static std::optional<std::string> title(const platform::Accessibility& accessibility, platform::AXElement window);
};

// The tab titles of running browsers, read by a script on a serial queue of
// its own and kept in a cache: titles() never waits for a script. Reads are
// asked for at most every 3 s, a list is served up to 30 s after its read, a
// failed read blocks the next for 10 s and a refused consent for 120 s (and
// drops the titles). Only a browser whose identifier is made of letters,
// digits, dots and hyphens is ever named in a script. The cache's ages run on
// the scheduler's monotonic clock, read on the loop. titles() and reveal()
// may be called from any thread; the services must outlive this object.
class BrowserTabs final {
 public:
  static constexpr tk::Duration kRefreshAfter = std::chrono::seconds(3);
  static constexpr tk::Duration kServedFor = std::chrono::seconds(30);
  static constexpr tk::Duration kRetryAfterFailure = std::chrono::seconds(10);
  static constexpr tk::Duration kRetryAfterRefusal = std::chrono::seconds(120);

  BrowserTabs(const platform::RunningApplications& applications, platform::ScriptRunner& scripts,
              tk::Scheduler& scheduler);
  ~BrowserTabs();
  BrowserTabs(const BrowserTabs&) = delete;
  BrowserTabs& operator=(const BrowserTabs&) = delete;

  // The cached tab titles of a running browser, window by window, at `now`
  // (monotonic); queues a read when one is due. None for the first call.
  std::optional<std::vector<std::string>> titles(std::string_view bundleId, tk::MonoTime now);
  // Makes the first tab whose title contains `matching` the front tab of the
  // front window. Runs its script on the calling thread and waits for it.
  bool reveal(const std::string& bundleId, const std::optional<std::string>& matching);

  // No read is queued, running, or waiting to be filed on the loop.
  bool isIdle() const;

  // Letters, digits, dots and hyphens, 1 to 255 of them.
  static bool isScriptableIdentifier(std::string_view bundleId);
  // `text` as a script string literal: in double quotes, each backslash
  // doubled, then each double quote preceded by a backslash.
  static std::string scriptLiteral(std::string_view text);
  static std::string titlesScript(std::string_view bundleId);
  static std::string revealScript(std::string_view bundleId, std::string_view needle);
  // A nested list of windows and their tabs as one list, window by window.
  static std::vector<std::string> flatten(const platform::ScriptValue& value);

 private:
  struct State;
  void refresh(const std::string& bundleId);

  const platform::RunningApplications& applications_;
  platform::ScriptRunner& scripts_;
  tk::Scheduler& scheduler_;
  // Shared with reads in flight and their filing on the loop.
  std::shared_ptr<State> state_;
  // Last: destroyed first, so the read that is running ends before the rest goes.
  tk::WorkQueue queue_{"marovell.call-activity.browser-tabs"};
};

// Turns an app's window titles (and a browser's tab titles) into call facts,
// and raises the window that names a call. Both block on other processes:
// callers run them off the loop. The services must outlive the reader.
class CallWindowReader final {
 public:
  CallWindowReader(platform::Accessibility& accessibility, BrowserTabs& tabs)
      : accessibility_(accessibility), tabs_(tabs) {}

  // None when the app shows no window and no tab titles. `now` is the
  // monotonic time at which the read was asked for.
  std::optional<CallWorld::WindowInfo> info(const CallApp& app, std::int32_t pid, bool readTabs,
                                            tk::MonoTime now) const;
  // Raises the first window, in window order, whose title contains `matching`
  // or `serviceName` (letter case ignored). Needs Accessibility trust.
  void raiseCallWindow(std::int32_t pid, const std::optional<std::string>& matching,
                       const std::optional<std::string>& serviceName) const;

  BrowserTabs& tabs() const { return tabs_; }

 private:
  platform::Accessibility& accessibility_;
  BrowserTabs& tabs_;
};

}  // namespace runner

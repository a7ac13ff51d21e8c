#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "macos/Runner/CallAppCatalog.h"
#include "macos/Runner/CallSessionTracker.h"
#include "platform/core_audio.h"
#include "platform/process_paths.h"
#include "platform/running_applications.h"
#include "toolkit/scheduler.h"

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

}  // namespace runner

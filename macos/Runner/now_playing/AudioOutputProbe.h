#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/core_audio.h"
#include "platform/processes/process_paths.h"

namespace runner {

// Which applications have a process producing sound: every audio process is
// mapped to the outermost application bundle that holds its executable, so a
// helper process counts for its app. Stateless; loop-thread only.
class AudioOutputProbe final {
 public:
  AudioOutputProbe() = delete;

  // The system's per-process audio objects, in its order; empty on any error.
  // Call detection reads the same list through this routine.
  static std::vector<platform::AudioObjectId> processObjects(const platform::CoreAudio& audio);

  // The bundle identifiers of the apps with a process running output; nullopt
  // where the system has no per-process audio objects.
  static std::optional<std::set<std::string>> outputtingApps(const platform::CoreAudio& audio,
                                                             const platform::ProcessPaths& paths,
                                                             const platform::BundleIdentifiers& bundles);

  // The path of the outermost ".app" bundle that contains `executablePath`:
  // /Applications/Player.app/Contents/MacOS/Player gives /Applications/Player.app.
  static std::optional<std::string> outermostAppPath(std::string_view executablePath);
};

}  // namespace runner

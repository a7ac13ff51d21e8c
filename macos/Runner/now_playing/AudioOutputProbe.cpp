/*
 * Finds the apps that are producing sound. outputtingApps goes from each audio process object to
 * its process id, executable path, enclosing app bundle and bundle identifier, and the set merges
 * several processes of one app. nullopt says that the system cannot tell, an empty set that no app
 * was found playing.
 */
#include "macos/Runner/now_playing/AudioOutputProbe.h"

namespace runner {

namespace {

platform::PropertyAddress globalAddress(std::uint32_t selector) { return {selector}; }

}  // namespace

std::vector<platform::AudioObjectId> AudioOutputProbe::processObjects(const platform::CoreAudio& audio) {
  return audio.readObjectList(platform::kAudioSystemObject, globalAddress(platform::audio_property::kProcessObjectList));
}

std::optional<std::set<std::string>> AudioOutputProbe::outputtingApps(const platform::CoreAudio& audio,
                                                                      const platform::ProcessPaths& paths,
                                                                      const platform::BundleIdentifiers& bundles) {
  // 1. No per-process objects on this system.
  if (!audio.supportsProcessObjects()) return std::nullopt;
  // 2. Every failed step skips only the process concerned.
  std::set<std::string> apps;
  for (platform::AudioObjectId object : processObjects(audio)) {
    const auto running = audio.readUInt32(object, globalAddress(platform::audio_property::kProcessIsRunningOutput));
    if (!running || *running != 1) continue;
    const auto pid = audio.readInt32(object, globalAddress(platform::audio_property::kProcessPid));
    if (!pid) continue;
    const auto executable = paths.executablePath(*pid);
    if (!executable || executable->empty()) continue;
    const auto bundlePath = outermostAppPath(*executable);
    // An executable outside any .app, such as a command-line tool, is dropped here.
    if (!bundlePath) continue;
    auto identifier = bundles.bundleIdentifier(*bundlePath);
    if (!identifier || identifier->empty()) continue;
    apps.insert(std::move(*identifier));
  }
  // 3.
  return apps;
}

// Takes the first component ending in .app, so a helper counts for the app that contains it:
// /Applications/A.app/Contents/Helpers/B.app/Contents/MacOS/B gives /Applications/A.app.
std::optional<std::string> AudioOutputProbe::outermostAppPath(std::string_view executablePath) {
  std::string collected;
  std::size_t start = 0;
  while (start <= executablePath.size()) {
    std::size_t slash = executablePath.find('/', start);
    if (slash == std::string_view::npos) slash = executablePath.size();
    const std::string_view component = executablePath.substr(start, slash - start);
    start = slash + 1;
    // Empty components come from a leading, trailing or doubled slash; start has already moved on,
    // so skipping them cannot loop forever.
    if (component.empty()) continue;
    collected += '/';
    collected += component;
    if (component.ends_with(".app")) return collected;
  }
  return std::nullopt;
}

}  // namespace runner

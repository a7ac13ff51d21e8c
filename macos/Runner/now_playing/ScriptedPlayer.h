#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/applications/running_applications.h"
#include "platform/applications/script_runner.h"
#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

// Playback commands to the two scriptable players, addressed by bundle
// identifier. Only those two identifiers ever reach a script's text. The
// scripts can block for their 2-second time-out, so they run on `queue` and
// the answer arrives on the loop. The services are borrowed and must outlive
// this object; loop-thread only.
class ScriptedPlayer final {
 public:
  ScriptedPlayer(platform::RunningApplications& applications, platform::ScriptRunner& scripts, tk::WorkQueue& queue)
      : applications_(applications), scripts_(scripts), queue_(queue) {}

  // The verb of a command number (0 play, 1 pause, 2 toggle, 4 next, 5
  // previous); nullopt for any other number.
  static std::optional<std::string_view> verb(std::int64_t command);
  static bool isScriptable(std::string_view bundle);

  // The script texts, for players that isScriptable() accepts.
  static std::string commandScript(std::string_view bundle, std::string_view verb);
  static std::string seekScript(std::string_view bundle, double seconds);

  // True when the script ran without an error; false, running nothing, for
  // another app, a command without a verb, or a player that is not running
  // (it is never launched).
  tk::Future<bool> send(const std::string& bundle, std::int64_t command);
  // Negative or NaN seconds count as 0; infinite seconds answer false.
  tk::Future<bool> seek(const std::string& bundle, double seconds);

 private:
  tk::Future<bool> runIfRunning(const std::string& bundle, std::string script);

  platform::RunningApplications& applications_;
  platform::ScriptRunner& scripts_;
  tk::WorkQueue& queue_;
};

}  // namespace runner

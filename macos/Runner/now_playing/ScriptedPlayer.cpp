/*
 * Turns a command number or a playback position into a short AppleScript and runs it on the work
 * queue. send() and seek() turn down unsuitable input at once with a ready false, and what passes
 * goes through runIfRunning(), which looks for a running instance before it queues the script.
 */
#include "macos/Runner/now_playing/ScriptedPlayer.h"

#include <array>
#include <cmath>
#include <utility>

#include "macos/Runner/support/DecimalText.h"

namespace runner {

namespace {

constexpr std::array<std::string_view, 2> kScriptableApps{"com.apple.Music", "com.spotify.client"};

// Neither argument is escaped, so a quote in `bundle` would end the string literal early;
// "com.spotify.client" with "pause" gives: tell application id "com.spotify.client" to pause.
std::string wrapped(std::string_view bundle, std::string_view action) {
  std::string script = "with timeout of 2 seconds\n  tell application id \"";
  script += bundle;
  script += "\" to ";
  script += action;
  script += "\nend timeout";
  return script;
}

}  // namespace

std::optional<std::string_view> ScriptedPlayer::verb(std::int64_t command) {
  switch (command) {
    case 0: return "play";
    case 1: return "pause";
    case 2: return "playpause";
    case 4: return "next track";
    case 5: return "previous track";
    default: return std::nullopt;
  }
}

bool ScriptedPlayer::isScriptable(std::string_view bundle) {
  for (std::string_view app : kScriptableApps)
    if (app == bundle) return true;
  return false;
}

std::string ScriptedPlayer::commandScript(std::string_view bundle, std::string_view verb) {
  return wrapped(bundle, verb);
}

std::string ScriptedPlayer::seekScript(std::string_view bundle, double seconds) {
  // NaN fails every comparison, so `seconds < 0` alone would let it into the script text.
  if (std::isnan(seconds) || seconds < 0) seconds = 0;
  return wrapped(bundle, "set player position to " + shortestDecimal(seconds));
}

tk::Future<bool> ScriptedPlayer::send(const std::string& bundle, std::int64_t command) {
  if (!isScriptable(bundle)) return tk::Future<bool>::ready(false);
  const auto commandVerb = verb(command);
  if (!commandVerb) return tk::Future<bool>::ready(false);
  return runIfRunning(bundle, commandScript(bundle, *commandVerb));
}

tk::Future<bool> ScriptedPlayer::seek(const std::string& bundle, double seconds) {
  // Negative infinity passes this test and becomes 0 in seekScript().
  if (!isScriptable(bundle) || (std::isinf(seconds) && seconds > 0)) return tk::Future<bool>::ready(false);
  return runIfRunning(bundle, seekScript(bundle, seconds));
}

tk::Future<bool> ScriptedPlayer::runIfRunning(const std::string& bundle, std::string script) {
  if (applications_.runningApplications(bundle).empty()) return tk::Future<bool>::ready(false);
  // The task holds the runner's pointer and its own text rather than `this`, so it depends only on
  // the runner staying alive.
  platform::ScriptRunner* scripts = &scripts_;
  return queue_.run<bool>([scripts, script = std::move(script)] { return scripts->run(script).ok(); });
}

}  // namespace runner

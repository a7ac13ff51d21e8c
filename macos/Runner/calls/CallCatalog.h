#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// Whether the app runs a call itself or shows it in a web page.
enum class CallAppKind { native, browser };

// One application that call detection knows. A plain value; the tuning values
// tell the session tracker when sound in the app has become a call.
struct CallApp {
  std::string bundleId;
  std::string name;
  CallAppKind kind{CallAppKind::native};
  // Lowercase words by which window titles name the app.
  std::vector<std::string> aliases;
  // Seconds of microphone input (and output, where required) before a session starts.
  double startSustain{1.5};
  bool requiresOutput{false};
  // The app's window titles carry the call's or meeting's name.
  bool titleNamesTheCall{false};

  friend bool operator==(const CallApp&, const CallApp&) = default;
};

// The fixed list of call apps and the mapping of audio processes onto them.
// Constant data and pure functions; safe from any thread.
class CallAppCatalog final {
 public:
  CallAppCatalog() = delete;

  // The table in its fixed order: look-ups take the first row that matches.
  static const std::vector<CallApp>& apps();

  // The first row whose identifier equals `bundleId` exactly (case-sensitive),
  // else a made-up "Web app" row for an identifier under a browser's web-app
  // prefix, else none.
  static std::optional<CallApp> app(std::string_view bundleId);

  // The app that owns an audio-using process: proxies of system helpers, the
  // app itself, or the app before a ".helper" suffix (any letter case). Blanks
  // around the identifier are ignored; line breaks are not blanks here.
  static std::optional<CallApp> resolve(std::string_view audioBundleId);
};

}  // namespace runner

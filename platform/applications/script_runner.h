#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A script's result as the system hands it out: a list of items (which may be
// lists themselves), or a single value with its text form.
struct ScriptValue {
  std::vector<ScriptValue> items;
  // The text form of a single value; none for a list or a value without one.
  std::optional<std::string> text;

  friend bool operator==(const ScriptValue&, const ScriptValue&) = default;
};

// What running a script gave: its result text, or the error number it
// reported (a compile error, a refused Automation consent, a time-out).
struct ScriptOutcome {
  std::optional<int> errorNumber;
  std::string result;
  // The structured result, when the script gave one; `result` is its text.
  std::optional<ScriptValue> value;

  bool ok() const { return !errorNumber.has_value(); }
};

// The error a script gets when the user has not allowed this program to
// control the application it addresses.
inline constexpr int kScriptErrorNotPermitted = -1743;

// Compiles and runs an Apple-event script from its source text. Blocks until
// the script ends, so callers run it off the loop. Thread-safe.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  virtual ScriptOutcome run(const std::string& source) = 0;
};

// Records every source text it is given and answers from a responder that
// tests and the demo set (by default every script succeeds with ""). Scripts
// addressed to a simulated browser (`tell application id "<id>"`) are answered
// by that browser instead: its tab titles, window by window, and the selection
// of the first tab whose title contains a text.
class SimulatedScriptRunner final : public ScriptRunner {
 public:
  using Responder = std::function<ScriptOutcome(const std::string& source)>;
  // One window's tab titles, in tab order.
  using Tabs = std::vector<std::string>;

  void setResponder(Responder responder);
  // Every later script fails with `errorNumber`.
  void setFailure(int errorNumber);
  std::vector<std::string> scripts() const;

  // Makes `bundleId` a scriptable browser with these windows (front first).
  void setBrowserTabs(const std::string& bundleId, std::vector<Tabs> windows);
  void removeBrowser(const std::string& bundleId);
  // Scripts to the browser fail with `errorNumber` (such as
  // kScriptErrorNotPermitted) until cleared with nullopt.
  void setBrowserFailure(const std::string& bundleId, std::optional<int> errorNumber);
  // The browser's windows after the scripts' selections: the selected window
  // is moved to the front.
  std::vector<Tabs> browserTabs(const std::string& bundleId) const;
  // The (window, tab) indexes, from 0, of the last tab a script selected.
  std::optional<std::pair<int, int>> selectedTab(const std::string& bundleId) const;

  ScriptOutcome run(const std::string& source) override;

 private:
  struct Browser {
    std::vector<Tabs> windows;
    std::optional<int> failure;
    std::optional<std::pair<int, int>> selected;
  };
  ScriptOutcome answerAsBrowserLocked(Browser& browser, const std::string& source);

  mutable std::mutex mutex_;
  Responder responder_;
  std::vector<std::string> scripts_;
  std::map<std::string, Browser, std::less<>> browsers_;
};

}  // namespace platform

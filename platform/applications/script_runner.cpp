/*
 * Answers scripts without executing them: each source is recorded, then matched by plain text
 * search instead of being parsed. run() looks for the application id the script addresses; if
 * browsers_ has an entry for it, that entry gives the answer, otherwise the responder does. All of
 * this state is shared under mutex_, and a script that selects a tab changes it, so later reads
 * see the windows in their new order.
 */
#include "platform/applications/script_runner.h"

namespace platform {

namespace {

// The text of the first string literal that follows `marker`, with the
// script's escapes (\\ and \") undone; none when there is none.
std::optional<std::string> literalAfter(const std::string& source, std::string_view marker) {
  // Callers end the marker with the literal's opening quote, so the scan starts at the first
  // character inside it. A literal that is never closed gives none, not the text read so far.
  const auto start = source.find(marker);
  if (start == std::string::npos) return std::nullopt;
  std::string text;
  for (std::size_t i = start + marker.size(); i < source.size(); ++i) {
    const char c = source[i];
    if (c == '"') return text;
    if (c == '\\' && i + 1 < source.size()) {
      text.push_back(source[++i]);
    } else {
      text.push_back(c);
    }
  }
  return std::nullopt;
}

ScriptValue textValue(std::string text) { return ScriptValue{{}, std::move(text)}; }

}  // namespace

void SimulatedScriptRunner::setResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void SimulatedScriptRunner::setFailure(int errorNumber) {
  setResponder([errorNumber](const std::string&) { return ScriptOutcome{errorNumber, {}}; });
}

std::vector<std::string> SimulatedScriptRunner::scripts() const {
  std::lock_guard lock(mutex_);
  return scripts_;
}

void SimulatedScriptRunner::setBrowserTabs(const std::string& bundleId, std::vector<Tabs> windows) {
  std::lock_guard lock(mutex_);
  browsers_[bundleId].windows = std::move(windows);
}

void SimulatedScriptRunner::removeBrowser(const std::string& bundleId) {
  std::lock_guard lock(mutex_);
  browsers_.erase(bundleId);
}

// Creates the entry when the id is new, so its scripts stop reaching the responder; clearing the
// failure keeps the entry, and only removeBrowser() drops it.
void SimulatedScriptRunner::setBrowserFailure(const std::string& bundleId, std::optional<int> errorNumber) {
  std::lock_guard lock(mutex_);
  browsers_[bundleId].failure = errorNumber;
}

std::vector<SimulatedScriptRunner::Tabs> SimulatedScriptRunner::browserTabs(const std::string& bundleId) const {
  std::lock_guard lock(mutex_);
  auto it = browsers_.find(bundleId);
  return it == browsers_.end() ? std::vector<Tabs>{} : it->second.windows;
}

std::optional<std::pair<int, int>> SimulatedScriptRunner::selectedTab(const std::string& bundleId) const {
  std::lock_guard lock(mutex_);
  auto it = browsers_.find(bundleId);
  return it == browsers_.end() ? std::nullopt : it->second.selected;
}

ScriptOutcome SimulatedScriptRunner::run(const std::string& source) {
  // The responder is copied under the lock and called after it is released, so it may call back
  // into this object without deadlocking on the non-recursive mutex.
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    scripts_.push_back(source);
    if (const auto target = literalAfter(source, "tell application id \"")) {
      if (auto it = browsers_.find(*target); it != browsers_.end()) return answerAsBrowserLocked(it->second, source);
    }
    responder = responder_;
  }
  return responder ? responder(source) : ScriptOutcome{};
}

ScriptOutcome SimulatedScriptRunner::answerAsBrowserLocked(Browser& browser, const std::string& source) {
  if (browser.failure) return ScriptOutcome{browser.failure, {}};
  if (source.find("of every tab of every window") != std::string::npos) {
    // Windows {A, B} and {C} give the value ((A, B), (C)) but the flat text "A, B, C"; only the
    // value keeps the window boundaries.
    ScriptValue all;
    std::string text;
    for (const Tabs& window : browser.windows) {
      ScriptValue tabs;
      for (const std::string& title : window) {
        tabs.items.push_back(textValue(title));
        text += (text.empty() ? "" : ", ") + title;
      }
      all.items.push_back(std::move(tabs));
    }
    return ScriptOutcome{std::nullopt, text, all};
  }
  const auto needle = literalAfter(source, ") contains \"");
  if (!needle) return ScriptOutcome{};
  for (std::size_t w = 0; w < browser.windows.size(); ++w) {
    for (std::size_t t = 0; t < browser.windows[w].size(); ++t) {
      if (browser.windows[w][t].find(*needle) == std::string::npos) continue;
      // The indexes are those from before the move. With windows {Mail} and {News, Docs},
      // selecting "Docs" records (1, 1) and leaves {News, Docs} in front, now at index 0.
      browser.selected = std::pair<int, int>(static_cast<int>(w), static_cast<int>(t));
      Tabs window = std::move(browser.windows[w]);
      browser.windows.erase(browser.windows.begin() + static_cast<std::ptrdiff_t>(w));
      browser.windows.insert(browser.windows.begin(), std::move(window));
      return ScriptOutcome{std::nullopt, "true", textValue("true")};
    }
  }
  return ScriptOutcome{std::nullopt, "false", textValue("false")};
}

}  // namespace platform

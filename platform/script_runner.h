#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What running a script gave: its result text, or the error number it
// reported (a compile error, a refused Automation consent, a time-out).
struct ScriptOutcome {
  std::optional<int> errorNumber;
  std::string result;

  bool ok() const { return !errorNumber.has_value(); }
};

// Compiles and runs an Apple-event script from its source text. Blocks until
// the script ends, so callers run it off the loop. Thread-safe.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  virtual ScriptOutcome run(const std::string& source) = 0;
};

// Records every source text it is given and answers from a responder that
// tests and the demo set (by default every script succeeds with "").
class SimulatedScriptRunner final : public ScriptRunner {
 public:
  using Responder = std::function<ScriptOutcome(const std::string& source)>;

  void setResponder(Responder responder);
  // Every later script fails with `errorNumber`.
  void setFailure(int errorNumber);
  std::vector<std::string> scripts() const;

  ScriptOutcome run(const std::string& source) override;

 private:
  mutable std::mutex mutex_;
  Responder responder_;
  std::vector<std::string> scripts_;
};

}  // namespace platform

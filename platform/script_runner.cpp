/*
 * Records each script and answers it from a replaceable responder, with both kept under one mutex.
 */
#include "platform/script_runner.h"

namespace platform {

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

ScriptOutcome SimulatedScriptRunner::run(const std::string& source) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    scripts_.push_back(source);
    // Copied so that it runs outside the lock: a responder may itself call scripts() or
    // setResponder() without deadlock.
    responder = responder_;
  }
  return responder ? responder(source) : ScriptOutcome{};
}

}  // namespace platform

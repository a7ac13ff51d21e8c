/*
 * Hands a stopwatch command to the shared ClockUIController, which calls perform back once the
 * window shows the right tab; the button search decides the answer.
 */
#include "macos/Runner/clock/ClockStopwatchController.h"

namespace runner {

void ClockStopwatchController::send(Command command, ClockUIController::Completion completion) {
  clock_.send(
      std::string(kTab), [this, command](platform::AXElement window) { return perform(command, window); },
      std::move(completion));
}

bool ClockStopwatchController::perform(Command command, platform::AXElement window) {
  switch (command) {
    case Command::lap: return clock_.pressButton(window, "Lap");
    case Command::stop: return clock_.pressButton(window, "Stop");
  }
  // Reached only by a value outside the enumerators.
  return false;
}

}  // namespace runner

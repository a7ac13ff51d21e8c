/*
 * Hands a timer command to the shared ClockUIController, which calls perform back once the window
 * shows the right tab.
 */
#include "macos/Runner/clock/ClockTimerController.h"

namespace runner {

void ClockTimerController::send(Command command, ClockUIController::Completion completion) {
  clock_.send(
      std::string(kTab), [this, command](platform::AXElement window) { return perform(command, window); },
      std::move(completion));
}

bool ClockTimerController::perform(Command command, platform::AXElement window) {
  switch (command) {
    case Command::cancel: return clock_.pressButton(window, "Cancel");
    // "Resume" is searched for only after "Pause" was not found, so with one timer running and
    // another paused, the running one is paused.
    case Command::pause: return clock_.pressButton(window, "Pause") || clock_.pressButton(window, "Resume");
  }
  return false;
}

}  // namespace runner

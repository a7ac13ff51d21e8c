#pragma once

#include <string_view>

#include "macos/Runner/clock/ClockUIController.h"

namespace runner {

// The Clock app's timer commands, pressed in its "Timers" tab. Loop-thread
// only. Not copyable.
class ClockTimerController final {
 public:
  enum class Command { cancel, pause };
  static constexpr std::string_view kTab = "Timers";

  explicit ClockTimerController(ClockUIController& clock) : clock_(clock) {}
  ClockTimerController(const ClockTimerController&) = delete;
  ClockTimerController& operator=(const ClockTimerController&) = delete;

  // `cancel` presses the first "Cancel"; `pause` the first "Pause", or the
  // first "Resume" when no timer runs, so it toggles. `completion` gets true
  // when a button was found and pressed, false when trust, the app, its
  // window or the button is missing. Exactly once, on the loop.
  void send(Command command, ClockUIController::Completion completion);

 private:
  bool perform(Command command, platform::AXElement window);

  ClockUIController& clock_;
};

}  // namespace runner

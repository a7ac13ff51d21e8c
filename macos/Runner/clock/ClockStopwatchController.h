#pragma once

#include <string_view>

#include "macos/Runner/clock/ClockUIController.h"

namespace runner {

// The Clock app's stopwatch commands, pressed in its "Stopwatch" tab.
// Loop-thread only. Not copyable.
class ClockStopwatchController final {
 public:
  enum class Command { lap, stop };
  static constexpr std::string_view kTab = "Stopwatch";

  explicit ClockStopwatchController(ClockUIController& clock) : clock_(clock) {}
  ClockStopwatchController(const ClockStopwatchController&) = delete;
  ClockStopwatchController& operator=(const ClockStopwatchController&) = delete;

  // Presses "Lap" or "Stop"; `completion` gets true when the button was found
  // and pressed, false when trust, the app, its window or the button is
  // missing. Exactly once, on the loop.
  void send(Command command, ClockUIController::Completion completion);

 private:
  bool perform(Command command, platform::AXElement window);

  ClockUIController& clock_;
};

}  // namespace runner

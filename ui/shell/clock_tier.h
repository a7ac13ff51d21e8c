#pragma once

#include <optional>

#include "toolkit/scheduling/scheduler.h"

namespace ui {

// Which task owns the clock slot of the pill, shared by now playing, Clock-app
// timers and the stopwatch.
enum class ClockTierWinner { stopwatch, timer, nowPlaying, none };

// The owner of the clock slot among the tasks whose standalone window is
// open. A timer takes the slot from the stopwatch in its last 10 s and from
// now playing in its last minute; `timerRemaining` is the first open timer's
// remaining time as last received, none without an open timer.
ClockTierWinner resolveClockTierWinner(bool stopwatchOpen, bool nowPlayingOpen,
                                       std::optional<tk::Duration> timerRemaining);

}  // namespace ui

#pragma once

#include <string>

#include "toolkit/scheduling/scheduler.h"

namespace ui {

// Clock-like texts of a duration. Every part is truncated, never rounded, so a
// count-up never shows a second before it has passed. A negative duration
// (a clock that ran backwards) reads as zero.

// "MM:SS" under one hour, else "H:MM:SS" (the call pill, the now-playing card).
std::string formatDuration(tk::Duration d);
// "HH:MM:SS" always; hours take as many digits as they need (timers).
std::string formatTimerDuration(tk::Duration d);
// "MM:SS.hh" under one hour, else "H:MM:SS.hh" in hundredths (stopwatches).
std::string formatStopwatchDuration(tk::Duration d);

}  // namespace ui

#pragma once

#include <cstdint>
#include <functional>

#include "ui/engine/activity.h"
#include "ui/providers/clock/clock_awareness_provider.h"

namespace ui {

// The clock activity's id is this and its generation.
inline constexpr const char* kClockAwarenessIdPrefix = "clock-awareness-";

// What the clock activity shows.
enum class ClockAwarenessView { stopwatch, timer };

// The pill's view of a running Clock timer or of the stopwatch, with the
// controls that act on the Clock app: id "clock-awareness-" + `generation`
// (the shell raises it whenever the view changes), priority `clock`,
// expandable, with the hold cue and no lifetime. `snapshot` is the shell's
// filtered copy. The card runs each callback first, then sends its command.
Activity buildClockAwarenessActivity(const ClockAwarenessSnapshot& snapshot, ClockAwarenessView view,
                                     std::int64_t generation, std::function<void()> onCancel,
                                     std::function<void()> onPause, std::function<void()> onResume);

}  // namespace ui

/*
 * Binds the general log watcher to one kind of Clock sound: the kind fixes the log filter at
 * construction, while both kinds share the look-back and the two markers.
 */
#include "macos/Runner/clock/ClockAlarmRingingWatcher.h"

namespace runner {

// Dash, four letters, a three-byte ellipsis and a colon make nine; a mistyped escape that changes
// the length stops the build.
static_assert(ClockAlarmRingingWatcher::kPlayMarker.size() == 9 && ClockAlarmRingingWatcher::kStopMarker.size() == 9);

ClockAlarmRingingWatcher::ClockAlarmRingingWatcher(Kind kind, const platform::SystemLogTool& tool,
                                                   tk::Scheduler& scheduler)
    : kind_(kind),
      watcher_({predicate(kind), std::string(kLookBack), std::string(kPlayMarker), std::string(kStopMarker)}, tool,
               scheduler) {}

std::string_view ClockAlarmRingingWatcher::rawValue(Kind kind) {
  switch (kind) {
    case Kind::timer: return "timer";
    case Kind::alarm: return "alarm";
  }
  // Reached only by a value outside the enumeration.
  return "timer";
}

std::string ClockAlarmRingingWatcher::predicate(Kind kind) {
  return "subsystem == \"com.apple.ToneLibrary\" AND category == \"Playback\" AND eventMessage CONTAINS \"type = " +
         std::string(rawValue(kind)) + "\"";
}

bool ClockAlarmRingingWatcher::mostRecentState(std::string_view text) {
  return SystemLogWatcher::mostRecentState(text, kPlayMarker, kStopMarker);
}

}  // namespace runner

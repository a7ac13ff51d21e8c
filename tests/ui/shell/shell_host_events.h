#pragma once

// Events as the host sends them on the transfer and Clock feeds, for shell tests.

#include <string>
#include <vector>

#include "channels/clock_keys.h"
#include "channels/downloads_keys.h"
#include "toolkit/foundation/value.h"

namespace ui::testing {

inline tk::Value downloadsActive(const std::vector<std::string>& ids) {
  tk::ValueList transfers;
  for (const std::string& id : ids) {
    transfers.push_back(tk::mapOf({{std::string(downloads::kId), id}, {std::string(downloads::kName), id + ".zip"}}));
  }
  return tk::mapOf({{std::string(downloads::kType), std::string(downloads::kTypeActive)},
                    {std::string(downloads::kTransfers), tk::Value(std::move(transfers))}});
}

inline tk::Value downloadFinished(bool completed, const std::string& name = "Report.pdf") {
  return tk::mapOf({{std::string(downloads::kType), std::string(downloads::kTypeFinished)},
                    {std::string(downloads::kName), name},
                    {std::string(downloads::kPath), "/home/user/Downloads/" + name},
                    {std::string(downloads::kCompleted), completed}});
}

// One running Clock timer: its id and the seconds it has left.
struct ClockTimerFields {
  std::string id;
  double remainingSeconds{0};
};

// A Clock snapshot with these timers, soonest first, and a running
// stopwatch when asked; no alarms, nothing ringing.
inline tk::Value clockEvent(const std::vector<ClockTimerFields>& timers, bool stopwatch = false) {
  tk::ValueList list;
  for (const ClockTimerFields& t : timers) {
    list.push_back(tk::mapOf({{std::string(clock::kId), t.id},
                              {std::string(clock::kTitle), "Timer " + t.id},
                              {std::string(clock::kRemainingSeconds), t.remainingSeconds},
                              {std::string(clock::kDurationSeconds), 300.0}}));
  }
  tk::Value running;
  if (stopwatch) {
    running = tk::mapOf({{std::string(clock::kId), "sw"},
                         {std::string(clock::kElapsedSeconds), 12.0},
                         {std::string(clock::kLaps), tk::ValueList{}}});
  }
  return tk::mapOf({{std::string(clock::kIsRinging), false},
                    {std::string(clock::kTimers), tk::Value(std::move(list))},
                    {std::string(clock::kStopwatch), running},
                    {std::string(clock::kAlarms), tk::ValueList{}},
                    {std::string(clock::kIsScheduledAlarmRinging), false}});
}

}  // namespace ui::testing

/*
 * Splits a duration into hours, minutes, seconds and hundredths by integer division, then joins
 * the parts in one of three layouts.
 */
#include "ui/providers/common/duration_format.h"

#include <cstdint>

namespace ui {

namespace {

struct ClockParts {
  std::int64_t hours;
  std::int64_t minutes;
  std::int64_t seconds;
  std::int64_t hundredths;
};

ClockParts partsOf(tk::Duration d) {
  const std::int64_t us = d.count() < 0 ? 0 : d.count();
  const std::int64_t totalMs = us / 1000;
  const std::int64_t totalSeconds = us / 1'000'000;
  const std::int64_t totalMinutes = totalSeconds / 60;
  const std::int64_t hours = totalMinutes / 60;
  // Each part is what the larger units leave over: 3725.678 s gives 1 h, 2 min, 5 s and 67
  // hundredths, with the last 8 ms dropped.
  return ClockParts{hours, totalMinutes - hours * 60, totalSeconds - totalMinutes * 60,
                    (totalMs - totalSeconds * 1000) / 10};
}

// Two digits are a minimum, not a limit: 7 gives "07" and 100 stays "100", so long timers keep all
// their hours.
std::string pad(std::int64_t n) {
  std::string text = std::to_string(n);
  while (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

}  // namespace

std::string formatDuration(tk::Duration d) {
  const ClockParts p = partsOf(d);
  if (p.hours < 1) return pad(p.minutes) + ":" + pad(p.seconds);
  return std::to_string(p.hours) + ":" + pad(p.minutes) + ":" + pad(p.seconds);
}

std::string formatTimerDuration(tk::Duration d) {
  const ClockParts p = partsOf(d);
  return pad(p.hours) + ":" + pad(p.minutes) + ":" + pad(p.seconds);
}

std::string formatStopwatchDuration(tk::Duration d) {
  const ClockParts p = partsOf(d);
  const std::string tail = pad(p.minutes) + ":" + pad(p.seconds) + "." + pad(p.hundredths);
  if (p.hours < 1) return tail;
  return std::to_string(p.hours) + ":" + tail;
}

}  // namespace ui

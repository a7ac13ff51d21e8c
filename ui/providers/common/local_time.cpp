#include "ui/providers/common/local_time.h"

#include <algorithm>
#include <ctime>

namespace ui {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Whole seconds since the epoch, rounded down also before 1970.
std::time_t wholeSeconds(tk::WallTime time) {
  const auto us = time.time_since_epoch().count();
  const auto floorSeconds = us / kMicrosPerSecond - (us % kMicrosPerSecond < 0 ? 1 : 0);
  return static_cast<std::time_t>(floorSeconds);
}

std::tm brokenDown(tk::WallTime time) {
  const std::time_t seconds = wholeSeconds(time);
  std::tm fields{};
  localtime_r(&seconds, &fields);
  return fields;
}

// The local date `days` after that of `now`, at `hour`:`minute`:00. The day
// is stepped in the calendar fields, so a daylight-saving change between the
// two dates shifts nothing.
tk::WallTime dayAt(tk::WallTime now, int days, int hour, int minute) {
  std::tm fields = brokenDown(now);
  fields.tm_mday += days;
  fields.tm_hour = std::clamp(hour, 0, 23);
  fields.tm_min = std::clamp(minute, 0, 59);
  fields.tm_sec = 0;
  // Let the conversion decide whether daylight-saving time applies; it moves
  // a time inside a gap forward instead of failing.
  fields.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&fields);
  return tk::WallTime(std::chrono::seconds(seconds));
}

}  // namespace

LocalFields localFields(tk::WallTime time) {
  const std::tm fields = brokenDown(time);
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec};
}

tk::WallTime todayAt(tk::WallTime now, int hour, int minute) { return dayAt(now, 0, hour, minute); }

tk::WallTime tomorrowAt(tk::WallTime now, int hour, int minute) { return dayAt(now, 1, hour, minute); }

tk::WallTime nearestAt(tk::WallTime now, int hour, int minute) {
  const auto distance = [now](tk::WallTime t) { return t < now ? now - t : t - now; };
  tk::WallTime nearest = dayAt(now, -1, hour, minute);
  for (int days : {0, 1}) {
    const tk::WallTime candidate = dayAt(now, days, hour, minute);
    if (distance(candidate) < distance(nearest)) nearest = candidate;
  }
  return nearest;
}

tk::WallTime startOfNextMinute(tk::WallTime now) {
  const std::tm fields = brokenDown(now);
  const auto startOfSecond = tk::WallTime(std::chrono::seconds(wholeSeconds(now)));
  return startOfSecond - std::chrono::seconds(fields.tm_sec) + std::chrono::seconds(60);
}

QString clockText(tk::WallTime time) {
  const std::tm fields = brokenDown(time);
  return QStringLiteral("%1:%2").arg(fields.tm_hour, 2, 10, QChar('0')).arg(fields.tm_min, 2, 10, QChar('0'));
}

}  // namespace ui

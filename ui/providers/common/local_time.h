#pragma once

#include <QString>

#include "toolkit/scheduling/scheduler.h"

namespace ui {

// The local calendar fields of an instant, as the desktop's time zone has them.
struct LocalFields {
  int year{1970};
  int month{1};  // 1 to 12
  int day{1};
  int hour{0};
  int minute{0};
  int second{0};
};
LocalFields localFields(tk::WallTime time);

// Today's local date of `now` at `hour`:`minute`:00. Built through the
// time-zone conversion, so a time that does not exist that day (a
// daylight-saving gap) becomes the instant the clocks show after the gap,
// never an invalid one. Hour and minute out of range are clamped.
tk::WallTime todayAt(tk::WallTime now, int hour, int minute);

// Tomorrow's local date of `now` at `hour`:`minute`:00, as todayAt builds
// it: the next calendar day, 23 or 25 hours on when the clocks change.
tk::WallTime tomorrowAt(tk::WallTime now, int hour, int minute);

// Of yesterday, today and tomorrow at `hour`:`minute`:00 (local dates of
// `now`, each built as todayAt builds its own), the one nearest to `now`;
// the earlier of two equally near. A time of day just before midnight is
// nearest to a moment just after it on the day before.
tk::WallTime nearestAt(tk::WallTime now, int hour, int minute);

// The start of the local minute after `now`: `now` with its seconds and
// fractions dropped, plus 60 s. Never the same minute again, also at :59.
tk::WallTime startOfNextMinute(tk::WallTime now);

// "09:05": the local hour (00 to 23) and minute of `time`.
QString clockText(tk::WallTime time);

}  // namespace ui

/*
 * Checks the helpers that move between instants and local wall-clock times: the next minute, the
 * HH:MM text, and a given hour and minute placed on today or on the nearest day. The edges are
 * midnight, the turn of the year and daylight saving changes. Tests that depend on the latter pin
 * the time zone first, since local instants are computed in the zone in force.
 */
#include "ui/providers/common/local_time.h"

#include <gtest/gtest.h>

#include "ui/dashboard_test_tasks.h"
#include "ui/scoped_time_zone.h"

namespace ui {
namespace {

using dashboard_test::localInstant;
using testing_support::ScopedTimeZone;

// An instant exactly on a minute must give the following one. Returning the same instant would
// leave a caller that waits for it with no wait at all.
TEST(LocalTimeTest, NextMinuteRollsOverHoursDaysAndYears) {
  const struct {
    const char* name;
    tk::WallTime now;
    tk::WallTime next;
  } cases[] = {
      {"mid-minute", localInstant(2026, 5, 4, 9, 5, 30) + tk::milliseconds(250), localInstant(2026, 5, 4, 9, 6, 0)},
      {"start of a minute", localInstant(2026, 5, 4, 9, 5, 0), localInstant(2026, 5, 4, 9, 6, 0)},
      {"end of an hour", localInstant(2026, 5, 4, 9, 59, 59), localInstant(2026, 5, 4, 10, 0, 0)},
      {"end of a year", localInstant(2026, 12, 31, 23, 59, 12), localInstant(2027, 1, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(startOfNextMinute(c.now), c.next);
  }
}

// Seconds are cut, so 09:05:59 still reads 09:05.
TEST(LocalTimeTest, ClockTextPadsHourAndMinute) {
  EXPECT_EQ(clockText(localInstant(2026, 5, 4, 9, 5, 59)), "09:05");
  EXPECT_EQ(clockText(localInstant(2026, 5, 4, 23, 0, 0)), "23:00");
  EXPECT_EQ(clockText(localInstant(2026, 5, 4, 0, 0, 0)), "00:00");
}

// The first result lies 41 s in the past: todayAt stays on the current date and does not move on
// to tomorrow.
TEST(LocalTimeTest, TodayAtKeepsTheDateAndDropsSeconds) {
  const auto now = localInstant(2026, 5, 4, 7, 0, 41);
  EXPECT_EQ(todayAt(now, 7, 0), localInstant(2026, 5, 4, 7, 0, 0));
  EXPECT_EQ(todayAt(now, 23, 59), localInstant(2026, 5, 4, 23, 59, 0));
  EXPECT_EQ(todayAt(now, 0, 0), localInstant(2026, 5, 4, 0, 0, 0));
}

TEST(LocalTimeTest, TodayAtInADaylightSavingGapIsAValidLaterInstant) {
  // Must come before the first localInstant call, or that instant would be built in the machine's
  // own zone.
  ScopedTimeZone zone("Europe/Berlin");
  // Clocks go from 02:00 to 03:00 on 29 March 2026 in Berlin.
  const auto morning = localInstant(2026, 3, 29, 1, 0, 0);
  // 02:30 does not exist on this day, so it is carried past the gap and reads 03:30.
  const auto inGap = todayAt(morning, 2, 30);
  EXPECT_GT(inGap, todayAt(morning, 1, 59));
  EXPECT_LE(inGap, todayAt(morning, 3, 30));
  EXPECT_EQ(clockText(inGap), "03:30");
  // Two hours on the dial, but one hour of real time, because the hour between was skipped.
  EXPECT_EQ(todayAt(morning, 3, 0) - todayAt(morning, 1, 0), std::chrono::hours(1));
}

TEST(LocalTimeTest, NearestAtTakesTheDayThatBringsTheTimeNearest) {
  ScopedTimeZone zone("Europe/Berlin");
  // At 00:00:20, today's 23:59 is almost a day ahead while yesterday's is 80 s back, so
  // yesterday's wins. At noon both midnights are twelve hours away, and the earlier one is taken.
  const struct {
    const char* name;
    tk::WallTime now;
    int hour, minute;
    tk::WallTime nearest;
  } cases[] = {
      {"the same day", localInstant(2026, 5, 4, 7, 30, 40), 7, 30, localInstant(2026, 5, 4, 7, 30, 0)},
      {"just after midnight: yesterday", localInstant(2026, 5, 5, 0, 0, 20), 23, 59,
       localInstant(2026, 5, 4, 23, 59, 0)},
      {"just before midnight: tomorrow", localInstant(2026, 5, 4, 23, 59, 30), 0, 0, localInstant(2026, 5, 5, 0, 0, 0)},
      {"twelve hours either way: the earlier", localInstant(2026, 5, 4, 12, 0, 0), 0, 0,
       localInstant(2026, 5, 4, 0, 0, 0)},
      // Clocks go from 02:00 to 03:00 that night: tomorrow's midnight is 30 s
      // away, not the 23 hours of a day's worth of seconds after today's.
      {"the evening the clocks went forward", localInstant(2026, 3, 29, 23, 59, 30), 0, 0,
       localInstant(2026, 3, 30, 0, 0, 0)},
      {"the morning after the clocks went back", localInstant(2026, 10, 26, 0, 0, 30), 23, 59,
       localInstant(2026, 10, 25, 23, 59, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nearestAt(c.now, c.hour, c.minute), c.nearest);
  }
}

}  // namespace
}  // namespace ui

/*
 * Checks the data behind the dashboard without drawing it: when it counts as empty, how changes
 * are copied in, how tasks are ranked and sorted, and which alarm is next. Sorting reads the
 * current scheduler's clock, so those tests install a manual one and build their tasks from its
 * time. The alarm tests pass the time in as an argument instead, but the answer still depends on
 * the local time zone, which the clock-change cases set one by one.
 */
#include <gtest/gtest.h>

#include "toolkit/testing/manual_scheduler.h"
#include "ui/dashboard_test_tasks.h"
#include "ui/scoped_time_zone.h"
#include "ui/providers/dashboard/dashboard_tasks.h"

namespace ui {
namespace {

using dashboard_test::fakeTask;
using dashboard_test::localInstant;
using dashboard_test::utcInstant;

// The time left is counted from receivedAt, not from when the task is built: 61 s received now is
// 60 s one second later.
ClockRunningTimer timerWith(const std::string& id, tk::Duration remaining, tk::WallTime receivedAt) {
  return ClockRunningTimer{.id = id, .remaining = remaining, .title = "", .duration = std::chrono::minutes(5),
                           .receivedAt = receivedAt};
}

std::vector<std::string> idsOf(const DashboardTasks& tasks) {
  std::vector<std::string> ids;
  for (const auto& task : tasks) ids.push_back(task->id());
  return ids;
}

TEST(DashboardDataTest, IsEmptyOnlyWithNothingToShow) {
  // Each case fills one field alone, so a field left out of isEmpty() shows up by name. Actions
  // are callbacks and give nothing to show, so they don't count.
  const struct {
    const char* name;
    DashboardData data;
    bool empty;
  } cases[] = {
      {"nothing", DashboardData{}, true},
      {"a single Bluetooth device", DashboardData{.bluetooth = {{"AirPods", 80}}}, false},
      {"a task", DashboardData{.tasks = {fakeTask("call:1", DashboardTaskKind::call)}}, false},
      {"an alarm", DashboardData{.nextAlarm = ClockAlarm{.id = "a", .hour = 7, .enabled = true}}, false},
      {"Wi-Fi", DashboardData{.wifi = DashboardWiFi{"Home", true}}, false},
      {"actions alone", DashboardData{.actions = DashboardActions::none()}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.data.isEmpty(), c.empty);
  }
}

TEST(DashboardDataTest, CopyWithKeepsWhatIsAbsentAndClearsOnlyTheAlarm) {
  const ClockAlarm alarm{.id = "a", .title = "Wake", .hour = 7, .minute = 0, .enabled = true};
  const auto data = DashboardData{}.copyWith({.battery = BatterySnapshot{.percentage = 0.5},
                                              .wifi = DashboardWiFi{"Home", true},
                                              .nextAlarm = alarm});
  // Only the weather is given, so the battery, Wi-Fi and alarm must come through unchanged.
  const auto kept = data.copyWith({.weather = WeatherSnapshot{.temperatureCelsius = 12}});
  EXPECT_EQ(kept.battery, data.battery);
  EXPECT_EQ(kept.wifi, data.wifi);
  EXPECT_EQ(kept.nextAlarm, alarm);
  ASSERT_TRUE(kept.weather);

  // Clearing wins over an alarm given in the same change.
  const auto cleared = kept.copyWith({.nextAlarm = alarm, .clearNextAlarm = true});
  // An absent alarm means "keep", so removing one needs the separate flag.
  EXPECT_FALSE(cleared.nextAlarm);
  EXPECT_TRUE(cleared.battery);
  // No actions were ever set on this data, so the accessor falls back to none().
  EXPECT_EQ(cleared.actionsOrNone(), DashboardActions::none());
}

TEST(SortTasksTest, TimerInItsLastMinuteLeadsAndOthersSortWithTheStopwatch) {
  tk::ManualScheduler scheduler;
  // sortTasks() takes no time argument and reads the scheduler in scope. Without this line the
  // ranks would not follow the manual clock.
  tk::ScopedScheduler scope(scheduler);
  const auto now = scheduler.now();
  // Gives distinct times in the past, where a larger number is more recent: at(1) is 99 s ago and
  // at(4) is 96 s ago.
  const auto at = [&](int seconds) { return now - std::chrono::seconds(100 - seconds); };
  const DashboardTasks tasks{
      std::make_shared<TimerTask>(at(1), timerWith("long", std::chrono::seconds(90), now)),
      std::make_shared<StopwatchTask>(at(2), ClockRunningStopwatch{.receivedAt = now}),
      std::make_shared<TimerTask>(at(3), timerWith("short", std::chrono::seconds(30), now)),
      std::make_shared<NowPlayingTask>(at(4), NowPlayingSnapshot{.title = "Song"}),
  };
  // The ranks are 0 for the short timer, 2 for the stopwatch and the long timer, and 3 for now
  // playing. Within rank 2 the later time goes first, so the stopwatch at 2 precedes the timer at
  // 1, although the list has them the other way round.
  EXPECT_EQ(idsOf(sortTasks(tasks)), (std::vector<std::string>{"timer:short", "stopwatch", "timer:long", "now-playing"}));
}

TEST(SortTasksTest, TimerRankTurnsAtExactlyOneMinute) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scope(scheduler);
  const auto now = scheduler.now();
  const struct {
    tk::Duration remaining;
    // One minute exactly is still rank 0, and one microsecond more is rank 2. A timer with nothing
    // left stays in front.
    int rank;
  } cases[] = {{std::chrono::seconds(60), 0}, {std::chrono::microseconds(60'000'001), 2}, {tk::Duration::zero(), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(TimerTask(now, timerWith("t", c.remaining, now)).rank(now), c.rank) << c.remaining.count();
  }

  // The rank follows the manual clock at each sort.
  const DashboardTasks tasks{std::make_shared<StopwatchTask>(now, ClockRunningStopwatch{.receivedAt = now}),
                             std::make_shared<TimerTask>(now - std::chrono::seconds(1),
                                                         timerWith("t", std::chrono::seconds(61), now))};
  // With 61 s left both tasks have rank 2 and the stopwatch is the more recent. One second later
  // the timer has 60 s and rank 0. The task objects are the same, so a rank must not be stored
  // when a task is made.
  EXPECT_EQ(idsOf(sortTasks(tasks)).front(), "stopwatch");
  scheduler.advance(std::chrono::seconds(1));
  EXPECT_EQ(idsOf(sortTasks(tasks)).front(), "timer:t");
}

TEST(NextAlarmFromTest, PicksTheSoonestEnabledAlarm) {
  const auto now = localInstant(2026, 5, 4, 7, 0, 0);
  const auto alarm = [](const char* id, int hour, int minute, bool enabled = true) {
    return ClockAlarm{.id = id, .title = "", .hour = hour, .minute = minute, .enabled = enabled};
  };
  // The time is 07:00 sharp. An alarm at 7:00 is therefore a full day away and 7:01 one minute
  // away; 6:59 is 23 h 59 min away, behind 23:00 at 16 h.
  const struct {
    const char* name;
    std::vector<ClockAlarm> alarms;
    std::optional<std::string> chosen;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"the alarm at this very minute rings tomorrow", {alarm("now", 7, 0), alarm("soon", 7, 1)}, "soon"},
      {"alone, this minute's alarm is still chosen", {alarm("now", 7, 0)}, "now"},
      {"disabled alarms are skipped", {alarm("off", 7, 1, false), alarm("later", 9, 0)}, "later"},
      {"all disabled", {alarm("off", 7, 1, false)}, std::nullopt},
      {"a tie keeps the list's order", {alarm("first", 8, 30), alarm("second", 8, 30)}, "first"},
      {"earlier today means tomorrow", {alarm("yesterday's", 6, 59), alarm("tonight", 23, 0)}, "tonight"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chosen = nextAlarmFrom(c.alarms, now);
    // Stops on a mismatch, so below this line both sides have a value or neither does.
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
    if (chosen) {
      EXPECT_EQ(chosen->id, *c.chosen);
    }
  }
}

// An alarm whose time has passed today rings on the next calendar day at
// its hour and minute: on the night the clocks go back that is 25 hours
// away, so an alarm later this evening comes first.
TEST(NextAlarmFromTest, APassedAlarmRingsOnTheNextCalendarDayAcrossAClockChange) {
  const auto alarm = [](const char* id, int hour, int minute) {
    return ClockAlarm{.id = id, .title = "", .hour = hour, .minute = minute, .enabled = true};
  };
  // The passed alarm is listed first, so the list's order can't give the right answer by chance.
  // In New York, adding a fixed 24 hours to today's 00:15 would give 04:15 UTC, ahead of 23:30 at
  // 04:30 UTC. The next calendar day gives 05:15 UTC, which is behind it.
  const std::vector<ClockAlarm> lateAndEarly{alarm("00:15", 0, 15), alarm("23:30", 23, 30)};
  // The times are given in UTC because the table is built before any case has set its zone.
  const struct {
    const char* name;
    const char* zone;
    tk::WallTime now;
    std::vector<ClockAlarm> alarms;
    const char* chosen;
  } cases[] = {
      // 01:00 EDT on 1 November 2026, an hour before the clocks go back.
      {"New York, clocks going back", "America/New_York", utcInstant(2026, 11, 1, 5, 0), lateAndEarly, "23:30"},
      // 01:00 CEST on 25 October 2026, two hours before they go back.
      {"Berlin, clocks going back", "Europe/Berlin", utcInstant(2026, 10, 24, 23, 0), lateAndEarly, "23:30"},
      // 01:00 EST on 8 March 2026, an hour before they go forward.
      {"New York, clocks going forward", "America/New_York", utcInstant(2026, 3, 8, 6, 0), lateAndEarly, "23:30"},
      {"Berlin, clocks going forward", "Europe/Berlin", utcInstant(2026, 3, 29, 0, 0),
       {alarm("00:15", 0, 15), alarm("00:45", 0, 45)}, "00:15"},
      // 23:59:30 CEST: midnight is 30 s away.
      {"Berlin, just before midnight", "Europe/Berlin", utcInstant(2026, 10, 24, 21, 59, 30),
       {alarm("23:59", 23, 59), alarm("00:00", 0, 0)}, "00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be in place before nextAlarmFrom() turns the instant into a local day and time. It
    // lasts for one case.
    testing_support::ScopedTimeZone zone(c.zone);
    const auto chosen = nextAlarmFrom(c.alarms, c.now);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, c.chosen);
  }
}

TEST(DashboardTaskTest, IdsAndRanksOfEveryKind) {
  const tk::WallTime seen{};
  // A timer is not in this table because its rank depends on the time left. Kinds that can occur
  // more than once put a prefix before the source's id, so a call and a download with the same id
  // stay apart; now playing and the stopwatch have a fixed id.
  const struct {
    DashboardTaskPtr task;
    const char* id;
    DashboardTaskKind kind;
    int rank;
  } cases[] = {
      {std::make_shared<NowPlayingTask>(seen, NowPlayingSnapshot{}), "now-playing", DashboardTaskKind::nowPlaying, 3},
      {std::make_shared<StopwatchTask>(seen, ClockRunningStopwatch{}), "stopwatch", DashboardTaskKind::stopwatch, 2},
      {std::make_shared<DownloadTask>(seen, DownloadTransfer{.id = "7"}), "download:7", DashboardTaskKind::download, 1},
      {std::make_shared<DownloadDoneTask>(seen, DownloadDoneTask::Fields{.doneId = "3"}), "download-done:3",
       DashboardTaskKind::downloadDone, 1},
      {std::make_shared<CallTask>(seen, CallEvent{.id = "x"}), "call:x", DashboardTaskKind::call, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.task->id(), c.id);
    EXPECT_EQ(c.task->kind(), c.kind);
    EXPECT_EQ(c.task->rank(seen), c.rank);
  }
}

}  // namespace
}  // namespace ui

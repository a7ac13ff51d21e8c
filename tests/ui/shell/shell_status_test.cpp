/*
 * Feeds host reports straight into ShellStatus and checks the two things it produces: activities
 * on an ActivityStack and changes to the dashboard data. Notices are read as a person would hear
 * them, by mounting each activity in a view tester and taking its spoken label, and reading them
 * also takes them off the stack. Button taps travel the other way, from a card to the host's clock
 * control channel. Many rules compare a report with the one before it, so the order of the handle
 * calls is part of each test, and the first report often serves only as a baseline. Alarm rules
 * also depend on the wall time, which has to be set before the clock report.
 */
#include "ui/shell/shell_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/clock_keys.h"
#include "tests/ui/shell_test_host.h"
#include "toolkit/testing/view_tester.h"
#include "ui/activity_mount.h"
#include "ui/dashboard_test_tasks.h"
#include "ui/providers/clock/clock_alarm_activity.h"

namespace ui {
namespace {

using dashboard_test::localInstant;
using namespace std::chrono_literals;

// A plain day with no clock change in any time zone, and the one after it.
tk::WallTime onMay4(int hour, int minute, int second) { return localInstant(2026, 5, 4, hour, minute, second); }
tk::WallTime onMay5(int hour, int minute, int second) { return localInstant(2026, 5, 5, hour, minute, second); }

ClockAlarm alarm(const std::string& id, int hour, int minute, bool enabled = true, const std::string& title = "") {
  return ClockAlarm{id, title, hour, minute, enabled};
}

ClockAwarenessSnapshot alarms(std::vector<ClockAlarm> list) {
  ClockAwarenessSnapshot clock;
  clock.alarms = std::move(list);
  return clock;
}

// The wording comes from the same function the notices are expected to use, so the alarm tests
// check which alarm and which kind of change was picked, not the phrasing.
std::string spoken(const ClockAlarm& alarm, AlarmChangeKind kind) {
  return alarmChangeSpokenText(alarm, kind).toStdString();
}

// The two variants differ in both the code and the flag, so comparing whole snapshots tells them
// apart.
WeatherSnapshot weather(bool severe) {
  WeatherSnapshot snapshot;
  snapshot.weatherCode = severe ? 95 : 2;
  snapshot.isSevere = severe;
  return snapshot;
}

// The status rules over a stack of their own, a dashboard the callback
// updates, and the test host for the clock's control channel. One view
// tester, on the same clock, reads what the cards show and taps them.
class ShellStatusTest : public ::testing::Test {
 protected:
  ShellStatusTest()
      : scheduler_(onMay4(12, 0, 0)),
        tester_(scheduler_),
        host_(scheduler_),
        stack_(scheduler_),
        status_(stack_, scheduler_, [this](const ShellStatus::DashboardChange& change) {
          // A change is a function from the old data to the new, applied here to the stored copy.
          // The counter also catches an update that leaves the data equal.
          dashboard_ = change(dashboard_);
          ++dashboardUpdates_;
        }) {}

  // The spoken labels of the notices raised since the last call, newest
  // first; they leave the stack.
  std::vector<std::string> takeNotices() {
    // The notices are copied out before any is removed, because remove() changes the list this
    // loop walks. Entries of other priorities, such as the ringing cards, stay on the stack.
    std::vector<Activity> notices;
    for (const Activity& entry : stack_.entries()) {
      if (entry.priority == ActivityPriority::alert) notices.push_back(entry);
    }
    std::vector<std::string> labels;
    for (const Activity& notice : notices) {
      stack_.remove(notice.id);
      pumpActivity(tester_, notice, false);
      const auto shown = tester_.semanticsLabels();
      // A notice without a label is listed by its id, so it still counts and shows up in a failed
      // comparison.
      labels.push_back(shown.empty() ? notice.id : shown.front().toStdString());
    }
    return labels;
  }

  // The one label of the registered activity's collapsed face.
  std::string collapsedLabel(const std::string& id) {
    for (const Activity& entry : stack_.entries()) {
      if (entry.id != id) continue;
      pumpActivity(tester_, entry, false);
      const auto shown = tester_.semanticsLabels();
      // An empty string means the card is there but says nothing, which keeps it distinct from
      // "not registered" below.
      return shown.empty() ? "" : shown.front().toStdString();
    }
    return "not registered";
  }

  // Taps the button titled `title` on the expanded face of `card`.
  void tapButton(const Activity& card, const QString& title) {
    pumpActivity(tester_, card, true);
    auto found = tester_.findAll([&title](const tk::Element& e) {
      const auto* text = dynamic_cast<const tk::Text*>(e.view().get());
      return text && text->text == title;
    });
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its own
    // checks.
    ASSERT_EQ(found.size(), 1u) << title.toStdString();
    tester_.tap(found.front());
    tester_.pump();
    // Lets the call started by the tap reach the host, so callers can read ringingActions() right
    // away.
    scheduler_.runPending();
  }

  // Returns a copy, so a test can still mount and tap the card after the stack or the status has
  // moved on.
  std::optional<Activity> registered(const std::string& id) const {
    for (const Activity& entry : stack_.entries()) {
      if (entry.id == id) return entry;
    }
    return std::nullopt;
  }

  // The actions the host was asked to press on the ringing banner.
  std::vector<std::string> ringingActions() const {
    std::vector<std::string> actions;
    for (const auto& call : host_.clockControl.calls) {
      if (call.method != clock::kRingingActionMethod) continue;
      const tk::Value* action = call.arguments.find(clock::kRingingActionArgument);
      const std::string* text = action ? action->toString() : nullptr;
      // A call with no action text is kept as "?" rather than skipped, so it cannot pass for no
      // call at all.
      actions.push_back(text ? *text : "?");
    }
    return actions;
  }

  // The clock as the Clock app reports it at `now`.
  void clockAt(tk::WallTime now, const ClockAwarenessSnapshot& clock) {
    // The time goes first because handleClock() judges alarms against the scheduler's present
    // time.
    scheduler_.setWallTime(now);
    status_.handleClock(clock);
  }

  // Declaration order is construction order: the tester, host and stack need scheduler_, and
  // status_ comes last because it works on stack_ and its callback writes dashboard_ and
  // dashboardUpdates_. It is therefore also destroyed first.
  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
  testing::ShellTestHost host_;
  ActivityStack stack_;
  DashboardData dashboard_;
  int dashboardUpdates_{0};
  ShellStatus status_;
};

TEST_F(ShellStatusTest, TheFirstReportOfEachChangeFeedRaisesNothing) {
  status_.handleBluetoothBatteries({{"Buds", 40}, {"Mouse", 90}});
  status_.handleWeather(weather(true));
  status_.handleWiFi({"Home", true, true});
  // The time lies within a minute of alarm "a", which is off, so neither its being off nor its
  // nearness may raise anything on a first report.
  clockAt(onMay4(7, 30, 20), alarms({alarm("a", 7, 30, false), alarm("b", 8, 0)}));
  EXPECT_TRUE(takeNotices().empty());
  // All the same reach the dashboard.
  EXPECT_EQ(dashboard_.bluetooth.size(), 2u);
  EXPECT_EQ(dashboard_.weather, weather(true));
  EXPECT_EQ(dashboard_.wifi, (DashboardWiFi{"Home", true}));
  // "a" is switched off, so the next alarm is "b" at 8:00.
  EXPECT_EQ(dashboard_.nextAlarm, alarm("b", 8, 0));
}

TEST_F(ShellStatusTest, BluetoothListsNoticeOneChangeEachAndADisconnectionFirst) {
  struct Step {
    const char* name;
    std::vector<BluetoothDeviceBattery> devices;
    std::vector<std::string> notices;
  };
  // The steps run through one status_, so each list is compared with the one above it and
  // reordering the rows changes their meaning. In the third step Buds goes and Pen arrives: only
  // the loss is told, and Pen is not announced later either, since it is already known by the
  // fourth step. In the fifth, Pen and Mouse both go, and Pen is named because it stood first in
  // the fourth list.
  const Step steps[] = {
      {"baseline", {{"Buds", 40}, {"Mouse", 90}}, {}},
      {"unchanged, reordered", {{"Mouse", 80}, {"Buds", 40}}, {}},
      {"one gone, one new", {{"Pen", 70}, {"Mouse", 80}}, {"Buds disconnected."}},
      {"two new: the first in list order", {{"Pen", 70}, {"Mouse", 80}, {"Keys", 12}, {"Buds", 38}},
       {"Keys connected, 12 percent."}},
      {"two gone: the first in the last list's order", {{"Keys", 12}, {"Buds", 38}}, {"Pen disconnected."}},
      {"a repeated name counts once", {{"Keys", 12}, {"Buds", 38}, {"Buds", 39}}, {}},
      {"everything gone", {}, {"Keys disconnected."}},
  };
  for (const Step& step : steps) {
    status_.handleBluetoothBatteries(step.devices);
    EXPECT_EQ(takeNotices(), step.notices) << step.name;
  }
}

TEST_F(ShellStatusTest, TheDashboardListsBluetoothDevicesLowestBatteryFirst) {
  status_.handleBluetoothBatteries({{"Buds", 80}, {"Mouse", 20}, {"Pen", 80}, {"Keys", 5}});
  // Buds and Pen tie at 80 and come out with Buds first, which is both their reported and their
  // alphabetical order.
  EXPECT_EQ(dashboard_.bluetooth,
            (std::vector<BluetoothDeviceBattery>{{"Keys", 5}, {"Mouse", 20}, {"Buds", 80}, {"Pen", 80}}));
}

TEST_F(ShellStatusTest, EveryClassicBluetoothEventIsNoticed) {
  // There is no baseline here: the first event already raises a notice, unlike the battery lists.
  status_.handleBluetoothClassic({"Buds", true, 51});
  status_.handleBluetoothClassic({"Buds", false, 51});
  // Newest first, so the disconnection leads. The level is spoken on connecting only, though both
  // events carry it.
  EXPECT_EQ(takeNotices(), (std::vector<std::string>{"Buds disconnected.", "Buds connected, 51 percent."}));
}

TEST_F(ShellStatusTest, BatteryAndWeatherReplaceTheirDashboardField) {
  const BatterySnapshot battery{0.5, true, false, true};
  status_.handleBattery(battery);
  EXPECT_EQ(dashboard_.battery, battery);
  status_.handleWeather(weather(false));
  // The second report must replace the first as a whole, not be merged with it.
  status_.handleWeather(weather(true));
  EXPECT_EQ(dashboard_.weather, weather(true));
}

TEST_F(ShellStatusTest, SevereWeatherIsNoticedOnlyWhenItTurnsSevere) {
  struct Step {
    bool severe;
    bool noticed;
  };
  // One status_ sees all six reports. The first is severe but only sets the baseline, the fifth is
  // severe after a calm one and is noticed, and the sixth repeats it and stays silent.
  const Step steps[] = {{true, false}, {true, false}, {false, false}, {false, false}, {true, true}, {true, false}};
  int index = 0;
  for (const Step& step : steps) {
    status_.handleWeather(weather(step.severe));
    const auto expected = step.noticed ? std::vector<std::string>{"Thunderstorm warning."} : std::vector<std::string>{};
    EXPECT_EQ(takeNotices(), expected) << "report " << index++;
  }
}

TEST_F(ShellStatusTest, AWiFiBaselineSeedsTheDashboardWithoutANotice) {
  status_.handleWiFi({"Home", true, true});
  EXPECT_TRUE(takeNotices().empty());
  EXPECT_EQ(dashboard_.wifi, (DashboardWiFi{"Home", true}));
  // The third field is now false, which marks a real change. The dashboard keeps the name "Home"
  // and only drops the connection.
  status_.handleWiFi({"Home", false, false});
  EXPECT_EQ(takeNotices(), std::vector<std::string>{"Home disconnected."});
  EXPECT_EQ(dashboard_.wifi, (DashboardWiFi{"Home", false}));
}

TEST_F(ShellStatusTest, EachDisasterAlertIsShownOncePerRun) {
  const CalamityAlert quake{"u1", "earthquake", "M 5.1 earthquake", "near Nice", "usgs"};
  status_.handleCalamity(quake);
  EXPECT_EQ(takeNotices(), std::vector<std::string>{"M 5.1 earthquake, near Nice."});
  // The first notice has already left the stack, so the silence comes from the status remembering
  // the alert, not from an entry still being shown.
  status_.handleCalamity(quake);
  EXPECT_TRUE(takeNotices().empty());
  status_.handleCalamity({"u2", "earthquake", "M 6.0 earthquake", "near Oran", "usgs"});
  EXPECT_EQ(takeNotices(), std::vector<std::string>{"M 6.0 earthquake, near Oran."});
}

TEST_F(ShellStatusTest, AlarmChangesRaiseOneNoticeInTheOrderDeletedEditedSwitchedCreated) {
  const ClockAlarm gym = alarm("gym", 7, 0, true, "Gym");
  const ClockAlarm run = alarm("run", 6, 15, true, "Run");
  struct Case {
    const char* name;
    tk::WallTime now;
    std::vector<ClockAlarm> before;
    std::vector<ClockAlarm> after;
    std::vector<std::string> notices;
  };
  // Where two changes meet, one notice wins. Swapping gym for run tells only the deletion, and
  // moving run from 6:15 to 6:30 while switching it off counts as an edit. With gym listed at 7:00
  // and again at 7:45, the later entry stands, so it reads as an edit to 7:45. In the last case
  // gym goes off 30 s after its time, which is taken as the end of its ringing, and the notice
  // goes to run instead.
  const Case cases[] = {
      {"nothing changed", onMay4(12, 0, 0), {gym, run}, {run, gym}, {}},
      {"one deleted and one created", onMay4(12, 0, 0), {gym}, {run}, {spoken(gym, AlarmChangeKind::deleted)}},
      {"created", onMay4(12, 0, 0), {gym}, {gym, run}, {spoken(run, AlarmChangeKind::created)}},
      {"edited and switched off", onMay4(12, 0, 0), {gym, run},
       {gym, alarm("run", 6, 30, false, "Run")}, {spoken(alarm("run", 6, 30, false, "Run"), AlarmChangeKind::edited)}},
      {"enabled", onMay4(12, 0, 0), {alarm("gym", 7, 0, false, "Gym")}, {gym}, {spoken(gym, AlarmChangeKind::enabled)}},
      {"disabled", onMay4(12, 0, 0), {gym}, {alarm("gym", 7, 0, false, "Gym")},
       {spoken(alarm("gym", 7, 0, false, "Gym"), AlarmChangeKind::disabled)}},
      {"a later duplicate id replaces the earlier", onMay4(12, 0, 0), {gym},
       {gym, alarm("gym", 7, 45, true, "Gym")}, {spoken(alarm("gym", 7, 45, true, "Gym"), AlarmChangeKind::edited)}},
      {"switched off as it rang, another switched on", onMay4(7, 0, 30), {gym, alarm("run", 6, 15, false, "Run")},
       {alarm("gym", 7, 0, false, "Gym"), run}, {spoken(run, AlarmChangeKind::enabled)}},
  };
  for (const Case& c : cases) {
    // A fresh status for each case makes the first report below a baseline again. No dashboard
    // callback is given, as only notices matter here; the stack is shared and emptied by
    // takeNotices().
    ShellStatus status(stack_, scheduler_, nullptr);
    scheduler_.setWallTime(c.now);
    status.handleClock(alarms(c.before));
    status.handleClock(alarms(c.after));
    EXPECT_EQ(takeNotices(), c.notices) << c.name;
  }
}

TEST_F(ShellStatusTest, AnAlarmSwitchedOffWithinAMinuteOfItsTimeIsNotNoticed) {
  struct Case {
    const char* name;
    int hour, minute;
    tk::WallTime now;
    bool noticed;
  };
  // The limit is 60 s inclusive, on either side of the alarm: 07:29:00 is exactly 60 s early and
  // stays silent, while 07:31:01 is 61 s late and is noticed. The distance is measured across
  // midnight, so 23:59 is 60 s from 00:00:00 the next day, and 00:00 is 30 s from 23:59:30 the day
  // before.
  const Case cases[] = {
      {"07:30 at 07:30:40", 7, 30, onMay4(7, 30, 40), false},
      {"07:30 at 07:29:00, a minute early", 7, 30, onMay4(7, 29, 0), false},
      {"07:30 at 07:31:01", 7, 30, onMay4(7, 31, 1), true},
      {"07:30 at 07:32", 7, 30, onMay4(7, 32, 0), true},
      {"23:59 at 00:00:00 the next day", 23, 59, onMay5(0, 0, 0), false},
      {"23:59 at 00:00:01 the next day", 23, 59, onMay5(0, 0, 1), true},
      {"00:00 at 23:59:30 the day before", 0, 0, onMay4(23, 59, 30), false},
      {"00:00 at 00:00:40", 0, 0, onMay5(0, 0, 40), false},
  };
  for (const Case& c : cases) {
    ShellStatus status(stack_, scheduler_, nullptr);
    scheduler_.setWallTime(c.now);
    status.handleClock(alarms({alarm("once", c.hour, c.minute, true)}));
    status.handleClock(alarms({alarm("once", c.hour, c.minute, false)}));
    EXPECT_EQ(takeNotices().size(), c.noticed ? 1u : 0u) << c.name;
  }
}

TEST_F(ShellStatusTest, TheAlarmRingingCardShowsTheAlarmWithinAMinuteOfItsTime) {
  struct Case {
    const char* name;
    std::vector<ClockAlarm> alarms;
    tk::WallTime now;
    std::string label;
  };
  // In the first case 7:00 is 50 s past and 7:01 only 10 s ahead, yet 7:00 is shown: the first
  // match in list order wins, not the nearest, and a switched-off alarm still matches.
  const Case cases[] = {
      {"the first at its time, switched off or not", {alarm("a", 6, 0), alarm("b", 7, 0, false), alarm("c", 7, 1)},
       onMay4(7, 0, 50), "Alarm ringing, 7:00 AM."},
      {"none near: the time of now", {alarm("a", 6, 0)}, onMay4(7, 2, 0), "Alarm ringing, 7:02 AM."},
      {"23:59 at midnight", {alarm("late", 23, 59, false)}, onMay5(0, 0, 0), "Alarm ringing, 11:59 PM."},
      {"00:00 just before midnight", {alarm("late", 0, 0)}, onMay4(23, 59, 30), "Alarm ringing, 12:00 AM."},
  };
  for (const Case& c : cases) {
    ClockAwarenessSnapshot clock = alarms(c.alarms);
    clock.isScheduledAlarmRinging = true;
    // The cases share status_ and the card stays registered throughout, so each report must also
    // refresh the label of a card already on the stack.
    clockAt(c.now, clock);
    EXPECT_EQ(collapsedLabel(kAlarmRingingActivityId), c.label) << c.name;
  }
}

TEST_F(ShellStatusTest, RingingCardsFollowTheClockAndTheirButtonsPressTheBanner) {
  ClockAwarenessSnapshot ringing;
  ringing.isRinging = true;
  ringing.isScheduledAlarmRinging = true;
  ringing.timers.push_back({"t", 0ms, "Tea", 3min, std::nullopt});
  clockAt(onMay4(7, 0, 10), ringing);
  const auto timerCard = registered(kTimerRingingActivityId);
  const auto alarmCard = registered(kAlarmRingingActivityId);
  ASSERT_TRUE(timerCard && alarmCard);

  struct Press {
    // Refers into timerCard or alarmCard above, which must outlive this table.
    const Activity& card;
    QString button;
    std::string action;
  };
  const Press presses[] = {
      {*timerCard, "Dismiss", "stop"},
      {*timerCard, "Repeat", "repeat"},
      {*alarmCard, "Snooze", "snooze"},
      {*alarmCard, "Stop", "stop"},
  };
  for (const Press& press : presses) {
    // Cleared before each tap so that the comparison sees that tap alone; "Dismiss" and "Stop"
    // both send "stop" and could otherwise hide one another.
    host_.clockControl.calls.clear();
    tapButton(press.card, press.button);
    EXPECT_EQ(ringingActions(), std::vector<std::string>{press.action}) << press.button.toStdString();
  }

  // The two flags are dropped one at a time to show that each governs its own card: the timer card
  // leaves while the alarm card stays.
  ringing.isRinging = false;
  clockAt(onMay4(7, 0, 11), ringing);
  EXPECT_FALSE(stack_.contains(kTimerRingingActivityId));
  EXPECT_TRUE(stack_.contains(kAlarmRingingActivityId));
  ringing.isScheduledAlarmRinging = false;
  clockAt(onMay4(7, 0, 12), ringing);
  EXPECT_FALSE(stack_.contains(kAlarmRingingActivityId));
}

TEST_F(ShellStatusTest, TheNextAlarmReachesTheDashboardAndLeavesWithTheLastEnabledOne) {
  // At 7:00 today's 6:00 has passed, so "a" is next due in 23 hours, "b" in 30 minutes, and "c" is
  // off; "b" is the next alarm.
  clockAt(onMay4(7, 0, 0), alarms({alarm("a", 6, 0), alarm("b", 7, 30), alarm("c", 9, 0, false)}));
  EXPECT_EQ(dashboard_.nextAlarm, alarm("b", 7, 30));
  clockAt(onMay4(7, 0, 1), alarms({alarm("a", 6, 0, false), alarm("b", 7, 30, false)}));
  EXPECT_FALSE(dashboard_.nextAlarm);
}

TEST_F(ShellStatusTest, AfterDisposeNothingChangesAndRingingButtonsSendNothing) {
  ClockAwarenessSnapshot ringing;
  ringing.isRinging = true;
  clockAt(onMay4(7, 0, 10), ringing);
  const auto timerCard = registered(kTimerRingingActivityId);
  ASSERT_TRUE(timerCard);
  // A calm report before dispose() sets the baseline, so the severe one below would raise a notice
  // if it were still handled.
  status_.handleWeather(weather(false));

  status_.dispose();
  const int updates = dashboardUpdates_;
  const auto entries = stack_.entries().size();
  status_.handleBattery({0.5, false, false, false});
  status_.handleBluetoothBatteries({{"Buds", 40}});
  status_.handleBluetoothClassic({"Buds", true, 51});
  // This report has nothing ringing, which would take the timer card away; the card still being
  // there below shows the report was ignored.
  clockAt(onMay4(7, 0, 11), alarms({}));
  status_.handleWiFi({"Home", true, false});
  status_.handleWeather(weather(true));
  status_.handleCalamity({"u1", "earthquake", "M 5.1 earthquake", "near Nice", "usgs"});
  EXPECT_EQ(dashboardUpdates_, updates);
  EXPECT_EQ(stack_.entries().size(), entries);
  EXPECT_TRUE(stack_.contains(kTimerRingingActivityId));

  // The tap goes to the copy taken while the status was live, since a card can still be on screen
  // after dispose().
  tapButton(*timerCard, "Dismiss");
  EXPECT_TRUE(ringingActions().empty());
}

}  // namespace
}  // namespace ui

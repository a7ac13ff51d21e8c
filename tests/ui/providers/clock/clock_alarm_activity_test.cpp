/*
 * Checks the activities built for alarm changes and for ringing timers and alarms: their records,
 * the texts each face shows and speaks, and what their buttons run. The tests make small alarms,
 * snapshots and local times with the helpers, pass them to the builder functions, and mount the
 * result with pumpActivity() in a collapsed or an expanded face. Change notices are numbered and
 * expire after three seconds, while ringing cards have fixed ids and no lifetime.
 */
#include "ui/providers/clock/clock_alarm_activity.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <string>
#include <vector>

#include "toolkit/testing/view_tester.h"
#include "ui/activity_mount.h"

namespace ui {
namespace {

ClockAlarm alarm(const char* title, int hour, int minute) { return ClockAlarm{"a", title, hour, minute, true}; }

// Runs first in this file: the count is process-wide and nothing else here
// builds an alarm-change notice before it.
TEST(AlarmAlerts, TheFirstThreeIdsEndInOneTwoAndThree) {
  // The three kinds of change draw on one count, so the numbers follow the order of these calls
  // and not the kind.
  const Activity first = buildAlarmAlertActivity(alarm("", 6, 30), AlarmChangeKind::created);
  const Activity second = buildAlarmAlertActivity(alarm("", 6, 30), AlarmChangeKind::disabled);
  const Activity third = buildAlarmAlertActivity(alarm("", 6, 30), AlarmChangeKind::deleted);
  EXPECT_EQ(first.id, "alarm-alert-1");
  EXPECT_EQ(second.id, "alarm-alert-2");
  EXPECT_EQ(third.id, "alarm-alert-3");
  EXPECT_EQ(first.priority, ActivityPriority::alert);
  EXPECT_EQ(first.lifetime, std::chrono::seconds(3));
  EXPECT_TRUE(first.expandable);
  EXPECT_TRUE(first.showsHoldCue);
}

TEST(AlarmAlerts, ShownAndSpokenTexts) {
  struct Case {
    ClockAlarm alarm;
    AlarmChangeKind kind;
    const char* shown;
    const char* spoken;
  };
  // An empty title and the title Alarm both leave the name out, so the result is "Alarm Enabled"
  // and not the word twice. Other titles go in untouched: the blanks around Run give two spaces on
  // each side of it. An hour of 18 becomes 6 PM in the shown text and 6 pm in the spoken one,
  // which also ends in a full stop.
  const Case cases[] = {
      {alarm("", 6, 30), AlarmChangeKind::created, "Alarm Set For 6:30 AM", "Alarm set for 6:30 am."},
      {alarm("", 18, 5), AlarmChangeKind::edited, "Alarm Updated To 6:05 PM", "Alarm updated to 6:05 pm."},
      {alarm("Gym", 7, 0), AlarmChangeKind::disabled, "Alarm Gym Disabled", "Alarm Gym disabled."},
      {alarm("Gym", 7, 0), AlarmChangeKind::created, "Alarm Gym Set For 7:00 AM", "Alarm Gym set for 7:00 am."},
      {alarm("Alarm", 7, 0), AlarmChangeKind::enabled, "Alarm Enabled", "Alarm enabled."},
      {alarm("", 7, 0), AlarmChangeKind::deleted, "Alarm Deleted", "Alarm deleted."},
      {alarm(" Run ", 7, 0), AlarmChangeKind::deleted, "Alarm  Run  Deleted", "Alarm  Run  deleted."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(alarmChangeText(c.alarm, c.kind), c.shown);
    EXPECT_EQ(alarmChangeSpokenText(c.alarm, c.kind), c.spoken);
  }
  for (bool expanded : {false, true}) {
    tk::ViewTester tester;
    pumpActivity(tester, buildAlarmAlertActivity(alarm("Gym", 7, 0), AlarmChangeKind::created), expanded);
    EXPECT_TRUE(tester.hasText("Alarm Gym Set For 7:00 AM")) << expanded;
    EXPECT_TRUE(tester.hasSemanticsLabel("Alarm Gym set for 7:00 am.")) << expanded;
    EXPECT_EQ(shownIconNames(tester), std::vector<QString>{"alarm"}) << expanded;
  }
}

// Qt takes this date and time in the machine's own zone, so a card that formats local time shows
// 14:05 as 2:05 PM wherever the test runs.
tk::WallTime localTime(int hour, int minute) {
  return tk::WallTime(std::chrono::milliseconds(QDateTime(QDate(2026, 3, 14), QTime(hour, minute)).toMSecsSinceEpoch()));
}

// A null title leaves the timer list empty while the snapshot still rings, whereas an empty title
// adds a timer without a name. The card is expected to say Timer in both cases.
ClockAwarenessSnapshot ringingTimer(const char* title) {
  ClockAwarenessSnapshot snapshot;
  snapshot.isRinging = true;
  if (title) snapshot.timers.push_back(ClockRunningTimer{"t", {}, title, std::chrono::minutes(3), std::nullopt});
  return snapshot;
}

// What each face of a ringing card shows and speaks.
struct Ringing {
  const char* name;
  Activity activity;
  // The lists name texts that must be present and do not rule out others. An empty list or label
  // leaves that part of the face unchecked.
  std::vector<QString> collapsedTexts;
  QString collapsedLabel;
  std::vector<QString> expandedTexts;
  QString expandedLabel;
};

TEST(RingingCards, ShowAndSpeakTheirTexts) {
  auto none = [] {};
  const std::optional<ClockAlarm> noAlarm;
  // Unlike in the change notices, blanks around a title are dropped here, so " Gym " reads as Gym
  // and a title of nothing but blanks counts as none. Without an alarm the shown time comes from
  // the clock time passed in, and midnight has to read 12:00 AM, not 0:00.
  const Ringing cases[] = {
      {"timer Tea", buildTimerRingingActivity(ringingTimer("Tea"), none, none),
       {"Tea \u2022 Timer Done", "00:00"}, "Tea done.",
       {"Tea \u2022 Timer Finished", "00:00", "Time's up", "Dismiss", "Repeat"}, "Tea done. Time's up."},
      {"timer untitled", buildTimerRingingActivity(ringingTimer(""), none, none),
       {"Timer \u2022 Timer Done"}, "Timer done.", {"Timer \u2022 Timer Finished"}, "Timer done. Time's up."},
      {"no timer", buildTimerRingingActivity(ringingTimer(nullptr), none, none),
       {"Timer \u2022 Timer Done"}, "Timer done.", {"Timer \u2022 Timer Finished"}, "Timer done. Time's up."},
      {"alarm titled Alarm", buildAlarmRingingActivity(alarm("Alarm", 7, 0), localTime(7, 0), none, none),
       {"Alarm \u2022 Ringing", "7:00 AM"}, "Alarm ringing, 7:00 AM.",
       {"Alarm", "7:00 AM", "Alarm ringing", "Snooze", "Stop"}, "Alarm ringing, 7:00 AM."},
      {"alarm of blanks", buildAlarmRingingActivity(alarm("   ", 7, 0), localTime(7, 0), none, none), {}, "",
       {"Alarm"}, ""},
      {"alarm Gym", buildAlarmRingingActivity(alarm(" Gym ", 7, 0), localTime(7, 0), none, none), {}, "",
       {"Alarm \u2022 Gym"}, ""},
      {"alarm at midnight", buildAlarmRingingActivity(alarm("", 0, 0), localTime(0, 0), none, none), {"12:00 AM"},
       "Alarm ringing, 12:00 AM.", {"12:00 AM"}, ""},
      {"no alarm", buildAlarmRingingActivity(noAlarm, localTime(14, 5), none, none), {"2:05 PM"},
       "Alarm ringing, 2:05 PM.", {"Alarm", "2:05 PM"}, "Alarm ringing, 2:05 PM."},
  };
  for (const Ringing& c : cases) {
    EXPECT_EQ(c.activity.priority, ActivityPriority::ringingEvent) << c.name;
    EXPECT_FALSE(c.activity.lifetime) << c.name;
    EXPECT_TRUE(c.activity.expandable) << c.name;
    for (bool expanded : {false, true}) {
      // A new tester for each face keeps state left by the previous one out of the checks.
      tk::ViewTester tester;
      pumpActivity(tester, c.activity, expanded);
      const auto& texts = expanded ? c.expandedTexts : c.collapsedTexts;
      const QString& label = expanded ? c.expandedLabel : c.collapsedLabel;
      for (const QString& text : texts) EXPECT_TRUE(tester.hasText(text)) << c.name << ": " << text.toStdString();
      if (!label.isEmpty()) {
        EXPECT_TRUE(tester.hasSemanticsLabel(label)) << c.name << ": " << label.toStdString();
      }
    }
  }
  EXPECT_EQ(buildTimerRingingActivity(ringingTimer("Tea"), none, none).id, "timer-ringing");
  EXPECT_EQ(buildAlarmRingingActivity(noAlarm, localTime(1, 0), none, none).id, "alarm-ringing");
}

TEST(RingingCards, EachButtonRunsOnlyItsOwnCallback) {
  struct Case {
    Activity activity;
    const char* button;
    const char* expected;
  };
  std::vector<std::string> ran;
  // Makes a callback that adds its word to the list. The callbacks hold the list by reference, so
  // it is declared before the cases and outlives them.
  auto record = [&ran](const char* what) { return [&ran, what] { ran.push_back(what); }; };
  const Case cases[] = {
      {buildTimerRingingActivity(ringingTimer("Tea"), record("dismiss"), record("repeat")), "Dismiss", "dismiss"},
      {buildTimerRingingActivity(ringingTimer("Tea"), record("dismiss"), record("repeat")), "Repeat", "repeat"},
      {buildAlarmRingingActivity(alarm("", 7, 0), localTime(7, 0), record("snooze"), record("stop")), "Snooze",
       "snooze"},
      {buildAlarmRingingActivity(alarm("", 7, 0), localTime(7, 0), record("snooze"), record("stop")), "Stop", "stop"},
  };
  for (const Case& c : cases) {
    ran.clear();
    tk::ViewTester tester;
    pumpActivity(tester, c.activity, true);
    auto found = tester.findAll([&c](const tk::Element& e) {
      const auto* text = dynamic_cast<const tk::Text*>(e.view().get());
      return text && text->text == c.button;
    });
    // A single match is required so that the tap below cannot land on another text with the same
    // word.
    ASSERT_EQ(found.size(), 1u) << c.button;
    tester.tap(found.front());
    tester.pump();
    // Comparing the whole list also catches a callback that ran twice or together with the other
    // one.
    EXPECT_EQ(ran, std::vector<std::string>{c.expected}) << c.button;
  }
}

}  // namespace
}  // namespace ui

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <memory>

#include "demo/world_script.h"

namespace demo {

namespace {

using ClockApp = platform::SimulatedClockApp;

constexpr std::int32_t kClockPid = 4404;
constexpr std::int32_t kNotificationCenterPid = 4405;
const ClockApp::Alarm kWakeUp{"wake", "Wake up", 7, 30, true, 31};
const ClockApp::Alarm kLightsOut{"late", "Lights out", 22, 0, false, 0};

double seconds(tk::Duration d) { return std::chrono::duration<double>(d).count(); }

// The world's local time of day `from` from now, to the nearest minute.
QTime localTimeIn(const World& world, tk::Duration from) {
  const auto ms = static_cast<qint64>(std::llround((world.clockApp.nowSeconds() + seconds(from)) / 60.0) * 60'000);
  return QDateTime::fromMSecsSinceEpoch(ms).time();
}

// An alarm three hours after the world's present local time.
ClockApp::Alarm gymAlarm(const World& world) {
  const QTime at = localTimeIn(world, std::chrono::hours(3));
  return {"gym", "Gym", at.hour(), at.minute(), true, 0};
}

// A one-time alarm for the minute in which the tour rings it: a ring that
// matches no alarm's time shows no alarm's name.
ClockApp::Alarm stretchAlarm(const World& world) {
  const QTime at = localTimeIn(world, tour::kAlarmRings);
  return {"stretch", "Stretch", at.hour(), at.minute(), true, 0};
}

std::string timeOf(const ClockApp::Alarm& alarm) {
  return QTime(alarm.hour, alarm.minute).toString(QStringLiteral("h:mm AP")).toStdString();
}

const ClockApp::Alarm* alarmOf(const World& world, std::string_view id) {
  const auto found = std::ranges::find(world.clockAlarms, id, &ClockApp::Alarm::id);
  return found != world.clockAlarms.end() ? &*found : nullptr;
}

}  // namespace

void setUpClockWorld(World& world) {
  world.accessibility.setTrusted(true);
  world.runningApplications.setInstalled(std::string(ClockApp::kBundleIdentifier), std::string(ClockApp::kPath));
  world.runningApplications.addRunning({kClockPid, std::string(ClockApp::kBundleIdentifier), "Clock"});
  world.runningApplications.addRunning(
      {kNotificationCenterPid, std::string(ClockApp::kNotificationCenterBundleIdentifier), "Notification Center"});
  world.clockApp.openWindow(kClockPid, ClockApp::kStopwatchTab);
  world.clockAlarms = {kWakeUp, kLightsOut, stretchAlarm(world)};
  world.clockApp.setAlarms(world.clockAlarms);
}

void addClockFacts(WorldScript& script, World& world) {
  // "Tea" runs until the screenshot stage, where it rings. In this world the
  // tone sounds as the timer's last second begins, so the ringing card finds
  // the timer, and its name, among the running ones.
  const double teaSeconds = seconds(tour::kTimerRings - tour::kClockSlot + tk::seconds(1));
  script.add({tour::kClockSlot, "the user starts a timer \"Tea\" for 1 min 51 s in the Clock app", [&world, teaSeconds] {
                world.clockApp.setTimers({{"tea", "Tea", teaSeconds, world.clockApp.nowSeconds() + teaSeconds, 0}});
              }});
  script.add({tour::kClockSlot + tk::seconds(6),
              "the user starts the stopwatch again: 1 min 35 s so far, with two laps", [&world] {
                const double now = world.clockApp.nowSeconds();
                world.clockApp.setStopwatch(ClockApp::Stopwatch{"stopwatch", now - 95, 0, 0, {41.2, 38.7}});
              }});
  // While the transfers run, a second timer makes more tasks than the
  // dashboard shows at once, and it passes into its last minute among them;
  // the user stops it long before it could take the clock slot from the
  // stopwatch.
  script.add({tour::kDownload + tk::seconds(1), "the user sets a timer \"Pasta\" for 1 min 5 s in the Clock app",
              [&world] {
                auto timers = world.clockApp.timers();
                timers.push_back({"pasta", "Pasta", 65, world.clockApp.nowSeconds() + 65, 0});
                world.clockApp.setTimers(timers);
              }});
  script.add({tour::kShelf + tk::seconds(10), "the user stops the timer \"Pasta\" in the Clock app", [&world] {
                auto timers = world.clockApp.timers();
                std::erase_if(timers, [](const ClockApp::Timer& timer) { return timer.id == "pasta"; });
                world.clockApp.setTimers(timers);
              }});
  // Hours away from the moment, so switching it off later reads as the
  // user's doing and not as the alarm going off by itself.
  script.add({tour::kAlerts + tk::seconds(19), "the user sets a new alarm \"Gym\" three hours from now",
              [&world] {
                world.clockAlarms.push_back(gymAlarm(world));
                world.clockApp.setAlarms(world.clockAlarms);
              }});
  script.add({tour::kTimerRings,
              "the timer \"Tea\" enters its last second: its tone plays and Notification Center shows its banner",
              [&world] {
                world.clockApp.logTone(ClockApp::Tone::timer, true);
                world.clockApp.showRingingBanner(kNotificationCenterPid, ClockApp::Tone::timer, "Timer: Tea");
              }});
  script.add({tour::kCall + tk::seconds(19), "the user taps the ringing timer's pill open",
              [&world] { world.tapPanel(world.panelCentre()); }});
  script.add({tour::kCall + tk::seconds(21), "", nullptr, [&world] {
                return world.tapPanelControl(QStringLiteral("Dismiss"))
                           ? std::string("the user presses Dismiss on the ringing timer")
                           : std::string("the ringing timer shows no Dismiss button");
              }});
  script.add({tour::kCall + tk::seconds(22), "", nullptr, [&world] {
                if (world.clockApp.isBannerShown()) return std::string("the Clock app's timer is still ringing");
                world.clockApp.setTimers({});
                return std::string("the Clock app's timer stopped ringing, and the app clears it");
              }});
  script.add({tour::kAlarmRings, "", nullptr, [&world] {
                const ClockApp::Alarm* stretch = alarmOf(world, "stretch");
                if (stretch == nullptr) return std::string("no alarm is set to ring");
                world.clockApp.logTone(ClockApp::Tone::alarm, true);
                world.clockApp.showRingingBanner(kNotificationCenterPid, ClockApp::Tone::alarm,
                                                 "Alarm: " + stretch->title);
                return "the alarm \"" + stretch->title + "\" set for " + timeOf(*stretch) +
                       " rings: its tone plays and Notification Center shows its banner";
              }});
  script.add({tour::kAlarmRings + tk::seconds(2), "the user taps the ringing alarm's pill open: its card names the alarm",
              [&world] { world.tapPanel(world.panelCentre()); }});
  script.add({tour::kAlarmRings + tk::seconds(4), "the pointer leaves the panel",
              [&world] { world.pointerLeavesPanel(); }});
  script.add({tour::kAlarmRings + tk::seconds(6), "the alarm stops ringing and its banner goes",
              [&world] { world.clockApp.stopRinging(ClockApp::Tone::alarm); }});
  script.add({tour::kEnd - tk::seconds(4), "the user switches the alarm \"Gym\" off", [&world] {
                for (ClockApp::Alarm& alarm : world.clockAlarms) {
                  if (alarm.id == "gym") alarm.enabled = false;
                }
                world.clockApp.setAlarms(world.clockAlarms);
              }});
}

}  // namespace demo

/*
 * Turns alarms and timers into activities: two ringing ones, each under a fixed id, and a brief
 * notice of an alarm change, under a new id each time. The ringing ones share ringingActivity(),
 * which wraps two ready-made card faces, while the notice builds its content from a copied alarm
 * whenever a builder runs. The shown and the spoken wording of a notice are put together from the
 * same helpers, so they differ only in case and the final stop. The notice counter is the only
 * state that changes between calls.
 */
#include "ui/providers/clock/clock_alarm_activity.h"

#include <QDateTime>
#include <QTime>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/calls/ringing_card.h"
#include "ui/providers/common/trimmed_text.h"
#include "ui/shell/surface/motion.h"

namespace ui {
namespace {

constexpr auto kAlertLifetime = std::chrono::seconds(3);
const QColor kWhite{255, 255, 255};
const RingingGlyph kBell{tk::IconFont::material, "notifications_active"};
const RingingGlyph kAlarmClock{tk::IconFont::material, "alarm"};
// The font matters here: the same name in the material font draws a filled clock instead.
const RingingGlyph kTimerOutline{tk::IconFont::outline, "timer"};

// Counts alarm-change notices for the life of the process.
std::uint64_t alarmAlertSequence = 0;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Only the created and edited kinds use `time`; the others ignore it.
QString kindText(AlarmChangeKind kind, const QString& time) {
  switch (kind) {
    case AlarmChangeKind::created: return "Set For " + time;
    case AlarmChangeKind::deleted: return "Deleted";
    case AlarmChangeKind::edited: return "Updated To " + time;
    case AlarmChangeKind::enabled: return "Enabled";
    case AlarmChangeKind::disabled: return "Disabled";
  }
  // Reached only by a value outside the enum. A new kind needs its own case above, or its notice
  // would end after the name.
  return {};
}

// "Gym " for an alarm titled Gym; nothing for an untitled one or one titled
// "Alarm", which the leading word already says. Not trimmed.
QString namePart(const ClockAlarm& alarm) {
  if (alarm.title.empty() || alarm.title == "Alarm") return {};
  return qs(alarm.title) + " ";
}

// The content of an alarm-change notice, compact or expanded.
class AlarmAlertContent final : public tk::StatelessView {
 public:
  AlarmAlertContent(ClockAlarm alarm, AlarmChangeKind kind, bool expanded)
      : alarm(std::move(alarm)), kind(kind), expanded(expanded) {}

  // Serves both sizes, so that compact and expanded cannot drift apart in wording. Only the
  // expanded one wraps its icon and text in the staged views.
  tk::ViewPtr build(tk::BuildContext&) const override {
    tk::ViewPtr icon = tk::make<tk::Icon>(kAlarmClock.font, kAlarmClock.name, expanded ? 20 : 18, kWhite);
    tk::ViewPtr text = tk::make<tk::Text>(
        alarmChangeText(alarm, kind),
        tk::TextStyle{.size = expanded ? 17.0 : 15.0, .weight = expanded ? 600 : 400, .color = kWhite}, 1, true);
    if (expanded) {
      icon = tk::make<StagedIcon>(icon);
      text = tk::make<StagedText>(text);
    }
    // The text is flexible, so a long alarm title gives way instead of pushing the row past its
    // padding.
    tk::ViewPtr row = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{icon, tk::make<tk::SizedBox>(expanded ? 10.0 : 9.0, std::nullopt),
                                 tk::make<tk::Flexible>(text)},
        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    // The label replaces the visible text for accessibility, so the notice is announced once, in
    // its spoken form.
    return tk::make<tk::Semantics>(
        tk::make<tk::Padding>(tk::EdgeInsets::symmetric(16, 0), tk::make<tk::Center>(row)),
        tk::Semantics::Props{.label = alarmChangeSpokenText(alarm, kind), .liveRegion = true,
                             .excludeSemantics = true});
  }

  ClockAlarm alarm;
  AlarmChangeKind kind;
  bool expanded;
};

// Each builder captures a finished view and returns that same view on every call, ignoring the
// lifecycle state. New content therefore needs a new activity, not a rebuild of this one. No
// lifetime is set here, unlike for the notice.
Activity ringingActivity(std::string id, tk::ViewPtr collapsed, tk::ViewPtr expanded) {
  Activity activity;
  activity.id = std::move(id);
  activity.priority = ActivityPriority::ringingEvent;
  activity.collapsedBuilder = [collapsed](tk::BuildContext&, LifecycleState) { return collapsed; };
  activity.expandedBuilder = [expanded](tk::BuildContext&, LifecycleState) { return expanded; };
  activity.expandable = true;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  return activity;
}

}  // namespace

QString alarmChangeText(const ClockAlarm& alarm, AlarmChangeKind kind) {
  // namePart() brings its own trailing space, so no separator is added here. Gym created for 7:00
  // AM gives "Alarm " + "Gym " + "Set For 7:00 AM"; an untitled alarm that is deleted gives "Alarm
  // Deleted".
  return "Alarm " + namePart(alarm) + kindText(kind, qs(alarm.formattedTime()));
}

QString alarmChangeSpokenText(const ClockAlarm& alarm, AlarmChangeKind kind) {
  // Only the kind's words and the time are lowered, and the name keeps its capitals: "Alarm Gym
  // set for 7:00 am."
  return "Alarm " + namePart(alarm) + kindText(kind, qs(alarm.formattedTime())).toLower() + ".";
}

Activity buildTimerRingingActivity(const ClockAwarenessSnapshot& snapshot, std::function<void()> dismiss,
                                   std::function<void()> repeat) {
  // 1. The name, as the timer was titled.
  const ClockRunningTimer* timer = snapshot.soonest();
  // There may be no soonest timer, so the pointer is tested before the title is read.
  const QString name = timer && !timer->title.empty() ? qs(timer->title) : QString("Timer");
  // 2. and 3. The two faces.
  return ringingActivity(
      kTimerRingingActivityId, tk::make<RingingCollapsed>(kBell, name, "Timer Done", "00:00", name + " done."),
      tk::make<RingingExpanded>(kTimerOutline, name + " \u2022 Timer Finished", "00:00", kBell, "Time's up", "Dismiss",
                                std::move(dismiss), "Repeat", RingingActionTone::warm, std::move(repeat),
                                name + " done. Time's up."));
}

Activity buildAlarmRingingActivity(const std::optional<ClockAlarm>& alarm, tk::WallTime now,
                                   std::function<void()> snooze, std::function<void()> stop) {
  // 1. The alarm's time, else the local time now.
  QString time;
  if (alarm) {
    time = qs(alarm->formattedTime());
  } else {
    // Qt counts in milliseconds since the epoch and converts to the local time zone, which gives
    // the hour and minute as the user's clock shows them.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const QTime local = QDateTime::fromMSecsSinceEpoch(ms).time();
    time = qs(twelveHourTime(local.hour(), local.minute()));
  }
  // 2. The name, when it says more than "Alarm".
  std::optional<QString> name;
  if (alarm) {
    const std::string title = trimmed(alarm->title);
    if (!title.empty() && title != "Alarm") name = qs(title);
  }
  // Both faces speak this one label, so expanding the card does not change what is announced.
  const QString label = "Alarm ringing, " + time + ".";
  // 3. and 4.
  return ringingActivity(
      kAlarmRingingActivityId, tk::make<RingingCollapsed>(kAlarmClock, "Alarm", "Ringing", time, label),
      tk::make<RingingExpanded>(kAlarmClock, name ? "Alarm \u2022 " + *name : QString("Alarm"), time, kBell,
                                "Alarm ringing", "Snooze", std::move(snooze), "Stop", RingingActionTone::danger,
                                std::move(stop), label));
}

Activity buildAlarmAlertActivity(const ClockAlarm& alarm, AlarmChangeKind kind) {
  Activity activity;
  // A fresh id keeps two quick changes apart as separate activities, even for the same alarm. The
  // counter is a plain integer, so notices must be built on one thread.
  activity.id = "alarm-alert-" + std::to_string(++alarmAlertSequence);
  activity.priority = ActivityPriority::alert;
  // The alarm is captured by copy because the builders run later, when the caller's reference may
  // no longer be valid.
  activity.collapsedBuilder = [alarm, kind](tk::BuildContext&, LifecycleState) {
    return tk::make<AlarmAlertContent>(alarm, kind, false);
  };
  activity.expandedBuilder = [alarm, kind](tk::BuildContext&, LifecycleState) {
    return tk::make<AlarmAlertContent>(alarm, kind, true);
  };
  activity.expandable = true;
  activity.lifetime = kAlertLifetime;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  return activity;
}

}  // namespace ui

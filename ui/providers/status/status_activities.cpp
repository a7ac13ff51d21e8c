/*
 * Turns status events into Activity values that carry an id, a priority and the functions that
 * build their views. Alerts and privacy notices each go through one shared factory, so an exported
 * builder only picks the id, icon, text and spoken label. The view builders keep copies of what
 * they show or pointers to literals, so an activity does not depend on the record it was made
 * from. The only state that outlives a call is a set of counters used to make ids unique.
 */
#include "ui/providers/status/status_activities.h"

#include <QColor>
#include <QString>
#include <vector>

#include "channels/calamity_alert_keys.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/shell/surface/motion.h"

namespace ui {
namespace {

// Only alertActivity sets this; a privacy activity leaves its lifetime at the default and stays
// until it is taken away.
constexpr auto kAlertLifetime = std::chrono::seconds(3);
const QColor kWhite = tk::argb(0xFFFFFFFF);
const QColor kDimWhite = tk::argb(0x99FFFFFF);  // 60 %

// Sequence numbers of the notices whose ids must not collide.
std::uint64_t wifiSequence = 0;
// The counters are plain integers without a lock, so two calls that raise the same one must not
// run at the same time.
std::uint64_t bluetoothSequence = 0;
std::uint64_t severeWeatherSequence = 0;

// A string_view need not end in a zero byte, so the length is passed along. The result is a
// decoded copy and may outlive the view.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What one alert notice shows and speaks.
struct AlertNotice {
  QString icon;
  QString text;
  // Filled only for a Bluetooth connect with a known percentage; when empty, the row ends after
  // the text.
  std::optional<std::int64_t> batteryPercent;
  // Spoken in place of the visible parts, so it has to say all that matters in the row, the
  // battery included: "Buds connected, 80 percent."
  QString label;
};

// The content of an alert notice, compact in the pill or expanded in the card.
class StatusAlertContent final : public tk::StatelessView {
 public:
  StatusAlertContent(AlertNotice notice, bool expanded) : notice(std::move(notice)), expanded(expanded) {}

  // One tree serves both forms, and `expanded` picks the sizes, the alignment and the staging. A
  // new part needs a value for each form.
  tk::ViewPtr build(tk::BuildContext&) const override {
    // 1. Icon, gap and the text, which takes what width is left.
    tk::ViewPtr icon = tk::make<tk::Icon>(notice.icon, expanded ? 20 : 18, kWhite);
    // The text takes its own width, so the row is as wide as its content
    // and the expanded form centres the whole row; a line too long for the
    // pill is cut.
    tk::ViewPtr text = tk::make<tk::Text>(
        notice.text, tk::TextStyle{.size = expanded ? 17.0 : 15.0, .weight = expanded ? 600 : 400, .color = kWhite},
        1, true);
    // 3. The expanded form enters in stages.
    if (expanded) {
      // The wrapping has to come before the row is filled. The vector takes copies of the
      // pointers, so assigning to icon or text afterwards would not change what the row holds.
      icon = tk::make<StagedIcon>(icon);
      text = tk::make<StagedText>(text);
    }
    std::vector<tk::ViewPtr> row = {icon, tk::make<tk::SizedBox>(expanded ? 10.0 : 9.0, std::nullopt),
                                    tk::make<tk::Flexible>(text)};
    // 2. A Bluetooth percentage follows.
    if (notice.batteryPercent) row.push_back(batteryPart(*notice.batteryPercent));
    tk::ViewPtr content = tk::make<tk::Row>(std::move(row), tk::MainAxisAlignment::start,
                                            tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    // The expanded row sits in the middle of the card, the compact one at the left edge of the
    // pill. The casts give both arms of the conditional the same type.
    content = expanded ? tk::ViewPtr(tk::make<tk::Center>(content))
                       : tk::ViewPtr(tk::make<tk::Align>(tk::Alignment::centerLeft(), content));
    // 4. and 5.
    return tk::make<tk::Semantics>(
        tk::make<tk::Padding>(tk::EdgeInsets::symmetric(16, 0), content),
        tk::Semantics::Props{.label = notice.label, .liveRegion = true, .excludeSemantics = true});
  }

  AlertNotice notice;
  bool expanded;

 private:
  // The leading gap belongs to this part and not to the row, so a notice without a percentage has
  // no empty space after its text.
  tk::ViewPtr batteryPart(std::int64_t percent) const {
    tk::ViewPtr part = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<tk::SizedBox>(expanded ? 9.0 : 8.0, std::nullopt),
            tk::make<tk::Icon>(qs(bluetoothBatteryIconName(percent)), expanded ? 17 : 15, kDimWhite),
            tk::make<tk::SizedBox>(3.0, std::nullopt),
            tk::make<tk::Text>(QString::number(percent) + "%",
                               tk::TextStyle{.size = expanded ? 15.0 : 13.0, .weight = 600, .color = kDimWhite}, 1),
        },
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    // Staged apart from the text, so the expanded form treats the battery as a stage of its own;
    // the compact form returns the bare row.
    return expanded ? tk::ViewPtr(tk::make<StagedControls>(part)) : part;
  }
};

// The one constant view of a privacy notice, the same in both forms.
class PrivacyNoticeContent final : public tk::StatelessView {
 public:
  PrivacyNoticeContent(QString icon, QColor color, QString text)
      : icon(std::move(icon)), color(color), text(std::move(text)) {}

  // Has no expanded branch, since both builders of a privacy activity make this same view. The
  // full stop is added to the spoken label only, not to the visible text.
  tk::ViewPtr build(tk::BuildContext&) const override {
    tk::ViewPtr row = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<tk::Icon>(icon, 18, color),
            tk::make<tk::SizedBox>(9.0, std::nullopt),
            tk::make<tk::Flexible>(tk::make<tk::Text>(text, tk::TextStyle{.size = 15, .color = kWhite}, 1, true)),
        },
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    return tk::make<tk::Semantics>(
        tk::make<tk::Padding>(tk::EdgeInsets::symmetric(16, 0), tk::make<tk::Center>(row)),
        tk::Semantics::Props{.label = text + ".", .liveRegion = true, .excludeSemantics = true});
  }

  QString icon;
  QColor color;
  QString text;
};

// Both lambdas capture the notice by value, because they run after this call has returned and the
// caller's notice is a temporary. They make a new view on each call and ignore the lifecycle
// state, so the content does not change while the notice is entering or leaving.
Activity alertActivity(std::string id, const AlertNotice& notice) {
  Activity activity;
  activity.id = std::move(id);
  activity.priority = ActivityPriority::alert;
  activity.collapsedBuilder = [notice](tk::BuildContext&, LifecycleState) {
    return tk::make<StatusAlertContent>(notice, false);
  };
  activity.expandedBuilder = [notice](tk::BuildContext&, LifecycleState) {
    return tk::make<StatusAlertContent>(notice, true);
  };
  activity.expandable = true;
  activity.lifetime = kAlertLifetime;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  return activity;
}

// The icon and text must be string literals or live as long as the program: the lambda keeps the
// bare pointers and reads them at each build. A pointer into a temporary string would dangle by
// then.
Activity privacyActivity(std::string id, const char* icon, quint32 color, const char* text) {
  Activity activity;
  activity.id = std::move(id);
  activity.priority = ActivityPriority::alert;
  auto content = [icon, color, text](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<PrivacyNoticeContent>(icon, tk::argb(color), text);
  };
  // Both forms get the same builder, so the notice looks the same whichever one is asked for.
  activity.collapsedBuilder = content;
  activity.expandedBuilder = content;
  activity.expandable = false;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  return activity;
}

// The name is decoded as UTF-8, and the leading space in each ending separates it from the word
// that follows.
QString connectionText(const std::string& name, bool connected) {
  return QString::fromStdString(name) + (connected ? " connected" : " disconnected");
}

}  // namespace

// Each branch returns a string literal, so the view stays valid after the call and does not refer
// to `kind`.
std::string_view calamityIconName(std::string_view kind) {
  namespace keys = calamity_alert;
  if (kind == keys::kKindEarthquake) return "vibration";
  if (kind == keys::kKindTsunami) return "tsunami";
  if (kind == keys::kKindFlood) return "water";
  if (kind == keys::kKindCyclone) return "cyclone";
  if (kind == keys::kKindVolcano) return "landscape";
  if (kind == keys::kKindWildfire) return "local_fire_department";
  if (kind == keys::kKindDrought) return "grain";
  return "warning_amber";
}

// Both limits are exclusive: 51 gives the full glyph, 50 and 11 the middle one, 10 the alert.
// Values outside 0 to 100 fall into the nearest outer band.
std::string_view bluetoothBatteryIconName(std::int64_t percent) {
  if (percent > 50) return "battery_full";
  if (percent > 10) return "battery_3_bar";
  return "battery_alert";
}

// The counter is raised before it is read, so the ids run wifi-connection-1, wifi-connection-2 and
// so on. Connects and disconnects share it.
Activity buildWiFiConnectionActivity(bool connected, const std::string& name) {
  const QString text = connectionText(name, connected);
  return alertActivity("wifi-connection-" + std::to_string(++wifiSequence),
                       AlertNotice{connected ? "wifi" : "wifi_off", text, std::nullopt, text + "."});
}

Activity buildBluetoothConnectionActivity(bool connected, const std::string& name,
                                          std::optional<std::int64_t> batteryPercent) {
  // Dropped before the label and the notice are made, so neither the spoken nor the visible form
  // can show a percentage after a disconnect.
  if (!connected) batteryPercent.reset();
  const QString text = connectionText(name, connected);
  const QString label = batteryPercent
                            ? text + ", " + QString::number(*batteryPercent) + " percent."
                            : text + ".";
  return alertActivity(
      "bluetooth-connection-" + std::to_string(++bluetoothSequence),
      AlertNotice{connected ? "bluetooth_connected" : "bluetooth_disabled", text, batteryPercent, label});
}

// The code only picks the word: 95 gives "Thunderstorm warning". isSevere is not looked at here,
// so deciding whether to raise the notice is up to the caller.
Activity buildSevereWeatherAlertActivity(const WeatherSnapshot& snapshot) {
  const QString text = qs(weatherConditionWord(snapshot.weatherCode)) + " warning";
  return alertActivity("severe-weather-" + std::to_string(++severeWeatherSequence),
                       AlertNotice{"warning_amber", text, std::nullopt, text + "."});
}

Activity buildCalamityAlertActivity(const CalamityAlert& alert) {
  QString text = QString::fromStdString(alert.headline);
  // The comma comes with the place, so an alert without one shows the bare headline.
  if (!alert.place.empty()) text += ", " + QString::fromStdString(alert.place);
  // The source is named in the spoken label only; the visible text is the same for each feed.
  const QString label =
      alert.source == calamity_alert::kSourceGdacs ? text + ". Source: GDACS disaster monitoring." : text + ".";
  return alertActivity("calamity-" + alert.id,
                       AlertNotice{qs(calamityIconName(alert.kind)), text, std::nullopt, label});
}

// The id is fixed, so every build of this notice names the same activity. The other two privacy
// notices work the same way, each under its own id.
Activity buildCameraActivity() { return privacyActivity("camera-activity", "videocam", 0xFF32D74B, "Camera in use"); }

Activity buildMicrophoneActivity() {
  return privacyActivity("microphone-activity", "mic", 0xFFFF9F0A, "Microphone in use");
}

Activity buildScreenCaptureActivity() {
  return privacyActivity("screen-capture-activity", "screen_share", 0xFFBF5AF2, "Screen Recording");
}

}  // namespace ui

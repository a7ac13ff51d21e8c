#include "ui/providers/dashboard/dashboard_cards.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/text.h"
#include "ui/providers/dashboard/dashboard_parts.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using dashboard_parts::gap;
using dashboard_parts::qs;
using dashboard_parts::vgap;
using dashboard_parts::whiteAt;

const QColor kCardFill = tk::argb(0xFF121214);
const QColor kMuted = tk::argb(0xFF8E8E93);
using dashboard_parts::kGrey;
const QColor kGreen = tk::argb(0xFF30D158);
const QColor kAlarmYellow = tk::argb(0xFFFFD60A);

tk::ViewPtr card(double width, double height, tk::BorderRadius radius, tk::EdgeInsets padding,
                 std::optional<QColor> glow, tk::ViewPtr child) {
  return tk::make<DashSurface>(radius, kCardFill, glow, std::nullopt, width, height, padding, std::move(child));
}

// One line at line height 1, cut with an ellipsis, left and centred in `height`.
tk::ViewPtr textLine(const QString& value, tk::TextStyle style, double height) {
  style.height = 1;
  return tk::make<tk::SizedBox>(std::nullopt, height,
                                tk::make<tk::Align>(tk::Alignment::centerLeft(), tk::make<tk::Text>(value, style, 1, true)));
}

tk::ViewPtr row(std::vector<tk::ViewPtr> children, tk::MainAxisAlignment main = tk::MainAxisAlignment::start) {
  return tk::make<tk::Row>(std::move(children), main, tk::CrossAxisAlignment::center);
}
tk::ViewPtr column(std::vector<tk::ViewPtr> children, tk::MainAxisAlignment main = tk::MainAxisAlignment::center) {
  return tk::make<tk::Column>(std::move(children), main, tk::CrossAxisAlignment::start);
}

// A glyph and a message, centred: what a card shows without its data.
tk::ViewPtr emptyCardContent(const QString& glyph, double glyphSize, double spacing, const QString& message) {
  return tk::make<tk::Center>(tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{tk::make<tk::Icon>(glyph, glyphSize, kMuted), gap(spacing),
                               tk::make<tk::Flexible>(tk::make<tk::Text>(
                                   message, tk::TextStyle{.size = 11.5, .color = kMuted}, 1, true))},
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
}

bool hasOwnTitle(const ClockAlarm& alarm) { return !alarm.title.empty() && alarm.title != "Alarm"; }

int roundedHalfAway(double value) { return static_cast<int>(std::lround(value)); }

// ---- weather ----

tk::ViewPtr weatherCard(const std::optional<WeatherSnapshot>& weather, double width, double height,
                        tk::BorderRadius radius) {
  if (!weather) {
    return card(width, height, radius, tk::EdgeInsets::symmetric(10, 8), std::nullopt,
                emptyCardContent("cloud_off", 16, 6, "Weather unavailable"));
  }
  const bool tall = height >= 74;
  const auto glyph = qs(outlineGlyphName(weatherConditionGlyph(weather->weatherCode, weather->isDay)));
  const tk::TextStyle degreesStyle{
      .size = 22, .weight = 700, .color = Qt::white, .letterSpacing = -0.4, .height = 1, .tabularFigures = true};
  auto top = tk::make<tk::SizedBox>(
      std::nullopt, tall ? 24.0 : 22.0,
      row({tk::make<tk::Icon>(tk::IconFont::outline, glyph, 20, tk::argb(0xFF64D2FF)), gap(6),
           tk::make<RollingText>(QString::fromStdString(degreesText(weather->temperatureCelsius)), degreesStyle,
                                 roundedHalfAway(weather->temperatureCelsius)),
           gap(6),
           tk::make<tk::Expanded>(tk::make<tk::Text>(
               qs(weatherConditionWord(weather->weatherCode)),
               tk::TextStyle{.size = 12, .weight = 600, .color = whiteAt(0.9), .letterSpacing = -0.1}, 1, true))}));
  QString feels = "Feels " + QString::fromStdString(degreesText(weather->apparentTemperatureCelsius));
  if (weather->placeName) feels += " · " + QString::fromStdString(*weather->placeName);
  const QString details = QString::number(roundedHalfAway(weather->humidityPercent)) + "% · UV " +
                          QString::number(roundedHalfAway(weather->uvIndex)) + " · " +
                          QString::number(roundedHalfAway(weather->windSpeedKmh)) + " km/h " +
                          compassDirection(weather->windDirectionDegrees);
  auto detailLine = tk::make<tk::SizedBox>(
      std::nullopt, 14.0,
      tk::make<tk::ScaleDownBox>(
          tk::Text::singleLine(details, tk::TextStyle{.size = 11, .color = kMuted, .tabularFigures = true}),
          tk::Alignment::centerLeft()));
  return card(width, height, radius, tk::EdgeInsets::symmetric(10, tall ? 8 : 6), std::nullopt,
              column({top, tk::make<tk::Spacer>(),
                      textLine(feels, tk::TextStyle{.size = 11.5, .weight = 500, .color = kGrey}, 14), vgap(3),
                      detailLine},
                     tk::MainAxisAlignment::start));
}

// ---- battery and alarm ----

// The level as a 4 pt bar: the first level at once, later ones over 250 ms,
// with the charging badge riding on the bar's end.
tk::ViewPtr levelBar(double level, QColor color, bool charging) {
  return tk::make<tk::TweenAnimationBuilder<double>>(
      std::clamp(level, 0.0, 1.0), tk::milliseconds(250),
      [color, charging](tk::BuildContext&, const double& shown, const tk::ViewPtr&) -> tk::ViewPtr {
        return tk::make<tk::LayoutBuilder>([=](tk::BuildContext&, const tk::BoxConstraints& constraints) -> tk::ViewPtr {
          const double barWidth = constraints.maxWidth;
          std::vector<tk::ViewPtr> layers{tk::make<tk::CustomPaint>(
              std::make_shared<dashboard_parts::TrackBarPainter>(shown, color), nullptr, QSizeF(barWidth, 4))};
          if (charging) {
            const double x = std::clamp(shown * barWidth - 6, 0.0, std::max(0.0, barWidth - 12));
            layers.push_back(tk::make<tk::Positioned>(
                tk::Positioned::Edges{.left = x, .top = -16.0, .width = 12.0, .height = 12.0},
                tk::makeKeyed<tk::Container>(
                    "charging-bolt",
                    tk::Container::Props{.decoration = tk::BoxDecoration{.color = kCardFill,
                                                                         .borderRadius = tk::BorderRadius::all(3)},
                                         .child = tk::make<tk::Center>(tk::make<tk::Icon>("bolt", 11, color))})));
          }
          return tk::make<tk::SizedBox>(barWidth, 4.0, tk::make<tk::Stack>(std::move(layers)));
        });
      },
      tk::Curves::easeOutCubic);
}

class BloomPainter final : public tk::CustomPainter {
 public:
  BloomPainter(double progress, QColor color, tk::BorderRadius radius)
      : progress_(progress), color_(color), radius_(radius) {}
  void paint(QPainter& painter, QSizeF size) const override {
    if (progress_ <= 0 || progress_ >= 1) return;
    const double alpha = progress_ < 0.35 ? 0.28 * progress_ / 0.35 : 0.28 * (1 - (progress_ - 0.35) / 0.65);
    QColor stroke = color_;
    stroke.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(stroke, 1.5));
    painter.drawPath(radius_.toPath(QRectF(QPointF(0, 0), size).adjusted(0.75, 0.75, -0.75, -0.75)));
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const BloomPainter&>(old);
    return o.progress_ != progress_ || o.color_ != color_ || !(o.radius_ == radius_);
  }

 private:
  double progress_;
  QColor color_;
  tk::BorderRadius radius_;
};

// A border that flares once when the battery's state word changes.
class StateBloom final : public tk::StatefulView {
 public:
  StateBloom(QString word, QColor color, tk::BorderRadius radius, tk::ViewPtr child)
      : word(std::move(word)), color(color), radius(radius), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  QString word;
  QColor color;
  tk::BorderRadius radius;
  tk::ViewPtr child;
};

class StateBloomState final : public tk::State<StateBloom> {
 public:
  void initState() override {
    controller_ = tk::AnimationController::create(tk::milliseconds(320));
    controller_->addListener([this] { setState(); });
  }
  void didUpdateView(const StateBloom& old) override {
    if (old.word != view().word && !tk::MotionSettings::reduceMotion()) controller_->forward(0.0);
  }
  void dispose() override { controller_->dispose(); }
  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    auto bloom = tk::make<tk::IgnorePointer>(tk::make<tk::CustomPaint>(
        std::make_shared<BloomPainter>(controller_->value(), v.color, v.radius), tk::SizedBox::expand()));
    return tk::make<tk::Stack>(std::vector<tk::ViewPtr>{v.child, tk::Positioned::fill(bloom)});
  }

 private:
  std::shared_ptr<tk::AnimationController> controller_;
};

std::unique_ptr<tk::StateBase> StateBloom::createState() const { return std::make_unique<StateBloomState>(); }

QString bloomWord(const BatterySnapshot& battery) {
  if (battery.isCharging) return "charging";
  const auto percent = battery.percentageRounded();
  if (percent > 20) return "ok";
  if (percent > 15) return "low";
  return "critical";
}

tk::ViewPtr alarmRow(const std::optional<ClockAlarm>& alarm) {
  const QString line = alarm ? alarmLine(*alarm) : QStringLiteral("No alarm set");
  return tk::make<tk::SizedBox>(
      std::nullopt, 15.0,
      row({tk::make<tk::Icon>("alarm", 11, alarm ? kAlarmYellow : kMuted), gap(4),
           tk::make<tk::Expanded>(tk::make<tk::Text>(
               line, tk::TextStyle{.size = 11, .weight = 500, .color = alarm ? whiteAt(0.9) : kMuted}, 1, true))}));
}

tk::ViewPtr alarmCard(const std::optional<ClockAlarm>& alarm, tk::BorderRadius radius) {
  const auto padding = tk::EdgeInsets::symmetric(10, 8);
  if (!alarm) return card(146, 74, radius, padding, std::nullopt, emptyCardContent("alarm_off", 14, 6, "No alarm set"));
  const QString title = hasOwnTitle(*alarm) ? QString::fromStdString(alarm->title) : QStringLiteral("Alarm");
  auto time = row({tk::make<tk::Icon>("alarm", 15, kAlarmYellow), gap(6),
                   tk::make<tk::Flexible>(tk::make<tk::Text>(
                       QString::fromStdString(alarm->formattedTime()),
                       tk::TextStyle{.size = 20, .weight = 700, .color = Qt::white, .letterSpacing = -0.3,
                                     .tabularFigures = true},
                       1, true))});
  return card(146, 74, radius, padding, std::nullopt,
              column({time, vgap(4),
                      tk::make<tk::Text>(title, tk::TextStyle{.size = 11.5, .weight = 500, .color = kGrey}, 1, true)}));
}

tk::ViewPtr batteryCard(const BatterySnapshot& battery, const std::optional<ClockAlarm>& alarm,
                        tk::BorderRadius radius) {
  const QColor c = tk::argb(batteryColor(battery));
  const std::optional<QColor> accent =
      battery.isCharging ? std::optional<QColor>(kGreen) : (c == QColor(Qt::white) ? std::nullopt : std::optional<QColor>(c));
  const auto percent = battery.percentageRounded();
  auto top = tk::make<tk::SizedBox>(
      std::nullopt, 22.0,
      row({tk::make<RollingText>(QString::number(percent) + "%",
                                 tk::TextStyle{.size = 20, .weight = 700, .color = accent.value_or(Qt::white),
                                               .letterSpacing = -0.3, .height = 1, .tabularFigures = true},
                                 static_cast<int>(percent)),
           gap(6),
           tk::make<tk::Flexible>(tk::make<tk::ScaleDownBox>(
               tk::Text::singleLine(qs(batteryStateWord(battery)),
                                    tk::TextStyle{.size = 12, .color = battery.isCharging ? kGreen : whiteAt(0.85)}),
               tk::Alignment::centerLeft()))}));
  auto content = tk::make<tk::Column>(
      std::vector<tk::ViewPtr>{top, levelBar(battery.percentage, c, battery.isCharging),
                               tk::make<tk::SizedBox>(std::nullopt, 1.0, tk::make<tk::ColoredBox>(whiteAt(0.07))),
                               alarmRow(alarm)},
      tk::MainAxisAlignment::spaceBetween, tk::CrossAxisAlignment::stretch);
  return tk::make<StateBloom>(bloomWord(battery), accent.value_or(Qt::white), radius,
                              card(146, 74, radius, tk::EdgeInsets::symmetric(10, 8), accent, content));
}

// ---- Wi-Fi and Bluetooth ----

tk::ViewPtr wifiCard(const std::optional<DashboardWiFi>& wifi, tk::BorderRadius radius) {
  QColor color = kMuted;
  tk::ViewPtr mark = tk::make<tk::Icon>("wifi", 12, kMuted);
  QString label = "Wi-Fi";
  QString bottom = "Not available";
  if (wifi && wifi->connected) {
    color = kGreen;
    mark = tk::make<tk::SizedBox>(6.0, 6.0, tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = kGreen,
                                                                                       .shape = tk::BoxShape::circle}));
    label = "Connected";
    bottom = QString::fromStdString(wifi->name);
  } else if (wifi) {
    color = tk::argb(0xFFFF5E57);
    mark = tk::make<tk::Icon>("wifi_off", 12, color);
    label = "Disconnected";
    bottom = "No network";
  }
  const bool connected = wifi && wifi->connected;
  const tk::TextStyle bottomStyle =
      connected ? tk::TextStyle{.size = 12, .weight = 600, .color = Qt::white, .letterSpacing = -0.1}
                : tk::TextStyle{.size = 11.5, .color = kGrey};
  auto top = tk::make<tk::SizedBox>(
      std::nullopt, 14.0,
      row({mark, gap(5),
           tk::make<tk::Expanded>(tk::make<tk::Text>(label, tk::TextStyle{.size = 11, .weight = 500, .color = color}, 1,
                                                     true))}));
  return card(132, 44, radius, tk::EdgeInsets::symmetric(10, 6), std::nullopt,
              column({top, textLine(bottom, bottomStyle, 16)}));
}

tk::ViewPtr bluetoothCard(const std::vector<BluetoothDeviceBattery>& devices, tk::BorderRadius radius) {
  const auto padding = tk::EdgeInsets::symmetric(10, 5);
  if (devices.empty()) {
    return card(210, 44, radius, padding, std::nullopt, emptyCardContent("bluetooth", 12, 5, "No Bluetooth devices"));
  }
  const std::size_t shown = std::min<std::size_t>(devices.size(), 2);
  const int extra = devices.size() >= 3 ? static_cast<int>(devices.size()) - 2 : 0;
  std::vector<tk::ViewPtr> names, percentages;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto& device = devices[i];
    names.push_back(textLine(QString::fromStdString(device.name),
                             tk::TextStyle{.size = 11.5, .weight = 500, .color = Qt::white}, 17));
    QString percent = QString::number(device.batteryPercent) + "%";
    if (i + 1 == shown && extra > 0) percent += " · +" + QString::number(extra);
    const QColor color = device.batteryPercent > 20 ? kGrey : tk::argb(0xFFFF9F0A);
    percentages.push_back(tk::make<tk::SizedBox>(
        std::nullopt, 17.0,
        tk::make<tk::Align>(tk::Alignment::centerRight(),
                            tk::Text::singleLine(percent, tk::TextStyle{.size = 11, .weight = 600, .color = color,
                                                                        .tabularFigures = true}))));
  }
  return card(210, 44, radius, padding, std::nullopt,
              row({tk::make<tk::Icon>("bluetooth", 13, tk::argb(0xFF0A84FF)), gap(7),
                   tk::make<tk::Expanded>(column(std::move(names))), gap(6),
                   tk::make<tk::Column>(std::move(percentages), tk::MainAxisAlignment::center,
                                        tk::CrossAxisAlignment::end, tk::MainAxisSize::min)}));
}

// ---- compact cards ----

tk::ViewPtr compactBatteryCard(const DashboardData& data, tk::BorderRadius radius) {
  std::vector<tk::ViewPtr> lines;
  if (data.battery) {
    const auto& battery = *data.battery;
    lines.push_back(textLine(QString::number(battery.percentageRounded()) + "% · " + qs(batteryStateWord(battery)),
                             tk::TextStyle{.size = 12, .weight = 700,
                                           .color = battery.isCharging ? kGreen : tk::argb(batteryColor(battery))},
                             15));
  }
  const auto& alarm = data.nextAlarm;
  lines.push_back(textLine(alarm ? alarmLine(*alarm) : QStringLiteral("No alarm set"),
                           tk::TextStyle{.size = 11, .color = alarm ? kGrey : kMuted}, 13));
  return card(156, 36, radius, tk::EdgeInsets::symmetric(10, 4), std::nullopt, column(std::move(lines)));
}

tk::ViewPtr compactConnectionsCard(const DashboardData& data, tk::BorderRadius radius) {
  QString wifiText = "Wi-Fi not available";
  QColor wifiColor = kMuted;
  if (data.wifi && data.wifi->connected) {
    wifiText = QString::fromStdString(data.wifi->name);
    wifiColor = Qt::white;
  } else if (data.wifi) {
    wifiText = "No Wi-Fi";
    wifiColor = tk::argb(0xFFFF5E57);
  }
  QString bluetooth = "No Bluetooth devices";
  if (!data.bluetooth.empty()) {
    const auto& first = data.bluetooth.front();
    bluetooth = QString::fromStdString(first.name) + " " + QString::number(first.batteryPercent) + "%";
    if (data.bluetooth.size() >= 2) bluetooth += " · +" + QString::number(data.bluetooth.size() - 1);
  }
  return card(156, 36, radius, tk::EdgeInsets::symmetric(10, 4), std::nullopt,
              column({textLine(wifiText, tk::TextStyle{.size = 11.5, .weight = 600, .color = wifiColor}, 15),
                      textLine(bluetooth, tk::TextStyle{.size = 11, .color = kGrey}, 13)}));
}

tk::ViewPtr cardRow(std::vector<tk::ViewPtr> cards) {
  return tk::make<tk::Row>(std::move(cards), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start,
                           tk::MainAxisSize::min);
}

}  // namespace

QString compassDirection(double degrees) {
  static const char* const kNames[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                       "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
  if (!std::isfinite(degrees)) return kNames[0];
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  const long sector = std::lround(wrapped / 22.5);
  return kNames[sector & 0xF];
}

QString alarmLine(const ClockAlarm& alarm) {
  QString line = QString::fromStdString(alarm.formattedTime());
  if (hasOwnTitle(alarm)) line += " · " + QString::fromStdString(alarm.title);
  return line;
}

tk::ViewPtr dashboardIdleCards(const DashboardData& data) {
  const auto weather = weatherCard(data.weather, 196, 74, dashboardCorners({.topLeft = true}));
  const auto topRight = dashboardCorners({.topRight = true});
  const auto battery = data.battery ? batteryCard(*data.battery, data.nextAlarm, topRight)
                                    : alarmCard(data.nextAlarm, topRight);
  auto first = cardRow({weather, gap(6), battery});
  auto second = cardRow({wifiCard(data.wifi, dashboardCorners({.bottomLeft = true})), gap(6),
                         bluetoothCard(data.bluetooth, dashboardCorners({.bottomRight = true}))});
  return tk::make<tk::Column>(
      std::vector<tk::ViewPtr>{tk::make<ExpansionStaged>(70, 230, 1.0, -5.0, first), vgap(6),
                               tk::make<ExpansionStaged>(115, 210, 1.0, -5.0, second)},
      tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start, tk::MainAxisSize::min);
}

tk::ViewPtr dashboardCompactGrid(const DashboardData& data) {
  auto stack = tk::make<tk::Column>(
      std::vector<tk::ViewPtr>{compactBatteryCard(data, dashboardCorners({.topRight = true})), vgap(6),
                               compactConnectionsCard(data, dashboardCorners())},
      tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start, tk::MainAxisSize::min);
  return tk::make<tk::SizedBox>(
      std::nullopt, 78.0,
      cardRow({weatherCard(data.weather, 186, 78, dashboardCorners({.topLeft = true})), gap(6), stack}));
}

}  // namespace ui

#include "ui/providers/dashboard/dashboard_activity.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "toolkit/motion/animated_size.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/fractional_translation.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/dashboard/dashboard_cards.h"
#include "ui/providers/dashboard/dashboard_clock.h"
#include "ui/providers/dashboard/dashboard_deck.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/providers/dashboard/dashboard_parts.h"
#include "ui/providers/common/local_time.h"
#include "ui/providers/common/play_once.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using dashboard_parts::gap;
using dashboard_parts::qs;
using dashboard_parts::whiteAt;

constexpr double kRowHeight = 41;

QString moreTasks(int count) { return QString::number(count) + " more " + (count == 1 ? "task" : "tasks"); }

// ---- the header strip ----

tk::ViewPtr headerStrip(const DashboardData& data) {
  const tk::TextStyle base{.size = 12, .weight = 500, .color = Qt::white, .tabularFigures = true};
  std::vector<tk::ViewPtr> items;
  if (data.weather) {
    const auto glyph = qs(outlineGlyphName(weatherConditionGlyph(data.weather->weatherCode, data.weather->isDay)));
    items.push_back(tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{tk::make<tk::Icon>(tk::IconFont::outline, glyph, 13, tk::argb(0xFF64D2FF)), gap(4),
                                 tk::Text::singleLine(QString::fromStdString(degreesText(data.weather->temperatureCelsius)),
                                                      base)},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
  }
  if (data.wifi) {
    const bool connected = data.wifi->connected;
    const QColor glyphColor = connected ? tk::argb(0xFFA1A1AA) : tk::argb(0xFFFF5E57);
    auto style = base;
    style.color = connected ? QColor(Qt::white) : tk::argb(0xFFFF5E57);
    items.push_back(tk::make<tk::Flexible>(tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<tk::Icon>(connected ? "wifi" : "wifi_off", 13, glyphColor), gap(4),
            tk::make<tk::Flexible>(tk::make<tk::Text>(
                connected ? QString::fromStdString(data.wifi->name) : QStringLiteral("No Wi-Fi"), style, 1, true))},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min)));
  }
  if (data.battery) {
    const QColor color = tk::argb(batteryColor(*data.battery));
    auto style = base;
    style.weight = 600;
    style.color = color;
    items.push_back(tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<tk::Icon>(data.battery->isCharging ? "battery_charging_full" : "battery_full", 14, color), gap(3),
            tk::Text::singleLine(QString::number(data.battery->percentageRounded()) + "%", style)},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
  }
  auto clockStyle = base;
  clockStyle.weight = 600;
  items.push_back(tk::make<DashboardClock>(clockStyle));

  std::vector<tk::ViewPtr> spread;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      spread.push_back(tk::make<tk::SizedBox>(
          2.5, 2.5,
          tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = tk::argb(0xFF8E8E93), .shape = tk::BoxShape::circle})));
    }
    spread.push_back(items[i]);
  }
  return tk::make<tk::SizedBox>(
      std::nullopt, 20.0,
      tk::make<tk::Padding>(tk::EdgeInsets::symmetric(8, 0),
                            tk::make<tk::Row>(std::move(spread), tk::MainAxisAlignment::spaceBetween,
                                              tk::CrossAxisAlignment::center)));
}

tk::ViewPtr backdrop(DashboardMode mode, const DashboardData& data) {
  switch (mode) {
    case DashboardMode::tasks: return headerStrip(data);
    case DashboardMode::nowPlayingOnly: return dashboardCompactGrid(data);
    case DashboardMode::idle: return dashboardIdleCards(data);
  }
  return nullptr;
}

tk::ViewPtr topLeftStack(const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) {
  std::vector<tk::ViewPtr> children(previous.begin(), previous.end());
  if (current) children.push_back(current);
  return tk::make<tk::Stack>(std::move(children), tk::Alignment::topLeft());
}

class DashboardExpandedState final : public tk::State<DashboardExpanded> {
 public:
  void dispose() override { directionReset_.cancel(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& data = view().data;
    // 1. The layout of the current page; a negative page is stored wrapped.
    const auto layout = layoutExpanded(sortTasks(data.tasks), page_);
    if (layout.switcher && layout.switcher->length > 0 && page_ < 0) page_ = layout.switcher->length - 1;
    // 2. The backdrop of the mode, cross-faded when the mode changes.
    const auto modeKey = static_cast<int>(layout.mode);
    auto back = tk::make<tk::AnimatedSwitcher>(tk::makeKeyed<tk::Align>(modeKey, tk::Alignment::topLeft(),
                                                                         backdrop(layout.mode, data)),
                                               tk::milliseconds(200), tk::AnimatedSwitcher::fadeTransition,
                                               topLeftStack);
    // 3. The deck over it.
    auto deck = tk::make<TileDeck>(layout, direction_, data.actionsOrNone(), [this] { turn(+1); },
                                   [this] { turn(-1); });
    // 4. The box.
    auto box = tk::make<tk::Padding>(
        tk::EdgeInsets::all(6),
        tk::make<tk::SizedBox>(348.0, 124.0,
                               tk::make<tk::Stack>(std::vector<tk::ViewPtr>{tk::Positioned::fill(back),
                                                                            tk::Positioned::fill(deck)})));
    // 5. One summary for assistive technology.
    return tk::make<tk::Semantics>(box, tk::Semantics::Props{.label = dashboardSummary(data),
                                                            .excludeSemantics = layout.mode == DashboardMode::idle});
  }

 private:
  void turn(int step) {
    setState([&] {
      page_ += step;
      direction_ = step > 0 ? 1 : -1;
    });
    directionReset_ = tk::Timer::singleShot(DashboardExpanded::kDirectionReset, [this] {
      if (mounted()) setState([this] { direction_ = 0; });
    });
    if (view().data.actions) view().data.actions->startAutoCollapse();
  }

  int page_{0};
  int direction_{0};
  tk::Timer directionReset_;
};

// ---- the collapsed rows ----

tk::ViewPtr popIn(tk::ViewPtr child, tk::Key key) {
  static const auto curve = std::make_shared<tk::Cubic>(0.175, 0.885, 0.32, 1.14);
  return tk::make<PlayOnce>(
      tk::milliseconds(220), curve,
      [](double t, const tk::ViewPtr& inner) -> tk::ViewPtr {
        return tk::Transform::scale(0.72 + 0.28 * t, tk::make<tk::Opacity>(std::clamp(t, 0.0, 1.0), inner));
      },
      std::move(child), std::move(key));
}

tk::ViewPtr moreBadge(int count) {
  auto label = tk::makeKeyed<tk::Text>(count, "+" + QString::number(count),
                                       tk::TextStyle{.size = 11, .weight = 600, .color = Qt::white}, 1);
  // A new count slides up from half its height below while fading in.
  auto rolling = tk::make<tk::AnimatedSwitcher>(
      label, tk::milliseconds(160),
      [](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool) -> tk::ViewPtr {
        const double t = std::clamp(animation->value(), 0.0, 1.0);
        return tk::make<tk::FractionalTranslation>(QPointF(0, 0.5 * (1 - t)), tk::make<tk::Opacity>(t, child));
      });
  auto badge = tk::make<tk::Container>(tk::Container::Props{
      .width = 28.0,
      .height = 24.0,
      .decoration = tk::BoxDecoration{.color = tk::argb(0xFF1C1C1E),
                                      .border = tk::Border{.color = whiteAt(0.1), .width = 1},
                                      .borderRadius = tk::BorderRadius::all(12)},
      .child = tk::make<tk::ClipRRect>(tk::BorderRadius::all(12), tk::make<tk::Center>(rolling)),
  });
  return tk::make<tk::Semantics>(badge, tk::Semantics::Props{.label = moreTasks(count) + ".", .excludeSemantics = true});
}

// The primary item; a new task enters from 12 % of its height above while
// the old one leaves the same way.
tk::ViewPtr primarySlot(const DashboardTaskPtr& primary, double width) {
  auto view = buildCollapsedPrimary(primary, width);
  auto keyed = tk::makeKeyed<tk::Align>(QString::fromStdString(primary->id()), tk::Alignment::centerLeft(),
                                        view ? view : tk::make<tk::SizedBox>(width, kRowHeight));
  auto switcher = tk::make<tk::AnimatedSwitcher>(
      keyed, tk::milliseconds(180),
      [](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool) -> tk::ViewPtr {
        const double t = std::clamp(animation->value(), 0.0, 1.0);
        return tk::make<tk::FractionalTranslation>(QPointF(0, -0.12 * (1 - t)), tk::make<tk::Opacity>(t, child));
      },
      [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) {
        std::vector<tk::ViewPtr> children(previous.begin(), previous.end());
        if (current) children.push_back(current);
        return tk::make<tk::Stack>(std::move(children), tk::Alignment::centerLeft());
      });
  return tk::make<tk::Align>(tk::Alignment::centerLeft(),
                             tk::make<tk::ClipRRect>(tk::BorderRadius{}, tk::make<tk::SizedBox>(width, kRowHeight, switcher)));
}

tk::ViewPtr taskRow(const CollapsedLayout& layout) {
  const bool call = layout.primary->kind() == DashboardTaskKind::call;
  const double width = layout.primaryWidth() + (call ? 8 : 0);
  std::vector<tk::ViewPtr> children{tk::make<tk::Expanded>(primarySlot(layout.primary, width))};
  if (!layout.chips.empty() || layout.overflow > 0) {
    children.push_back(gap(6));
    children.push_back(tk::make<tk::SizedBox>(1.0, 17.0, tk::make<tk::ColoredBox>(tk::argb(0x24FFFFFF))));
    children.push_back(gap(6));
    for (std::size_t i = 0; i < layout.chips.size(); ++i) {
      if (i > 0) children.push_back(gap(4));
      const auto& chip = layout.chips[i];
      auto view = buildTaskChip(chip);
      children.push_back(popIn(view ? view : tk::make<tk::SizedBox>(0.0, 0.0),
                               tk::Key(QString::fromStdString("chip:" + chip->id()))));
    }
    if (layout.overflow > 0) {
      if (!layout.chips.empty()) children.push_back(gap(4));
      children.push_back(moreBadge(layout.overflow));
    }
  }
  return tk::make<tk::Padding>(tk::EdgeInsets::symmetric(call ? 8 : 12, 0),
                               tk::make<tk::Row>(std::move(children), tk::MainAxisAlignment::start,
                                                 tk::CrossAxisAlignment::center));
}

// The battery drawn as a small outline with its level inside, 27 by 13.
class BatteryGlyphPainter final : public tk::CustomPainter {
 public:
  BatteryGlyphPainter(double level, QColor color) : level_(level), color_(color) {}
  void paint(QPainter& painter, QSizeF size) const override {
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, 0.5, w - 3.5, h - 1);
    painter.setPen(QPen(whiteAt(0.45), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(whiteAt(0.45));
    painter.drawRoundedRect(QRectF(w - 2, h / 2 - 2, 1.6, 4), 1, 1);
    const QRectF inner = body.adjusted(1.5, 1.5, -1.5, -1.5);
    const double fill = std::clamp(level_, 0.0, 1.0) * inner.width();
    if (fill > 0) {
      painter.setBrush(color_);
      painter.drawRoundedRect(QRectF(inner.left(), inner.top(), fill, inner.height()), 1.5, 1.5);
    }
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const BatteryGlyphPainter&>(old);
    return o.level_ != level_ || o.color_ != color_;
  }

 private:
  double level_;
  QColor color_;
};

tk::ViewPtr batteryGlyph(const BatterySnapshot& battery, QColor color) {
  std::vector<tk::ViewPtr> layers{
      tk::make<tk::CustomPaint>(std::make_shared<BatteryGlyphPainter>(battery.percentage, color), nullptr,
                                QSizeF(27, 13))};
  if (battery.isCharging) {
    layers.push_back(tk::Positioned::fill(tk::make<tk::Padding>(
        tk::EdgeInsets::only(0, 0, 2, 0), tk::make<tk::Center>(tk::make<tk::Icon>("bolt", 10.4, Qt::white)))));
  }
  return tk::make<tk::SizedBox>(27.0, 13.0, tk::make<tk::Stack>(std::move(layers)));
}

tk::ViewPtr statusItems(const DashboardData& data, bool withNowPlaying) {
  std::vector<tk::ViewPtr> items;
  const bool wifiDown = data.wifi && !data.wifi->connected;
  if (data.wifi) {
    if (wifiDown) {
      const QColor red = tk::argb(0xFFFF453A);
      items.push_back(tk::makeKeyed<tk::Row>(
          "wifi", std::vector<tk::ViewPtr>{tk::make<tk::Icon>("wifi_off", 16, red), gap(4),
                                   tk::Text::singleLine("No Wi-Fi", tk::TextStyle{.size = 13, .weight = 600, .color = red})},
          tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
    } else {
      items.push_back(tk::make<tk::Icon>("wifi", 17, whiteAt(0.8)));
    }
  }
  if (!data.bluetooth.empty()) {
    auto glyph = tk::make<tk::Icon>("bluetooth", 16, tk::argb(0xFF0A84FF));
    if (wifiDown || withNowPlaying) {
      items.push_back(glyph);
    } else {
      items.push_back(tk::makeKeyed<tk::Row>(
          "bluetooth", std::vector<tk::ViewPtr>{glyph, gap(3),
                                   tk::Text::singleLine(QString::number(data.bluetooth.front().batteryPercent) + "%",
                                                        tk::TextStyle{.size = 13, .weight = 600, .color = whiteAt(0.7)})},
          tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
    }
  }
  if (data.battery) {
    const QColor color = tk::argb(batteryColor(*data.battery));
    const auto percent = data.battery->percentageRounded();
    // Keyed like the rows before it, which come and go: the rolling
    // percentage keeps its state.
    items.push_back(tk::makeKeyed<tk::Row>(
        "battery", std::vector<tk::ViewPtr>{batteryGlyph(*data.battery, color), gap(5),
                                 tk::make<RollingText>(QString::number(percent) + "%",
                                                       tk::TextStyle{.size = 13, .weight = 600, .color = color},
                                                       static_cast<int>(percent))},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
  }
  std::vector<tk::ViewPtr> spaced;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) spaced.push_back(gap(10));
    spaced.push_back(items[i]);
  }
  return tk::make<tk::ScaleDownBox>(tk::make<tk::Row>(std::move(spaced), tk::MainAxisAlignment::start,
                                                      tk::CrossAxisAlignment::center, tk::MainAxisSize::min),
                                    tk::Alignment::centerRight());
}

tk::ViewPtr idleRow(const DashboardData& data, const DashboardTaskPtr& nowPlaying) {
  const QString spoken = dashboardSummary(data, clockText(dashboardClockNow()));
  auto status = tk::make<tk::Semantics>(
      tk::make<tk::Row>(std::vector<tk::ViewPtr>{tk::make<DashboardClock>(), gap(10),
                                                 tk::make<tk::Expanded>(statusItems(data, nowPlaying != nullptr))},
                        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center),
      tk::Semantics::Props{.label = spoken, .excludeSemantics = true});
  tk::ViewPtr trailing = tk::make<tk::SizedBox>(0.0, 0.0);
  if (nowPlaying) {
    auto chip = buildTaskChip(nowPlaying, true);
    trailing = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{gap(8), tk::make<tk::SizedBox>(1.0, 20.0, tk::make<tk::ColoredBox>(whiteAt(0.1))),
                                 gap(8), popIn(chip ? chip : tk::make<tk::SizedBox>(0.0, 0.0), "np-chip")},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  }
  auto growing = tk::make<tk::AnimatedSize>(trailing, tk::milliseconds(200), tk::Alignment::centerRight(),
                                            tk::Curves::easeOutCubic);
  return tk::make<tk::Padding>(tk::EdgeInsets::symmetric(nowPlaying ? 12 : 14, 0),
                               tk::make<tk::Row>(std::vector<tk::ViewPtr>{tk::make<tk::Expanded>(status), growing},
                                                 tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center));
}

}  // namespace

QString dashboardSummary(const DashboardData& data, const std::optional<QString>& time) {
  QStringList parts;
  if (time) parts << *time;
  if (!time && data.weather) {
    parts << QString::number(std::lround(data.weather->temperatureCelsius)) + " degrees, " +
                 qs(weatherConditionWord(data.weather->weatherCode));
  }
  if (data.wifi) parts << (data.wifi->connected ? "Wi-Fi " + QString::fromStdString(data.wifi->name) : "No Wi-Fi");
  if (!data.bluetooth.empty()) {
    const auto& first = data.bluetooth.front();
    parts << "Bluetooth " + QString::fromStdString(first.name) + " " + QString::number(first.batteryPercent) +
                 " percent";
  }
  if (data.battery) {
    parts << "Battery " + QString::number(data.battery->percentageRounded()) + " percent, " +
                 qs(batteryStateWord(*data.battery));
  }
  return parts.join(". ") + ".";
}

Activity buildDashboardActivity(const DashboardData& data) {
  Activity activity;
  activity.id = kDashboardActivityId;
  activity.priority = ActivityPriority::dashboard;
  activity.collapsedBuilder = [data](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<DashboardCollapsed>(data);
  };
  activity.expandedBuilder = [data](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<DashboardExpanded>(data);
  };
  activity.expandable = true;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  activity.lifetime = std::nullopt;
  return activity;
}

std::unique_ptr<tk::StateBase> DashboardExpanded::createState() const {
  return std::make_unique<DashboardExpandedState>();
}

tk::ViewPtr DashboardCollapsed::build(tk::BuildContext&) const {
  const auto layout = layoutCollapsed(sortTasks(data.tasks));
  if (!layout.primary) return idleRow(data, layout.nowPlaying);
  return taskRow(layout);
}

}  // namespace ui

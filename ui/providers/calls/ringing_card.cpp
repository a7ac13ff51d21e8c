/*
 * Builds the two faces of a ringing card from texts, glyphs and callbacks that the caller
 * supplies; the views keep no changing state. Both faces pass their texts through liveRegion(),
 * which puts one spoken label in place of the separate pieces. The expanded face leaves its two
 * buttons outside that region, so each remains a node of its own that can be tapped. The helpers
 * at the top hold the text styles, glyphs and gaps that both faces draw with.
 */
#include "ui/providers/calls/ringing_card.h"

#include "toolkit/views/icon.h"
#include "toolkit/views/ink_splash.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {

namespace {

constexpr quint32 kMuted = 0xFF9A9494;
constexpr quint32 kPrimaryFill = 0xFF2B2424;
constexpr quint32 kWarmFill = 0xFFE0903A;
constexpr quint32 kDangerFill = 0xFFC4453F;
constexpr double kButtonHeight = 30;
constexpr double kButtonRadius = 11;

// With `tabular` the digits are equally wide, so a changing value does not shift the centred
// content around it. A `height` is passed only for the large value.
tk::TextStyle style(double size, int weight, quint32 color, bool tabular = false, double height = 0) {
  return tk::TextStyle{
      .size = size, .weight = weight, .color = tk::argb(color), .height = height, .tabularFigures = tabular};
}

tk::ViewPtr glyph(const RingingGlyph& g, double size, QColor color) {
  return tk::make<tk::Icon>(g.font, g.name, size, color);
}

tk::ViewPtr gap(double width) { return tk::make<tk::SizedBox>(width, std::nullopt); }

// The child's own texts are left out of the accessibility tree; otherwise the title, status and
// value would be read as well as `label`, which already covers them.
tk::ViewPtr liveRegion(const QString& label, tk::ViewPtr child) {
  return tk::make<tk::Semantics>(std::move(child),
                                 tk::Semantics::Props{.label = label, .liveRegion = true, .excludeSemantics = true});
}

// One of the card's two buttons: a rounded fill with its label, ink on press
// and a button node of its own.
class RingingButton final : public tk::StatelessView {
 public:
  RingingButton(QString label, QColor color, std::function<void()> onTap)
      : label(std::move(label)), color(color), onTap(std::move(onTap)) {}

  // Built from the inside out: ink and label, fill, pointer handling, accessibility node, press
  // feedback. `onTap` is handed over twice on purpose: the gesture detector serves the pointer,
  // while the semantics node needs its own because it excludes everything below it.
  tk::ViewPtr build(tk::BuildContext&) const override {
    const auto radius = tk::BorderRadius::all(kButtonRadius);
    auto ink = tk::make<tk::InkSplash>(tk::InkSplash::Props{
        .child = tk::make<tk::Center>(tk::make<tk::Text>(label, style(14, 600, 0xFFFFFFFF), 1, true)),
        .shape = tk::InkSplash::roundedRect(radius),
        .duration = tk::milliseconds(200),
    });
    // Only the height is fixed; the width comes from the parent, which lets the card stretch two
    // buttons equally.
    auto fill = tk::make<tk::SizedBox>(
        std::nullopt, kButtonHeight,
        tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = color, .borderRadius = radius}, ink));
    auto tappable = tk::make<tk::GestureDetector>(fill, onTap, tk::HitTestBehavior::opaque);
    auto node = tk::make<tk::Semantics>(
        tappable, tk::Semantics::Props{.label = label, .excludeSemantics = true, .button = true, .onTap = onTap});
    return tk::make<PressFeedback>(node, radius, 0.96);
  }

  QString label;
  QColor color;
  std::function<void()> onTap;
};

}  // namespace

tk::ViewPtr RingingCollapsed::build(tk::BuildContext&) const {
  // Title and status form one text, the only flexible child of the row. When the line is narrow
  // this text gives way, while the glyph and the value keep their full width.
  auto line = tk::make<tk::Text>(title + QStringLiteral(" \u2022 ") + status, style(15, 600, 0xFFFFFFFF), 1, true);
  auto row = tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{glyph(icon, 18, Qt::white), gap(9), tk::make<tk::Flexible>(line), gap(8),
                               tk::make<tk::Text>(value, style(15, 500, 0xFFFFFFFF, true), 1)},
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  return tk::make<tk::Center>(liveRegion(semanticsLabel, tk::make<tk::Padding>(tk::EdgeInsets::symmetric(12, 0), row)));
}

tk::ViewPtr RingingExpanded::build(tk::BuildContext&) const {
  // 1. The text block.
  auto titleRow = tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{glyph(icon, 14, tk::argb(kMuted)), gap(6),
                               tk::make<tk::Flexible>(tk::make<tk::Text>(title, style(14, 400, kMuted), 1, true))},
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  // Neither flexible nor given the trailing flag of the other texts, since the value is the one
  // part that must stay whole.
  auto valueText = tk::make<tk::Text>(value, style(30, 600, 0xFFFFFFFF, true, 1.15), 1);
  auto statusRow = tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{glyph(badgeIcon, 13, tk::argb(kMuted)), gap(5),
                               tk::make<tk::Flexible>(tk::make<tk::Text>(status, style(13, 400, kMuted), 1, true))},
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  // The block takes only the height of its three lines, so that the spacer below it receives the
  // rest and pushes the buttons to the bottom.
  auto block =
      tk::make<tk::Column>(std::vector<tk::ViewPtr>{titleRow, valueText, statusRow}, tk::MainAxisAlignment::start,
                           tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  // 3. The buttons.
  const QColor secondary = tk::argb(tone == RingingActionTone::warm ? kWarmFill : kDangerFill);
  // Both buttons are expanded, so the length of a label does not affect the split. In a card 300
  // wide the side padding leaves 268, the gap takes 10, and each button gets 129.
  auto buttons = tk::make<tk::Row>(std::vector<tk::ViewPtr>{
      tk::make<tk::Expanded>(tk::make<RingingButton>(primaryLabel, tk::argb(kPrimaryFill), onPrimary)), gap(10),
      tk::make<tk::Expanded>(tk::make<RingingButton>(secondaryLabel, secondary, onSecondary))});
  // 2. The spacer between them takes what is left of the height.
  auto column =
      tk::make<tk::Column>(std::vector<tk::ViewPtr>{tk::make<StagedText>(liveRegion(semanticsLabel, block)),
                                                    tk::make<tk::Spacer>(), tk::make<StagedControls>(buttons)},
                           tk::MainAxisAlignment::start, tk::CrossAxisAlignment::stretch);
  return tk::make<tk::Padding>(tk::EdgeInsets::only(16, 10, 16, 12), column);
}

}  // namespace ui

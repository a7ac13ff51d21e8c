/*
 * Builds the two forms of a ringing card as view trees, drawing on the text, glyphs and callbacks
 * the view object holds and keeping no state between builds. Both forms lay out their parts with
 * the same glyph and gap helpers, and the expanded one makes both of its buttons through a single
 * helper, so size, press feedback and accessibility stay alike. In each form the texts sit under
 * one semantics node that speaks the caller's label, while each button has a node of its own.
 */
#include "ui/providers/ringing_card.h"

#include <vector>

#include "toolkit/views/ink_splash.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/shell/motion.h"
#include "ui/shell/motion_widgets.h"

namespace ui {
namespace {

const QColor kWhite{255, 255, 255};
// QColor::fromRgba reads the number as 0xAARRGGBB, so the leading FF is full opacity and has to
// stay there when a colour is changed.
const QColor kMuted = QColor::fromRgba(0xFF9A9494);
const QColor kPrimaryFill = QColor::fromRgba(0xFF2B2424);
// Fills the second button for the warm tone; the other tone takes the danger fill. The first
// button keeps the primary fill under either tone.
const QColor kWarmFill = QColor::fromRgba(0xFFE0903A);
const QColor kDangerFill = QColor::fromRgba(0xFFC4453F);
constexpr double kButtonRadius = 11;

tk::ViewPtr glyph(const RingingGlyph& g, double size, QColor color) {
  return tk::make<tk::Icon>(g.font, g.name, size, color);
}

// Only the width is set; the empty height leaves the row's height to its other children.
tk::ViewPtr gap(double width) { return tk::make<tk::SizedBox>(width, std::nullopt); }

// The fill, the ink splash and the press feedback take the same corners. If one of them had
// another radius, its edge would no longer follow the button's outline.
tk::ViewPtr ringingButton(const QString& label, QColor color, const std::function<void()>& onTap) {
  const tk::BorderRadius corners = tk::BorderRadius::all(kButtonRadius);
  tk::ViewPtr face = tk::make<tk::Container>(tk::Container::Props{
      .height = 30.0,
      .decoration = tk::BoxDecoration{.color = color, .borderRadius = corners},
      .child = tk::make<tk::InkSplash>(tk::InkSplash::Props{
          .child = tk::make<tk::Center>(tk::make<tk::Text>(
              label, tk::TextStyle{.size = 14, .weight = 600, .color = kWhite}, 1, true, tk::TextAlign::center)),
          .shape = tk::InkSplash::roundedRect(corners)})});
  // The callback is handed over twice: the gesture detector runs it for a tap, and the semantics
  // node offers it to assistive technology. That node replaces those of its children, so it needs
  // the label and the action itself.
  return tk::make<tk::Semantics>(tk::make<tk::GestureDetector>(tk::make<PressFeedback>(face, corners, 0.96), onTap),
                                 tk::Semantics::Props{.label = label, .excludeSemantics = true, .button = true,
                                                      .onTap = onTap});
}

}  // namespace

// Only the title and status text is Flexible, so a long title is cut while the glyph and the value
// keep their own widths. Tabular figures give each digit the same width, which keeps a changing
// value from shifting the line.
tk::ViewPtr RingingCollapsed::build(tk::BuildContext&) const {
  tk::ViewPtr row = tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{
          glyph(icon, 18, kWhite),
          gap(9),
          tk::make<tk::Flexible>(tk::make<tk::Text>(title + " \u2022 " + status,
                                                    tk::TextStyle{.size = 15, .weight = 600, .color = kWhite}, 1,
                                                    true)),
          gap(8),
          tk::make<tk::Text>(value, tk::TextStyle{.size = 15, .weight = 500, .color = kWhite, .tabularFigures = true},
                             1),
      },
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  return tk::make<tk::Semantics>(
      tk::make<tk::Padding>(tk::EdgeInsets::symmetric(12, 0), tk::make<tk::Center>(row)),
      tk::Semantics::Props{.label = semanticsLabel, .liveRegion = true, .excludeSemantics = true});
}

tk::ViewPtr RingingExpanded::build(tk::BuildContext&) const {
  const Props& p = props;
  // 1. The text block.
  tk::ViewPtr titleRow = tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{glyph(p.icon, 14, kMuted), gap(6),
                               tk::make<tk::Flexible>(tk::make<tk::Text>(
                                   p.title, tk::TextStyle{.size = 14, .color = kMuted}, 1, true))},
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  tk::ViewPtr value = tk::make<tk::Text>(
      p.value, tk::TextStyle{.size = 30, .weight = 600, .color = kWhite, .height = 1.15, .tabularFigures = true}, 1,
      false, tk::TextAlign::center);
  tk::ViewPtr statusRow = tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{glyph(p.badgeIcon, 13, kMuted), gap(5),
                               tk::make<tk::Text>(p.status, tk::TextStyle{.size = 13, .color = kMuted}, 1)},
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  // The three rows share one live region, so a change is announced as one sentence, not as three
  // fragments. The buttons stay outside this node, since it hides the semantics of what it wraps
  // and they would lose their labels and actions.
  tk::ViewPtr block = tk::make<tk::Semantics>(
      tk::make<StagedText>(tk::make<tk::Column>(std::vector<tk::ViewPtr>{titleRow, value, statusRow},
                                                tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center,
                                                tk::MainAxisSize::min)),
      tk::Semantics::Props{.label = p.semanticsLabel, .liveRegion = true, .excludeSemantics = true});
  // 3. The buttons.
  tk::ViewPtr buttons = tk::make<StagedControls>(tk::make<tk::Row>(std::vector<tk::ViewPtr>{
      tk::make<tk::Expanded>(ringingButton(p.primaryLabel, kPrimaryFill, p.onPrimary)),
      gap(10),
      tk::make<tk::Expanded>(
          ringingButton(p.secondaryLabel, p.tone == RingingActionTone::warm ? kWarmFill : kDangerFill, p.onSecondary)),
  }));
  // 2. The spacer between them.
  return tk::make<tk::Padding>(
      tk::EdgeInsets::only(16, 10, 16, 12),
      tk::make<tk::Column>(std::vector<tk::ViewPtr>{block, tk::make<tk::Spacer>(), buttons},
                           tk::MainAxisAlignment::start, tk::CrossAxisAlignment::stretch));
}

}  // namespace ui

/*
 * Builds the deck's paging button from one placement: the next task's glyph and "+N" sit above a
 * row of dots, and that column is wrapped in ink, surface, press feedback, gesture and a single
 * semantics node. No page is stored here: a tap goes out through onTap, and the picture changes
 * when the view is built again with another placement.
 */
#include "ui/providers/dashboard/queue_switcher.h"

#include <algorithm>

#include "toolkit/motion/implicit_animations.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/ink_splash.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

constexpr int kMaxDots = 6;
constexpr double kDot = 3.5;
constexpr double kDotGap = 3;

tk::ViewPtr topLine(const SwitcherPlacement& placement) {
  // Without a next task the kind falls back to nowPlaying, so the glyph and accent below still
  // have a kind to look up.
  const auto kind = placement.next ? placement.next->kind() : DashboardTaskKind::nowPlaying;
  const auto glyph = glyphForTask(kind);
  const tk::TextStyle countStyle{.size = 11, .weight = 600, .color = Qt::white, .tabularFigures = true};
  return tk::make<tk::ScaleDownBox>(tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{
          tk::make<tk::Icon>(glyph.font, glyph.name, 14, accentForTask(kind)),
          tk::make<tk::SizedBox>(3.0, std::nullopt),
          tk::Text::singleLine("+" + QString::number(placement.hiddenCount), countStyle),
          tk::make<tk::SizedBox>(1.0, std::nullopt),
          tk::make<tk::Icon>("chevron_right", 11, tk::argb(0xFFA1A1AA)),
      },
      tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min));
}

tk::ViewPtr pagerDots(const SwitcherPlacement& placement) {
  // A length of 9 with index 7 gives count 6 and active 5, so the last dot stays lit for the pages
  // past the sixth. The lower bound of 1 keeps count - 1 from falling below 0, which the next
  // clamp needs.
  const int count = std::clamp(placement.length, 1, kMaxDots);
  const int active = std::clamp(placement.index, 0, count - 1);
  std::vector<tk::ViewPtr> dots;
  for (int i = 0; i < count; ++i) {
    // A gap goes before each dot but the first, so six dots take 6 * 3.5 + 5 * 3 = 36 across.
    if (i > 0) dots.push_back(tk::make<tk::SizedBox>(kDotGap, std::nullopt));
    const QColor color = tk::argb(i == active ? 0xFFFFFFFF : 0x42FFFFFF);
    dots.push_back(tk::make<tk::SizedBox>(
        kDot, kDot,
        tk::make<tk::AnimatedColorBox>(color, tk::milliseconds(140), nullptr, tk::Curves::linear,
                                       tk::BorderRadius::all(kDot / 2))));
  }
  return tk::makeKeyed<tk::Row>("pager-dots", std::move(dots), tk::MainAxisAlignment::center,
                                tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
}

}  // namespace

QString QueueSwitcher::accessibilityLabel(int hiddenCount) {
  // Only exactly 1 takes the singular; 0 reads "0 more tasks".
  return QString::number(hiddenCount) + " more " + (hiddenCount == 1 ? "task" : "tasks") + ". Show next.";
}

tk::ViewPtr QueueSwitcher::build(tk::BuildContext&) const {
  // Ink, surface and press feedback share this one radius, so the splash and the border follow the
  // same corners.
  const auto radius = dashboardCorners({.bottomRight = true});
  auto content = tk::make<tk::Padding>(
      tk::EdgeInsets::only(4, 7, 4, 6),
      tk::make<tk::Column>(std::vector<tk::ViewPtr>{tk::make<tk::Expanded>(topLine(placement)), pagerDots(placement)},
                           tk::MainAxisAlignment::spaceBetween, tk::CrossAxisAlignment::center));
  auto ink = tk::make<tk::InkSplash>(tk::InkSplash::Props{.child = content, .shape = tk::InkSplash::roundedRect(radius)});
  auto surface = tk::make<tk::DecoratedBox>(
      tk::BoxDecoration{.color = tk::argb(0xFF1A1A1E),
                        .border = tk::Border{.color = tk::argb(0x1FFFFFFF), .width = 1},
                        .borderRadius = radius},
      ink);
  auto pressable = tk::make<PressFeedback>(tk::make<tk::GestureDetector>(surface, onTap, tk::HitTestBehavior::opaque),
                                           radius, 0.96);
  // The inner texts and icons are dropped from semantics, so this node has to carry the label, the
  // button role and onTap itself.
  return tk::make<tk::Semantics>(
      pressable, tk::Semantics::Props{.label = accessibilityLabel(placement.hiddenCount),
                                      .excludeSemantics = true,
                                      .button = true,
                                      .onTap = onTap});
}

}  // namespace ui

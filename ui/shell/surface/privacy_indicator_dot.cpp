/*
 * Puts a small disc at the pill's right end for each privacy source that is showing.
 * privacyDotsLayer() drops the hidden sources and hands out the slots, and each dot then blends
 * its size and place by compactness and its look by the animation value. Nothing here listens to
 * the animations, so a fade shows only as the layer is rebuilt.
 */
#include "ui/shell/surface/privacy_indicator_dot.h"

#include <algorithm>

#include "toolkit/motion/curves.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"

namespace ui {
namespace {

constexpr double kSpreadDiameter = 6.0;
constexpr double kCompactShrink = 2.0;
constexpr double kCompactTop = 4.0;
constexpr double kSpreadStep = 12.0;
constexpr double kCompactFirstRight = 13.0;
constexpr double kCompactStep = 6.0;

}  // namespace

tk::ViewPtr PrivacyIndicatorDot::build(tk::BuildContext&) const {
  // 1.
  const double v = tk::Curves::easeInOut->transform(animation ? animation->value() : 0.0);
  // A null animation counts as 0 and leaves here too, so a hidden dot adds no semantics label.
  if (v <= 0) return tk::SizedBox::shrink();
  // 2.
  const double d = kSpreadDiameter - kCompactShrink * compactness;
  // 3.
  const double right = spreadRight + (compactRight - spreadRight) * compactness;
  // 4. Centred while spread, near the top while compact.
  const double c = compactness;
  // The values are captured by copy because the builder runs later, during layout, and must not
  // depend on this view still existing.
  auto column = tk::make<tk::LayoutBuilder>([d, c, v, color = color, label = label](tk::BuildContext&,
                                                                                    const tk::BoxConstraints& box) {
    const double e = box.maxHeight - d;
    // In a 41-point pill a spread dot gets top 17.5 and a compact one 4. The inner max keeps the
    // upper bound from falling below 0 when the box is shorter than the dot, as std::clamp
    // requires.
    const double top = std::clamp(e / 2 + (kCompactTop - e / 2) * c, 0.0, std::max(0.0, e));
    // 5.
    tk::ViewPtr disc = tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = color, .shape = tk::BoxShape::circle});
    disc = tk::Transform::scale(0.4 + 0.6 * v, tk::make<tk::Opacity>(v, std::move(disc)));
    disc = tk::make<tk::Semantics>(tk::make<tk::SizedBox>(d, d, std::move(disc)),
                                   tk::Semantics::Props{.label = label, .liveRegion = true, .excludeSemantics = true});
    return tk::make<tk::Padding>(tk::EdgeInsets{0, top, 0, 0},
                                 tk::make<tk::Align>(tk::Alignment::topCenter(), std::move(disc)));
  });
  return tk::make<tk::Stack>(
      std::vector<tk::ViewPtr>{tk::make<tk::Positioned>(
          tk::Positioned::Edges{.top = 0.0, .right = right, .bottom = 0.0, .width = d}, std::move(column))},
      tk::Alignment::topLeft(), tk::StackFit::expand);
}

tk::ViewPtr privacyDotsLayer(const std::vector<PrivacyDotSource>& sources, double compactness) {
  std::vector<tk::ViewPtr> dots;
  for (const PrivacyDotSource& source : sources) {
    if (!source.dot || source.dot->value() <= 0) continue;
    // Counts the dots already placed, not the sources, so visible dots close up over hidden ones.
    // The first three sit at 12, 24 and 36 points when spread, and at 13, 19 and 25 when compact.
    const double k = static_cast<double>(dots.size());
    dots.push_back(tk::make<PrivacyIndicatorDot>(source.dot, source.color, source.label, (k + 1) * kSpreadStep,
                                                 compactness, kCompactFirstRight + kCompactStep * k));
  }
  return tk::make<tk::IgnorePointer>(
      tk::make<tk::Stack>(std::move(dots), tk::Alignment::topLeft(), tk::StackFit::expand));
}

}  // namespace ui

#pragma once

#include <QColor>
#include <optional>

#include "toolkit/views/geometry.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/view.h"

namespace ui {

// The surface of the dashboard's tiles and cards and of the expanded call
// pill: a rounded box in `fill` holding `child`, sized and padded where
// given, with an optional glow spreading from the top-left corner and a 1 px
// hairline along its edge, in `rim` or, without one, shaded from a faint top
// to a fainter bottom.
class DashSurface final : public tk::StatelessView {
 public:
  DashSurface(tk::BorderRadius radius, QColor fill, std::optional<QColor> glow, std::optional<QColor> rim,
              std::optional<double> width, std::optional<double> height, std::optional<tk::EdgeInsets> padding,
              tk::ViewPtr child)
      : radius(radius),
        fill(fill),
        glow(glow),
        rim(rim),
        width(width),
        height(height),
        padding(padding),
        child(std::move(child)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  tk::BorderRadius radius;
  QColor fill;
  std::optional<QColor> glow;
  std::optional<QColor> rim;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<tk::EdgeInsets> padding;
  tk::ViewPtr child;
};

}  // namespace ui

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

// Corner radii of a dashboard surface: 18 for each flagged corner, which
// meets the pill's rounded outer corner, `base` for the others.
struct DashboardCornerFlags {
  double base{10};
  bool bottomLeft{false};
  bool bottomRight{false};
  bool topLeft{false};
  bool topRight{false};
};
tk::BorderRadius dashboardCorners(DashboardCornerFlags flags = {});

// Which corners of a tile meet the dashboard's rounded outer corners, and
// whether the tile stands in a stack of tiles. Placed around each tile by
// the deck; tiles read it for their radii.
class TileCorners final : public tk::InheritedView {
 public:
  TileCorners(bool bottomLeft, bool bottomRight, bool stacked, tk::ViewPtr child)
      : tk::InheritedView(std::move(child)), bottomLeft(bottomLeft), bottomRight(bottomRight), stacked(stacked) {}
  bool updateShouldNotify(const tk::InheritedView& old) const override;

  // The radii for a tile with `base` corners under the nearest TileCorners
  // (none flagged when there is none), each reduced by `inset` for an inner
  // layer; nothing keeps an inset radius from going below 0.
  static tk::BorderRadius of(tk::BuildContext& context, double base = 10, double inset = 0);
  // Whether the nearest TileCorners is stacked; false without one.
  static bool stackedOf(tk::BuildContext& context);

  bool bottomLeft;
  bool bottomRight;
  bool stacked;
};

}  // namespace ui

/*
 * Gives tiles their corner radii: a flagged corner gets 18, the others keep the caller's base. The
 * flags come from a TileCorners above in the tree, and reading it through dependOn ties the caller
 * to later changes, which updateShouldNotify reports.
 */
#include "ui/providers/tile_corners.h"

namespace ui {
namespace {

constexpr double kOuterCorner = 18;

}  // namespace

tk::BorderRadius dashboardCorners(DashboardCornerFlags flags) {
  const auto radius = [&](bool flagged) { return flagged ? kOuterCorner : flags.base; };
  return tk::BorderRadius{.topLeft = radius(flags.topLeft),
                          .topRight = radius(flags.topRight),
                          .bottomRight = radius(flags.bottomRight),
                          .bottomLeft = radius(flags.bottomLeft)};
}

bool TileCorners::updateShouldNotify(const tk::InheritedView& old) const {
  const auto& o = static_cast<const TileCorners&>(old);
  return o.bottomLeft != bottomLeft || o.bottomRight != bottomRight || o.stacked != stacked;
}

tk::BorderRadius TileCorners::of(tk::BuildContext& context, double base, double inset) {
  const auto* corners = context.dependOn<TileCorners>();
  // Without a TileCorners above, both bottom flags are false and those corners keep `base`.
  auto radii = dashboardCorners({.base = base,
                                 .bottomLeft = corners != nullptr && corners->bottomLeft,
                                 .bottomRight = corners != nullptr && corners->bottomRight});
  // Base 12 with inset 4 gives 8, and 14 at a flagged corner, so a shape drawn 4 inside keeps an
  // even gap.
  if (inset != 0) {
    radii.topLeft -= inset;
    radii.topRight -= inset;
    radii.bottomRight -= inset;
    radii.bottomLeft -= inset;
  }
  return radii;
}

bool TileCorners::stackedOf(tk::BuildContext& context) {
  const auto* corners = context.dependOn<TileCorners>();
  return corners != nullptr && corners->stacked;
}

}  // namespace ui

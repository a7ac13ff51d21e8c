/*
 * Builds the rounded surface that dashboard tiles share and works out its corner radii. A surface
 * is a decorated container with a separately painted hairline stacked over it, so the line can
 * stay as painted while the fill or child changes. Tiles get their radii through TileCorners,
 * which looks up the nearest flags in the view tree and passes them to dashboardCorners().
 */
#include "ui/providers/dashboard/dashboard_tokens.h"

#include <QLinearGradient>
#include <QPainter>

#include "toolkit/views/layout_views.h"

namespace ui {

namespace {

constexpr double kOuterCorner = 18;

constexpr double kGlowAlpha = 0.09;
constexpr double kGlowRadius = 1.1;
constexpr quint32 kRimTop = 0x1CFFFFFF;
constexpr quint32 kRimBottom = 0x0DFFFFFF;

// The hairline over the surface. It depends on nothing but the corners and
// the rim colour, so a surface rebuilt with a new fill or child (a hover, a
// ticking tile) keeps the painted line.
class HairlinePainter final : public tk::CustomPainter {
 public:
  HairlinePainter(tk::BorderRadius radius, std::optional<QColor> rim) : radius_(radius), rim_(rim) {}

  void paint(QPainter& painter, QSizeF size) const override {
    // The half-pixel inset on each side would leave no area to outline at this size.
    if (size.width() <= 1 || size.height() <= 1) return;
    // A 1 px pen straddles its path, so moving the path in by 0.5 keeps the whole stroke inside
    // the surface. The radii shrink by the same amount below: a corner of 18 is drawn at 17.5, and
    // the stroke's outer edge lands on 18.
    const QRectF edge = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    QBrush brush;
    if (rim_) {
      brush = QBrush(*rim_);
    } else {
      QLinearGradient shade(edge.topLeft(), edge.bottomLeft());
      shade.setColorAt(0, tk::argb(kRimTop));
      shade.setColorAt(1, tk::argb(kRimBottom));
      brush = QBrush(shade);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, 1.0));
    painter.drawPath(radius_.deflated(0.5).toPath(edge));
    painter.restore();
  }

  bool shouldRepaint(const tk::CustomPainter& oldPainter) const override {
    const auto& old = static_cast<const HairlinePainter&>(oldPainter);
    return !(old.radius_ == radius_) || old.rim_ != rim_;
  }

 private:
  tk::BorderRadius radius_;
  std::optional<QColor> rim_;
};

}  // namespace

tk::ViewPtr DashSurface::build(tk::BuildContext&) const {
  tk::BoxDecoration decoration{.color = fill, .borderRadius = radius};
  if (glow) {
    QColor from = *glow, to = *glow;
    // Both stops share one colour, so only the opacity fades; any alpha the caller gave `glow` is
    // replaced.
    from.setAlphaF(kGlowAlpha);
    to.setAlphaF(0.0);
    decoration.gradient = tk::Gradient::radial({from, to}, tk::Alignment::topLeft(), kGlowRadius);
  }
  auto body = tk::make<tk::Container>(tk::Container::Props{
      .width = width,
      .height = height,
      .padding = padding.value_or(tk::EdgeInsets{}),
      .decoration = decoration,
      .child = child,
  });
  // The hairline covers the whole surface, so it must ignore the pointer for clicks and hovers to
  // reach the child beneath.
  auto hairline = tk::make<tk::IgnorePointer>(
      tk::make<tk::CustomPaint>(std::make_shared<HairlinePainter>(radius, rim), tk::SizedBox::expand()));
  return tk::make<tk::Stack>(std::vector<tk::ViewPtr>{body, tk::Positioned::fill(hairline)});
}

tk::BorderRadius dashboardCorners(DashboardCornerFlags flags) {
  const auto radius = [&](bool flagged) { return flagged ? kOuterCorner : flags.base; };
  return tk::BorderRadius{.topLeft = radius(flags.topLeft),
                          .topRight = radius(flags.topRight),
                          .bottomRight = radius(flags.bottomRight),
                          .bottomLeft = radius(flags.bottomLeft)};
}

bool TileCorners::updateShouldNotify(const tk::InheritedView& old) const {
  const auto& o = static_cast<const TileCorners&>(old);
  // Compares just the values that of() and stackedOf() hand out. A new field that tiles read must
  // be added here, or they would keep its old value.
  return o.bottomLeft != bottomLeft || o.bottomRight != bottomRight || o.stacked != stacked;
}

tk::BorderRadius TileCorners::of(tk::BuildContext& context, double base, double inset) {
  const auto* corners = context.dependOn<TileCorners>();
  // Only bottom corners can be flagged here, so the top ones take `base`. With base 10, inset 2
  // and bottomLeft flagged, that corner becomes 16 and the other three 8.
  auto radii = dashboardCorners({.base = base,
                                 .bottomLeft = corners != nullptr && corners->bottomLeft,
                                 .bottomRight = corners != nullptr && corners->bottomRight});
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

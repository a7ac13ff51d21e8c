/*
 * Computes how much of a countdown is left and paints it as a stroke along the inside of a pill.
 * makeOutline breaks the inset rounded rectangle into lines and quarter arcs with known lengths,
 * and perimeterSegment walks these pieces to cut out any stretch by length. PerimeterTimerPainter
 * asks for a stretch centred on the bottom and strokes it, adding a blurred halo when time is
 * short. Nothing is cached: the pieces are rebuilt from the size on each call.
 */
#include "ui/shell/surface/perimeter_painting.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "toolkit/views/blur.h"

namespace ui {
namespace {

// Leaves room for the stroke: at its widest, 5 points, it reaches 2.5 outwards and stays 1 point
// inside the pill's edge.
constexpr double kInset = 3.5;
constexpr double kMaxCornerRadius = 24.0;
constexpr double kGlowSigma = 4.0;

// One straight or quarter-circle piece of the outline, in drawing order.
struct Piece {
  bool arc{false};
  QPointF from, to;       // a line's ends
  QPointF centre;         // an arc's centre
  double startAngle{0};   // degrees, Qt's convention (counter-clockwise, 0 at 3 o'clock)
  double length{0};
};

struct Outline {
  std::vector<Piece> pieces;
  double radius{0};
  double length{0};
};

Outline makeOutline(QSizeF size) {
  Outline o;
  const double w = size.width(), h = size.height();
  const double x0 = kInset, y0 = kInset, x1 = w - kInset, y1 = h - kInset;
  // The inset comes off the corner radius too, keeping the outline's corners concentric with the
  // pill's. A height of 40 gives 20 - 3.5 = 16.5; a height of 60 is capped at 24 and gives 20.5.
  const double r = std::max(0.0, std::min(h / 2, kMaxCornerRadius) - kInset);
  o.radius = r;
  const double quarter = std::numbers::pi * r / 2;
  auto line = [&](QPointF a, QPointF b) {
    o.pieces.push_back({false, a, b, {}, 0, std::hypot(b.x() - a.x(), b.y() - a.y())});
  };
  auto arc = [&](QPointF centre, double startAngle) { o.pieces.push_back({true, {}, {}, centre, startAngle, quarter}); };
  // Clockwise on screen from the middle of the top edge.
  line({w / 2, y0}, {x1 - r, y0});
  // Each arc starts at the given angle and sweeps 90 degrees down from it, since clockwise is
  // negative in Qt. The order of the pieces matters: each begins where the previous one ends.
  arc({x1 - r, y0 + r}, 90);
  line({x1, y0 + r}, {x1, y1 - r});
  arc({x1 - r, y1 - r}, 0);
  line({x1 - r, y1}, {x0 + r, y1});
  arc({x0 + r, y1 - r}, 270);
  line({x0, y1 - r}, {x0, y0 + r});
  arc({x0 + r, y0 + r}, 180);
  line({x0 + r, y0}, {w / 2, y0});
  for (const Piece& p : o.pieces) o.length += p.length;
  return o;
}

QPointF arcPoint(const Piece& p, double radius, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  // Sine is subtracted because y grows downwards on screen.
  return {p.centre.x() + radius * std::cos(a), p.centre.y() - radius * std::sin(a)};
}

// Adds the share [a, b] (0..1) of one piece to `path`, starting it when empty.
void addPiece(QPainterPath& path, const Piece& p, double radius, double a, double b) {
  if (!p.arc) {
    const QPointF start = p.from + (p.to - p.from) * a;
    const QPointF end = p.from + (p.to - p.from) * b;
    // Only the first piece moves the pen; later ones continue from the current point, so the
    // result is one unbroken stroke without caps at the joints.
    if (path.elementCount() == 0) path.moveTo(start);
    path.lineTo(end);
    return;
  }
  const double startDeg = p.startAngle - 90.0 * a;
  if (path.elementCount() == 0) path.moveTo(arcPoint(p, radius, startDeg));
  const QRectF box(p.centre.x() - radius, p.centre.y() - radius, 2 * radius, 2 * radius);
  path.arcTo(box, startDeg, -90.0 * (b - a));
}

}  // namespace

PerimeterFraction perimeterFraction(std::optional<tk::WallTime> deadline, tk::Duration total, tk::WallTime now) {
  const std::int64_t totalMs = std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
  std::int64_t leftMs = totalMs;
  if (deadline) {
    const std::int64_t toGo = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // allow. With a total of 10 s, 2.5 s to go gives 2500 and 0.25, a passed deadline gives 0, and
    // one 12 s away counts as 10 s.
    leftMs = std::clamp<std::int64_t>(toGo, 0, std::max<std::int64_t>(totalMs, 0));
  }
  const double fraction = totalMs > 0 ? static_cast<double>(leftMs) / static_cast<double>(totalMs) : 1.0;
  return {leftMs, fraction};
}

QPainterPath perimeterOutline(QSizeF size) {
  const double length = perimeterOutlineLength(size);
  return perimeterSegment(size, 0, length);
}

double perimeterOutlineLength(QSizeF size) { return makeOutline(size).length; }

QPainterPath perimeterSegment(QSizeF size, double from, double to) {
  const Outline o = makeOutline(size);
  QPainterPath path;
  double offset = 0;
  for (const Piece& p : o.pieces) {
    const double start = offset, end = offset + p.length;
    offset = end;
    // Also protects the divisions below: at heights up to 48 the corners meet and the straight
    // sides have length zero.
    if (p.length <= 0 || end <= from || start >= to) continue;
    const double a = (std::max(from, start) - start) / p.length;
    const double b = (std::min(to, end) - start) / p.length;
    addPiece(path, p, o.radius, a, b);
  }
  // A full outline is closed so that its ends join at the top centre instead of meeting as two
  // caps.
  if (from <= 0 && to >= o.length && path.elementCount() > 0) path.closeSubpath();
  return path;
}

// Linear in between: 1.89 s left gives 0.11 / 0.22 = 0.5.
double PerimeterTimerPainter::urgency() const { return std::clamp((2.0 - secondsLeft) / 0.22, 0.0, 1.0); }

void PerimeterTimerPainter::paint(QPainter& painter, QSizeF size) const {
  if (!(size.width() > 0) || !(size.height() > 0)) return;
  // 2.
  const double length = perimeterOutlineLength(size);
  const double visible = std::clamp(fraction, 0.0, 1.0);
  // Returning here avoids a dot from the round caps when nothing is left, and also stops a NaN
  // fraction.
  if (!(visible > 0)) return;
  // 3., 4.
  const double u = urgency();
  // Rises from 0.34 to 0.62 with urgency; `glow` brightens this stroke and does not touch the
  // halo.
  const double alpha = std::clamp(0.34 + (0.62 - 0.34) * u + 0.18 * glow, 0.0, 1.0);
  // 5. Centred on the bottom: the outline starts at the top centre.
  const double half = length / 2;
  // The stretch shrinks towards the bottom from both sides: with length 400 and a fraction of 0.25
  // it runs from 150 to 250.
  const QPainterPath segment =
      perimeterSegment(size, std::max(0.0, half - visible * half), std::min(length, half + visible * half));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // 6.
  if (u > 0 && !reducedMotion) {
    QPen glowPen(QColor::fromRgbF(1, 1, 1, std::clamp(u * 0.18 * appear, 0.0, 1.0)), u + 8, Qt::SolidLine,
                 Qt::RoundCap, Qt::RoundJoin);
    tk::paintBlurredStroke(painter, segment, glowPen, kGlowSigma);
  }
  // 7.
  QPen pen(QColor::fromRgbF(1, 1, 1, std::clamp(alpha * appear, 0.0, 1.0)), u + 4, Qt::SolidLine, Qt::RoundCap,
           Qt::RoundJoin);
  tk::strokePath(painter, segment, pen);
  painter.restore();
}

}  // namespace ui

/*
 * Draws a countdown as a white line just inside the pill's edge, which shrinks from both ends
 * towards the middle of the bottom edge. makeOutline splits a rounded rectangle into lines and
 * quarter circles, and perimeterSegment walks them to cut out a stretch measured from the top
 * centre. PerimeterTimerPainter::paint turns a fraction, such as perimeterFraction computes, into
 * that stretch and strokes it, over a blurred glow near the end. Nothing is kept between calls.
 */
#include "ui/shell/perimeter_painting.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace ui {
namespace {

// Places the middle of the stroke: at its resting width of 4 the line leaves 1.5 clear to the
// edge, at width 5 it leaves 1.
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
  // Taking the inset off the pill's radius keeps both curves concentric: height 38 gives 19 - 3.5
  // = 15.5, a tall card 20.5. Heights below 7 would go negative and are held at 0.
  const double r = std::max(0.0, std::min(h / 2, kMaxCornerRadius) - kInset);
  o.radius = r;
  const double quarter = std::numbers::pi * r / 2;
  auto line = [&](QPointF a, QPointF b) {
    o.pieces.push_back({false, a, b, {}, 0, std::hypot(b.x() - a.x(), b.y() - a.y())});
  };
  auto arc = [&](QPointF centre, double startAngle) { o.pieces.push_back({true, {}, {}, centre, startAngle, quarter}); };
  // Clockwise on screen from the middle of the top edge.
  line({w / 2, y0}, {x1 - r, y0});
  // Each arc starts at the angle where the line before it ended and turns 90 degrees clockwise,
  // here from 90 at the top to 0 at the right.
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
  // The sine is subtracted because y grows downwards while the angles run counter-clockwise.
  return {p.centre.x() + radius * std::cos(a), p.centre.y() - radius * std::sin(a)};
}

// Adds the share [a, b] (0..1) of one piece to `path`, starting it when empty.
void addPiece(QPainterPath& path, const Piece& p, double radius, double a, double b) {
  if (!p.arc) {
    const QPointF start = p.from + (p.to - p.from) * a;
    const QPointF end = p.from + (p.to - p.from) * b;
    if (path.elementCount() == 0) path.moveTo(start);
    path.lineTo(end);
    return;
  }
  const double startDeg = p.startAngle - 90.0 * a;
  if (path.elementCount() == 0) path.moveTo(arcPoint(p, radius, startDeg));
  const QRectF box(p.centre.x() - radius, p.centre.y() - radius, 2 * radius, 2 * radius);
  // A negative sweep is clockwise in Qt. The share 0.5 to 1 of the arc starting at 90 begins at 45
  // and sweeps -45.
  path.arcTo(box, startDeg, -90.0 * (b - a));
}

// Blurs a premultiplied image in place with three box passes each way, close
// to a Gaussian of `sigma` pixels.
void blur(QImage& image, double sigma) {
  // Three box passes of width sqrt(4 * sigma^2 + 1) have the variance of the Gaussian: sigma 4
  // gives 8.06, so radius 4 and a box of 9 pixels.
  const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
  const int w = image.width(), h = image.height();
  std::vector<std::array<int, 4>> line(static_cast<std::size_t>(std::max(w, h)));
  auto pass = [&](bool horizontal) {
    const int outer = horizontal ? h : w, inner = horizontal ? w : h;
    for (int o = 0; o < outer; ++o) {
      auto px = [&](int i) -> QRgb& {
        return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(o))[i] : reinterpret_cast<QRgb*>(image.scanLine(i))[o];
      };
      for (int i = 0; i < inner; ++i) {
        const QRgb c = px(i);
        // The row or column is copied first, since the loop below overwrites pixels that the
        // sliding sum still has to subtract.
        line[static_cast<std::size_t>(i)] = {qAlpha(c), qRed(c), qGreen(c), qBlue(c)};
      }
      std::array<int, 4> sum{};
      const int span = 2 * radius + 1;
      // Pixels beyond the image count as transparent, so the blur fades out at its borders.
      auto at = [&](int i) { return (i < 0 || i >= inner) ? std::array<int, 4>{} : line[static_cast<std::size_t>(i)]; };
      for (int i = -radius; i <= radius; ++i)
        for (int k = 0; k < 4; ++k) sum[static_cast<std::size_t>(k)] += at(i)[static_cast<std::size_t>(k)];
      for (int i = 0; i < inner; ++i) {
        // All four channels share one divisor, so no colour exceeds its alpha and the pixel stays
        // valid as premultiplied.
        px(i) = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
        const auto out = at(i - radius), in = at(i + radius + 1);
        for (std::size_t k = 0; k < 4; ++k) sum[k] += in[k] - out[k];
      }
    }
  };
  for (int n = 0; n < 3; ++n) {
    pass(true);
    pass(false);
  }
}

void paintGlow(QPainter& painter, const QPainterPath& segment, const QPen& pen) {
  // Room for the blur to fade out: three sigmas plus the pen width, 12 + 9 = 21 at full urgency.
  const double pad = 3 * kGlowSigma + pen.widthF();
  const QRectF area = segment.boundingRect().adjusted(-pad, -pad, pad, pad);
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QImage layer((area.size() * dpr).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return;
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.translate(-area.topLeft());
    p.strokePath(segment, pen);
  }
  blur(layer, kGlowSigma * dpr);
  // Set only after painting: set earlier, QPainter would apply the ratio itself on top of the
  // scale call above.
  layer.setDevicePixelRatio(dpr);
  painter.drawImage(area.topLeft(), layer);
}

}  // namespace

PerimeterFraction perimeterFraction(std::optional<tk::WallTime> deadline, tk::Duration total, tk::WallTime now) {
  const std::int64_t totalMs = std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
  std::int64_t leftMs = totalMs;
  if (deadline) {
    const std::int64_t toGo = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
    // The inner max keeps the bounds in order for a negative total, as std::clamp requires. With
    // 750 ms to go of 3000 the fraction is 0.25; a missing deadline or a total of zero gives 1.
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
    // Skipping empty pieces also avoids dividing by zero below: on a fully rounded pill the
    // straight sides have no length.
    if (p.length <= 0 || end <= from || start >= to) continue;
    const double a = (std::max(from, start) - start) / p.length;
    const double b = (std::min(to, end) - start) / p.length;
    addPiece(path, p, o.radius, a, b);
  }
  // Closing the full outline joins its ends at the top centre instead of leaving two caps there.
  if (from <= 0 && to >= o.length && path.elementCount() > 0) path.closeSubpath();
  return path;
}

// Stays 0 until 2 s are left and reaches 1 at 1.78 s; 1.89 s gives 0.5.
double PerimeterTimerPainter::urgency() const { return std::clamp((2.0 - secondsLeft) / 0.22, 0.0, 1.0); }

void PerimeterTimerPainter::paint(QPainter& painter, QSizeF size) const {
  // Written as negations so that NaN is turned away as well.
  if (!(size.width() > 0) || !(size.height() > 0)) return;
  // 2.
  const double length = perimeterOutlineLength(size);
  const double visible = std::clamp(fraction, 0.0, 1.0);
  if (!(visible > 0)) return;
  // 3., 4.
  const double u = urgency();
  const double alpha = std::clamp(0.34 + (0.62 - 0.34) * u + 0.18 * glow, 0.0, 1.0);
  // 5. Centred on the bottom: the outline starts at the top centre.
  const double half = length / 2;
  // With length 200 and a quarter visible this is 75 to 125; fully visible it is 0 to 200, which
  // closes the path.
  const QPainterPath segment =
      perimeterSegment(size, std::max(0.0, half - visible * half), std::min(length, half + visible * half));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // 6.
  if (u > 0 && !reducedMotion) {
    QPen glowPen(QColor::fromRgbF(1, 1, 1, std::clamp(u * 0.18 * appear, 0.0, 1.0)), u + 8, Qt::SolidLine,
                 Qt::RoundCap, Qt::RoundJoin);
    paintGlow(painter, segment, glowPen);
  }
  // 7.
  QPen pen(QColor::fromRgbF(1, 1, 1, std::clamp(alpha * appear, 0.0, 1.0)), u + 4, Qt::SolidLine, Qt::RoundCap,
           Qt::RoundJoin);
  painter.strokePath(segment, pen);
  painter.restore();
}

}  // namespace ui

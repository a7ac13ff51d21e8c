/*
 * Flattens a path once, in the constructor, into contours of straight segments, each point stored
 * with its distance along the whole path. Every later query works on that table: extract() cuts
 * the part between two distances, pointAt() finds the segment holding a distance and interpolates
 * in it, and dashes() calls extract() once per dash. Distances run on from contour to contour, and
 * the gap between two subpaths adds no length.
 */
#include "toolkit/views/path_metrics.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace tk {

namespace {
constexpr double kFlattenScale = 8.0;  // flatten as if drawn 8x larger

QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
}  // namespace

PathMetrics::PathMetrics(const QPainterPath& path) {
  const QTransform up = QTransform::fromScale(kFlattenScale, kFlattenScale);
  for (const QPolygonF& polygon : path.toSubpathPolygons(up)) {
    Contour contour;
    for (const QPointF& scaled : polygon) {
      const QPointF p = scaled / kFlattenScale;
      if (!contour.points.empty()) {
        const QPointF d = p - contour.points.back();
        const double step = std::hypot(d.x(), d.y());
        // A repeated point adds no length and is dropped, so a contour has no zero-length steps.
        if (step <= 0) continue;
        length_ += step;
      }
      contour.points.push_back(p);
      contour.distances.push_back(length_);
    }
    // A lone point has no segment to draw or measure; without it every stored contour has a valid
    // front and back.
    if (contour.points.size() >= 2) contours_.push_back(std::move(contour));
  }
}

QPainterPath PathMetrics::extract(double start, double end) const {
  QPainterPath out;
  start = std::clamp(start, 0.0, length_);
  end = std::clamp(end, 0.0, length_);
  if (!(end > start)) return out;
  for (const Contour& c : contours_) {
    if (c.distances.back() <= start || c.distances.front() >= end) continue;
    bool open = false;
    for (std::size_t i = 1; i < c.points.size(); ++i) {
      const double d0 = c.distances[i - 1], d1 = c.distances[i];
      if (d1 <= start || d0 >= end) continue;
      const double seg = d1 - d0;
      // The checks above leave d0 < end and d1 > start, so seg is positive whenever a cut divides
      // by it. With points at distances 0, 10 and 20, extract(5, 12) starts halfway along the
      // first segment and ends 0.2 along the second.
      const QPointF a = d0 < start ? lerp(c.points[i - 1], c.points[i], (start - d0) / seg) : c.points[i - 1];
      const QPointF b = d1 > end ? lerp(c.points[i - 1], c.points[i], (end - d0) / seg) : c.points[i];
      if (!open) {
        out.moveTo(a);
        open = true;
      }
      out.lineTo(b);
    }
  }
  return out;
}

QPainterPath PathMetrics::dashes(double dash, double period, double phase) const {
  QPainterPath out;
  // The negated comparisons also turn away NaN.
  if (!(dash > 0) || !(period > 0) || !std::isfinite(phase) || !(length_ > 0)) return out;
  if (dash >= period) return extract(0, length_);
  // More dashes than this would each be far below a pixel.
  constexpr double kMaxDashes = 100000;
  if (length_ / period > kMaxDashes) return out;
  // The first dash that reaches into the path, then one per period.
  const double offset = std::fmod(phase, period);
  // Starting a period early catches a dash that begins before the path. With phase 3, period 4 and
  // dash 2, the start at -1 still gives the stretch from 0 to 1.
  for (double start = offset - period; start < length_; start += period) {
    if (start + dash <= 0) continue;
    out.addPath(extract(std::max(0.0, start), std::min(length_, start + dash)));
  }
  return out;
}

QPointF PathMetrics::pointAt(double distance) const {
  if (contours_.empty()) return {};
  distance = std::clamp(distance, 0.0, length_);
  for (const Contour& c : contours_) {
    // A distance right at a join belongs to the end of the earlier contour.
    if (distance > c.distances.back()) continue;
    auto it = std::lower_bound(c.distances.begin(), c.distances.end(), distance);
    if (it == c.distances.begin()) return c.points.front();
    const std::size_t i = std::size_t(it - c.distances.begin());
    const double seg = c.distances[i] - c.distances[i - 1];
    return lerp(c.points[i - 1], c.points[i], seg > 0 ? (distance - c.distances[i - 1]) / seg : 0);
  }
  return contours_.back().points.back();
}

}  // namespace tk

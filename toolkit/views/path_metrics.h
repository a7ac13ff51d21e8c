#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

namespace tk {

// Measures a path along its length and cuts pieces out of it, for strokes
// that draw only part of an outline. Curves are flattened finely enough for
// strokes at any device pixel ratio up to 4. Subpaths count one after the
// other.
class PathMetrics final {
 public:
  explicit PathMetrics(const QPainterPath& path);

  double length() const { return length_; }
  // The stretch between distances `start` and `end` (clamped to the length)
  // as an open path; empty when end <= start.
  QPainterPath extract(double start, double end) const;
  QPointF pointAt(double distance) const;
  // Dashes along the path: the stretches [phase + k × period, phase + k ×
  // period + dash] for every whole k, each cut to the path (so a phase that
  // moves on by a period in time gives marching dashes with no jump). Empty
  // when dash or period is not positive; a dash as long as the period draws
  // the whole path.
  QPainterPath dashes(double dash, double period, double phase = 0) const;

 private:
  struct Contour {
    std::vector<QPointF> points;
    std::vector<double> distances;  // from the start of the whole path to each point
  };
  std::vector<Contour> contours_;
  double length_{0};
};

}  // namespace tk

#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <optional>

#include "toolkit/scheduling/scheduler.h"

class QPainter;

namespace ui {

// How much of a countdown is left: whole milliseconds (clamped to 0..total)
// and their share of the total (1 when the total is zero or there is no deadline).
struct PerimeterFraction {
  std::int64_t leftMs{0};
  double fraction{1.0};
};
PerimeterFraction perimeterFraction(std::optional<tk::WallTime> deadline, tk::Duration total, tk::WallTime now);

// The outline a perimeter timer runs along inside a pill of `size`: the pill's
// rounded rectangle inset by 3.5, starting at the middle of the top edge and
// running clockwise.
QPainterPath perimeterOutline(QSizeF size);
double perimeterOutlineLength(QSizeF size);
// The part of the outline between the lengths `from` and `to` (0 <= from <= to <= length).
QPainterPath perimeterSegment(QSizeF size, double from, double to);

// One frame of the perimeter timer: a white stroke centred on the bottom of
// the pill covering `fraction` of the outline, brighter, thicker and glowing
// in the last 2 s. A plain value; two equal values paint the same.
struct PerimeterTimerPainter {
  double fraction{1.0};
  double secondsLeft{0.0};
  double appear{1.0};
  double glow{0.0};
  bool reducedMotion{false};

  // 0 until 2 s are left, 1 from 1.78 s left.
  double urgency() const;
  // Paints on a box of `size` at the painter's origin; nothing when it is empty.
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const PerimeterTimerPainter& old) const { return !(*this == old); }

  friend bool operator==(const PerimeterTimerPainter&, const PerimeterTimerPainter&) = default;
};

}  // namespace ui

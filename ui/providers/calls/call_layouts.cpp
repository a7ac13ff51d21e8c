/*
 * Computes the rects and font values for the views of a call and refits them to other widths. The
 * one-line form is worked out from its width on each call, while the other forms are constant
 * tables, built on first use and handed out by reference. Refitting works on a copy, so those
 * shared tables never change. Elements a form lacks stay empty optionals, and refitting keeps them
 * empty.
 */
#include "ui/providers/calls/call_layouts.h"

#include <algorithm>

namespace ui {

namespace {

// Every rect of the tables is given by its left edge and the line it is
// centred on.
QRectF box(double left, double centreY, double width, double height) {
  // A centre line of 20 and a height of 26 give a top of 7 and a bottom of 33.
  return QRectF(QPointF(left, centreY - height / 2), QPointF(left + width, centreY + height / 2));
}

QRectF square(double left, double centreY, double side) { return box(left, centreY, side, side); }

// The Open capsule is 64.4 by 24.3 and always starts at 271.
QRectF open(double centreY) {
  const double top = centreY - 12.15;
  return QRectF(QPointF(271, top), QPointF(335.4, top + 24.3));
}

QRectF rect(double left, double top, double right, double bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

CallText widened(CallText slot, double diff) {
  // Only the right edge moves. The clamp makes refitting one-way: a 142 wide slot narrowed by 120
  // stops at 40, and widening it by 120 again gives 160, so refit from the original table.
  slot.rect.setWidth(std::clamp(slot.rect.width() + diff, 40.0, 1000.0));
  return slot;
}

std::optional<QRectF> moved(const std::optional<QRectF>& r, double dx) {
  if (!r) return std::nullopt;
  return r->translated(dx, 0);
}

}  // namespace

CallLayout CallLayout::fitted(bool shiftTail, double width) const {
  // 1.
  const double diff = width - size.width();
  if (diff == 0) return *this;
  CallLayout result = *this;
  // 2.
  result.size = QSizeF(width, size.height());
  // 3. The mark, the divider and the ended icon stay.
  // 4.
  result.name = widened(name, diff);
  if (subtitle) result.subtitle = widened(*subtitle, diff);
  // 5.
  if (shiftTail) {
    result.dot = moved(dot, diff);
    result.duration.rect.translate(diff, 0);
  }
  // 6.
  result.open = moved(open, diff);
  result.endedLabel = moved(endedLabel, diff);
  return result;
}

CallLayout CallLayouts::collapsed(double width, bool ended, bool showDot) {
  CallLayout layout;
  // 1.
  layout.size = QSizeF(width, 41);
  layout.mark = square(0, 20, 26);
  // 2.
  const double a = width - 50;
  // These offsets count back from the length's left edge: at width 253 that edge is 203, the icon
  // starts at 186.6 and the dot at 192.4.
  const double iconLeft = a - 5.4 - 11;
  const double dotLeft = a - 4.6 - 6;
  // 3.
  const double nameEnd = ended ? iconLeft : (showDot ? dotLeft : a);
  layout.name = CallText{box(35, 20, nameEnd - 35 - 8, 16), 12, 600, -0.1};
  // 4.
  if (!ended && showDot) layout.dot = square(dotLeft, 20, 6);
  if (ended) layout.endedIcon = square(iconLeft, 20, 11);
  // 5.
  layout.duration = CallText{box(a, 20, 50, 16), 12, 600, -0.1};
  return layout;
}

const CallLayout& CallLayouts::ongoingFull() {
  static const CallLayout layout{
      .size = QSizeF(348, 98),
      .mark = rect(11, 11, 46, 46),
      .name = CallText{box(56.9, 20.3, 206, 18), 14.8, 600, -0.15},
      .subtitle = CallText{box(56.9, 39, 206, 15), 11.75, 400, 0},
      .dot = square(11.1, 81.3, 6),
      .duration = CallText{box(21.6, 81.3, 80, 18), 14, 500, -0.2},
      .open = open(39),
  };
  return layout;
}

// Open is spelled out because it starts at 272 here, one further right than open() places it.
const CallLayout& CallLayouts::ongoingPrimary() {
  static const CallLayout layout{
      .size = QSizeF(348, 52),
      .mark = rect(11, 14, 35, 38),
      .name = CallText{box(43, 18.4, 142, 16), 12, 600, -0.1},
      .subtitle = CallText{box(43, 34.3, 142, 14), 11.5, 400, 0},
      .dot = square(220.1, 26, 6),
      .duration = CallText{box(230.2, 26, 40, 18), 14, 500, -0.2},
      .open = rect(272, 13.85, 336.4, 38.15),
  };
  return layout;
}

const CallLayout& CallLayouts::ongoingSecondary() {
  static const CallLayout layout{
      .size = QSizeF(348, 40),
      .mark = rect(11, 8, 35, 32),
      .name = CallText{box(43, 20, 142, 16), 12, 600, -0.1},
      .dot = square(220.1, 20, 6),
      .duration = CallText{box(230.2, 20, 40, 18), 14, 500, -0.2},
      .open = rect(272, 7.85, 336.4, 32.15),
  };
  return layout;
}

const CallLayout& CallLayouts::joinedExpanded() {
  static const CallLayout layout{
      .size = QSizeF(348, 124),
      .mark = rect(13, 10.5, 55, 52.5),
      .name = CallText{box(67.2, 22.4, 268, 20), 14.8, 600, -0.15},
      .subtitle = CallText{box(67.2, 41.4, 268, 16), 11.75, 400, 0},
      .divider = rect(12.5, 74, 335.5, 75),
      .dot = square(12.5, 103.6, 10),
      .duration = CallText{box(30.8, 103.6, 90, 22), 17, 600, -0.3},
      .open = open(104.6),
  };
  return layout;
}

// Reusing the live form's rects keeps the shared elements still while one form is interpolated
// into the other. The ended label's right edge, 273.4 + 62 = 335.4, matches that of Open, which it
// replaces.
const CallLayout& CallLayouts::endedExpanded() {
  static const CallLayout layout = [] {
    const CallLayout& joined = joinedExpanded();
    return CallLayout{
        .size = joined.size,
        .mark = joined.mark,
        .name = joined.name,
        .subtitle = joined.subtitle,
        .divider = joined.divider,
        .duration = CallText{box(30.2, 103.6, 90, 22), 17, 600, -0.3},
        .endedIcon = square(13.2, 103.6, 12.5),
        .endedLabel = box(273.4, 103.6, 62, 18),
    };
  }();
  return layout;
}

}  // namespace ui

#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>

namespace ui {

// A place for one line of text: its rect and the font values drawn in it
// (with a line height of 1.2).
struct CallText {
  QRectF rect;
  double fontSize{12};
  int weight{400};
  double letterSpacing{0};

  bool operator==(const CallText&) const = default;
};

// Where every element of one call view stands, as absolute rects, so the live
// and ended forms of a call can be interpolated rect by rect.
struct CallLayout {
  QSizeF size;
  QRectF mark;
  CallText name;
  std::optional<CallText> subtitle;
  std::optional<QRectF> divider;
  std::optional<QRectF> dot;
  CallText duration;
  std::optional<QRectF> open;
  std::optional<QRectF> endedIcon;
  std::optional<QRectF> endedLabel;

  // The same layout at another width: the name and subtitle slots take the
  // difference (kept within 40..1000 wide), Open and the ended label move by
  // it, and the dot and the length move by it only with `shiftTail`. The
  // mark, divider and ended icon stay. The same width returns this layout.
  CallLayout fitted(bool shiftTail, double width) const;

  bool operator==(const CallLayout&) const = default;
};

// The geometry tables every call view draws from.
class CallLayouts final {
 public:
  // The one-line form, `width` by 41: mark, name, the live dot (unless
  // ended or `showDot` is false) or the ended glyph, and the length.
  static CallLayout collapsed(double width, bool ended = false, bool showDot = true);

  // The dashboard's call tile at its full, primary and secondary heights.
  static const CallLayout& ongoingFull();
  static const CallLayout& ongoingPrimary();
  static const CallLayout& ongoingSecondary();
  // The expanded call pill's content, live and ended, 348 by 124.
  static const CallLayout& joinedExpanded();
  static const CallLayout& endedExpanded();

  CallLayouts() = delete;
};

}  // namespace ui

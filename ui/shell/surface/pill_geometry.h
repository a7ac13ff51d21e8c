#pragma once

#include <QRectF>
#include <QSizeF>

#include "toolkit/foundation/result.h"
#include "toolkit/foundation/value.h"

namespace ui {

// The collapsed pill and the expanded card, in points.
inline const QSizeF kCollapsedPillSize{253.0, 41.0};
inline const QSizeF kExpandedCardSize{360.0, 136.0};

// The target screen's metrics as the host reports them, in points except the scale.
struct NotchGeometry {
  double screenWidth{0.0};
  double safeAreaTop{0.0};    // the notch's height; 0 on screens without one
  double menuBarHeight{0.0};  // height of the menu bar strip
  double backingScaleFactor{1.0};

  // Reads "screenWidth", "screenHeight", "safeAreaTop", "menuBarHeight" and
  // "backingScaleFactor"; each must be a number (integer or double).
  // "screenHeight" is checked and then not kept. Anything else is a
  // "bad_args" error.
  static tk::Result<NotchGeometry> fromMap(const tk::Value& map);

  // The strip the pill hangs below: the notch, or the menu bar without one.
  double topInset() const { return safeAreaTop > 0 ? safeAreaTop : menuBarHeight; }

  friend bool operator==(const NotchGeometry&, const NotchGeometry&) = default;
};

// The 2-point gap between the top strip and the pill, rounded to whole device
// pixels (halves away from zero). A scale that is not a finite positive
// number counts as 1.
double gapForScreen(const NotchGeometry& geometry);
// The collapsed pill, centred horizontally just below the top strip.
QRectF collapsedFrame(const NotchGeometry& geometry);
// A frame of `size` hanging from the collapsed frame's top edge, centred on it.
QRectF expandedFrame(const QRectF& collapsed, const QSizeF& size = kExpandedCardSize);

}  // namespace ui

#pragma once

#include <QSizeF>
#include <cstdint>

#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity.h"
#include "ui/providers/files/screenshot_provider.h"

namespace ui {

// The "screenshot" card, drawn at the shell's expansion value through its
// morph builder. Its lifetime: 340 ms for a deleted exit, 560 ms for a
// dragged-out one, none while the screenshot is dragged or pending delete,
// else `lifetime` (the shell's 30 s or 5 s).
Activity buildScreenshotActivity(ScreenshotSnapshot snapshot, tk::Duration lifetime);

// The card between the pill (t = 0) and the card (t = 1).
struct ScreenshotGeometry {
  double width{0};
  double height{0};
  double radius{0};  // of the delete face and the dashed slot
  static ScreenshotGeometry at(double t);
};

// The size a thumbnail of `width` by `height` pixels is drawn at in an inner
// area of `inner` at t: it covers the area in the pill and fits it in the
// card. The aspect is 1.5 when either pixel size is not above 0.
QSizeF screenshotThumbnailSize(std::int64_t width, std::int64_t height, QSizeF inner, double t);

// The thumbnail's inner area at t: 24 by 24 in the pill, 112 by 72 in the card.
QSizeF screenshotThumbnailInner(double t);

// The delete face's two contents at t: the pill's fades out by t = 0.5, the card's in from t = 0.5.
struct ScreenshotDeleteFaceLook {
  double pillOpacity{0};
  double cardOpacity{0};
  static ScreenshotDeleteFaceLook at(double t);
};

// The stroke of the screenshot's bin of edge `edge`: never under 1.5 pt.
double screenshotBinStroke(double edge);

// The check that confirms a hand-over, `elapsedMs` into the exit.
struct ScreenshotCheckBeat {
  double opacity{0};
  double scale{1};
  double drawn{0};  // share of the check's stroke drawn
  double lift{0};   // points, negative upwards
  static ScreenshotCheckBeat at(double elapsedMs, bool reducedMotion);
};

}  // namespace ui

/*
 * Supplies the ready-made hold cue styles and a way to vary one field: each function returns a
 * fresh value, so call().withSpan(...) yields a changed copy and alters no shared style.
 */
#include "ui/engine/activity.h"

namespace ui {

HoldCueStyle HoldCueStyle::standard() { return HoldCueStyle{}; }

HoldCueStyle HoldCueStyle::call() {
  HoldCueStyle style;
  style.width = 60.0;
  style.compactWidth = 40.0;
  style.drainAlpha = 0.22;
  style.fadeIn = tk::milliseconds(180);
  style.fadeOut = tk::milliseconds(200);
  style.heldScale = 1.12;
  style.heldExtra = 0.0;
  style.heldAlpha = 0.45;
  style.holdIn = tk::milliseconds(190);
  style.holdOut = tk::milliseconds(160);
  style.reducedMotionHeldAlpha = 0.38;
  return style;
}

HoldCueStyle HoldCueStyle::withSpan(std::optional<tk::Duration> newSpan) const {
  HoldCueStyle copy = *this;
  copy.span = newSpan;
  return copy;
}

}  // namespace ui

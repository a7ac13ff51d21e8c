#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>

#include "toolkit/views/paint_views.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/text.h"
#include "toolkit/views/view.h"

namespace ui {

// Scales its child and lays a faint highlight over it under the pointer:
// white at 10 % while hovered, and `pressedScale` while pressed (80 ms down,
// 120 ms back, ease-out). It detects no taps: the view it wraps, or a
// detector around it, handles them; pointer events pass through to it.
class PressFeedback final : public tk::StatefulView {
 public:
  PressFeedback(tk::ViewPtr child, tk::BorderRadius borderRadius = {}, double pressedScale = 0.96)
      : child(std::move(child)), borderRadius(borderRadius), pressedScale(pressedScale) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  tk::ViewPtr child;
  tk::BorderRadius borderRadius;  // corners of the highlight
  double pressedScale;
};

// One line of text that rolls when it changes: up (the new text from below)
// when `value` rose, down when it fell. A new text with the same value rolls
// the way the last change did; the same text changes nothing.
class RollingText final : public tk::StatefulView {
 public:
  RollingText(QString text, tk::TextStyle style, int value)
      : text(std::move(text)), style(std::move(style)), value(value) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  QString text;
  tk::TextStyle style;
  int value;
};

// A round badge of diameter `size` that pops in once, `delay` after it is
// first shown, with a check mark drawing itself inside it (210 ms in all).
class CheckPop final : public tk::StatefulView {
 public:
  CheckPop(double size, QColor fill, QColor checkColor, std::optional<tk::Border> border = std::nullopt,
           tk::Duration delay = tk::Duration(0))
      : size(size), fill(fill), checkColor(checkColor), border(border), delay(delay) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  double size;
  QColor fill;
  QColor checkColor;
  std::optional<tk::Border> border;
  tk::Duration delay;
};

// A check mark on a square of side `size`, drawn up to `progress` (clamped to
// 0..1) of its stroke's length.
class DrawnCheck final : public tk::StatelessView {
 public:
  DrawnCheck(double progress, QColor color, double size) : progress(progress), color(color), size(size) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  double progress;
  QColor color;
  double size;
};

}  // namespace ui

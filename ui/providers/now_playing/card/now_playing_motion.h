#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <memory>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/text.h"
#include "toolkit/views/view.h"

namespace ui {

// One line of text that, while the pointer rests on it, scrolls the part that
// does not fit into view and back. A line that fits (to within half a pixel)
// is drawn plainly; one that does not fades out at the end that hides text.
// Under reduced motion it stays still and shows the whole text in a tooltip.
// As wide as the text or the width it is given, whichever is less.
class MarqueeText final : public tk::StatefulView {
 public:
  static constexpr double kFitSlack = 0.5;      // overflow that still counts as fitting
  static constexpr double kLeadingFade = 14.0;  // fade at the start while scrolled
  static constexpr double kTrailingFade = 20.0; // fade at the end while text hides there
  static constexpr double kPixelsPerSecond = 32.0;
  static constexpr tk::Duration kDwell = tk::milliseconds(650);
  static constexpr tk::Duration kPause = tk::milliseconds(800);
  static constexpr tk::Duration kReturn = tk::milliseconds(360);
  static constexpr tk::Duration kLeave = tk::milliseconds(200);
  static constexpr tk::Duration kShortestScroll = tk::milliseconds(300);
  static constexpr tk::Duration kLongestScroll = tk::milliseconds(20000);

  MarqueeText(QString text, tk::TextStyle style, tk::Key key = {})
      : tk::StatefulView(std::move(key)), text(std::move(text)), style(std::move(style)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  // How long scrolling `overflow` pixels into view takes.
  static tk::Duration scrollDuration(double overflow);

  QString text;
  tk::TextStyle style;
};

// The playing indicator: four bars moving on a 960 ms loop while playing,
// and while paused a play glyph that gives way to four quiet dots as the
// card opens. `t` is the card's morph progress (0 pill, 1 card); it sets the
// bars' colour, width, gap and reach. Centred in its box.
class MorphIndicator final : public tk::StatefulView {
 public:
  static constexpr tk::Duration kLoop = tk::milliseconds(960);
  static constexpr tk::Duration kFormFade = tk::milliseconds(160);
  static constexpr std::array<double, 4> kPhases{0.0, 0.22, 0.46, 0.14};
  static constexpr std::array<double, 4> kPeaks{0.72, 1.0, 0.86, 0.58};
  // Where the bars stand when motion is reduced.
  static constexpr std::array<double, 4> kStillHeights{0.45, 1.0, 0.7, 0.3};

  MorphIndicator(bool playing, double t, tk::Key key = {})
      : tk::StatefulView(std::move(key)), playing(playing), t(t) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  // The four bars in a box of `size` at loop value `v` (the still heights
  // when `still`), centred, left to right.
  static std::array<QRectF, 4> barRects(QSizeF size, double v, double t, bool still);
  // The bars' colour at `t`: white at 85 % in the pill, green at 88 % in the card.
  static QColor barColor(double t);

  bool playing;
  double t;
};

// Swaps its child for a new one when `swapKey` changes, playing the old one
// out and the new one in over 300 ms: scaled (the artwork) or slid sideways
// by `direction` (-1 from the left, +1 from the right, 0 rising in place).
// At most the latest two children are shown; neither is clipped.
class SlideSwap final : public tk::StatefulView {
 public:
  static constexpr tk::Duration kDuration = tk::milliseconds(300);

  SlideSwap(QString swapKey, int direction, tk::ViewPtr child, bool scaleMode, tk::Key key = {})
      : tk::StatefulView(std::move(key)),
        swapKey(std::move(swapKey)),
        direction(direction),
        child(std::move(child)),
        scaleMode(scaleMode) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  QString swapKey;
  int direction;
  tk::ViewPtr child;
  bool scaleMode;
};

}  // namespace ui

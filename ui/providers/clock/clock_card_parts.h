#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/text.h"
#include "toolkit/views/view.h"

namespace ui {

// Pieces shared by the clock card's timer and stopwatch faces.

inline const QColor kClockWhite{255, 255, 255};
inline const QColor kClockTranslucentWhite = QColor::fromRgba(0x3DFFFFFF);  // 24 %: tracks, Cancel, Lap, dividers
inline const QColor kClockDimWhite = QColor::fromRgba(0x99FFFFFF);          // 60 %

// The glyphs: the filled timer of Material Icons serves the timer and the
// stopwatch; the outline font's timer is the running timer's outline.
tk::ViewPtr timerGlyph(double size);
tk::ViewPtr timerOutlineGlyph(double size);
tk::ViewPtr stopwatchGlyph(double size);

// A white text of the clock faces.
tk::TextStyle clockTextStyle(double size, int weight = 400, bool tabular = false, QColor color = kClockWhite);

// Rebuilds its child from `builder` every `interval` from creation until it
// goes away; each tick only rebuilds. The timer is owned by the view's state.
class PeriodicRebuild final : public tk::StatefulView {
 public:
  PeriodicRebuild(tk::Duration interval, std::function<tk::ViewPtr(tk::BuildContext&)> builder)
      : interval(interval), builder(std::move(builder)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  tk::Duration interval;
  std::function<tk::ViewPtr(tk::BuildContext&)> builder;
};

// Whether the card shows its note that the Clock app is out of reach. A false
// (or empty) answer shows the note for two seconds, each new one restarting
// the two seconds; a true answer clears it at once; a failed call changes
// nothing. Owned by a card's state; `changed` runs whenever the flag flips.
class ClockCommandFeedback final {
 public:
  explicit ClockCommandFeedback(std::function<void()> changed) : changed_(std::move(changed)) {}
  ClockCommandFeedback(const ClockCommandFeedback&) = delete;
  ClockCommandFeedback& operator=(const ClockCommandFeedback&) = delete;

  bool failing() const { return failing_; }
  // Waits for the command's answer, then reports it unless this is gone.
  void watch(const tk::Future<bool>& command);
  void reportResult(bool result);

 private:
  std::function<void()> changed_;
  bool failing_{false};
  tk::Timer clear_;
  tk::LifeGuard guard_;
};

// The note along the card's bottom edge; it takes no pointer input.
tk::ViewPtr clockFailureStrip();

// A capsule button of the clock cards: the label on a fill that eases to a
// new colour over 250 ms, with ink under the press, a slight press scale and
// a spoken button.
class StopwatchActionButton final : public tk::StatelessView {
 public:
  StopwatchActionButton(QString label, QColor color, std::function<void()> onTap)
      : label(std::move(label)), color(color), onTap(std::move(onTap)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  QString label;
  QColor color;
  std::function<void()> onTap;
};

// Two equal buttons 10 points apart, fading in with the card.
tk::ViewPtr clockButtonRow(tk::ViewPtr first, tk::ViewPtr second);

}  // namespace ui

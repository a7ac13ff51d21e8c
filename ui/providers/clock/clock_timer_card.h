#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/views/view.h"
#include "ui/providers/clock/clock_awareness_provider.h"

namespace ui {

// The title a timer shows and speaks: its own, or "Timer" when that is empty.
QString timerTitle(const ClockRunningTimer& timer);
// ", and 2 other timers running" (or "1 other timer"); empty for none.
QString otherTimersClause(std::size_t otherTimerCount);

// The expanded timer card: the countdown with its bar and the Cancel and
// Pause or Resume buttons, or the done face while the timer rings. Pause
// freezes the shown timer at once; a rebuild with a new timer record (the
// next snapshot) returns the card to the live countdown.
class TimerExpanded final : public tk::StatefulView {
 public:
  TimerExpanded(std::optional<ClockRunningTimer> timer, bool done, std::size_t otherTimerCount,
                std::function<void()> onPause, std::function<void()> onCancel, std::function<void()> onResume)
      : timer(std::move(timer)),
        done(done),
        otherTimerCount(otherTimerCount),
        onPause(std::move(onPause)),
        onCancel(std::move(onCancel)),
        onResume(std::move(onResume)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  std::optional<ClockRunningTimer> timer;
  bool done;
  std::size_t otherTimerCount;
  std::function<void()> onPause;
  std::function<void()> onCancel;
  std::function<void()> onResume;
};

// Title line, big countdown and the bar of the share still to run; the bar
// reaches each new fraction in 250 ms from the value it shows.
class TimerProgress final : public tk::StatelessView {
 public:
  TimerProgress(tk::Duration remaining, double fraction, QString title, std::size_t otherTimerCount)
      : remaining(remaining), fraction(fraction), title(std::move(title)), otherTimerCount(otherTimerCount) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  tk::Duration remaining;
  double fraction;
  QString title;
  std::size_t otherTimerCount;
};

}  // namespace ui

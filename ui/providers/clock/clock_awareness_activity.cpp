/*
 * Turns one snapshot of the Clock app into the collapsed and expanded faces of an activity. The
 * two builders capture the snapshot and the view by value, so a face shows the same data whenever
 * it is built, until a new activity takes its place. The stopwatch faces go through
 * stopwatchTicker, which hands them an elapsed time that moves on its own, while the collapsed
 * timer is plain fixed text. A snapshot without the stopwatch gives an empty stopwatch face.
 */
#include "ui/providers/clock/clock_awareness_activity.h"

#include <string>
#include <vector>

#include "toolkit/views/layout_views.h"
#include "toolkit/views/semantics.h"
#include "ui/providers/clock/clock_card_parts.h"
#include "ui/providers/clock/clock_stopwatch_card.h"
#include "ui/providers/clock/clock_timer_card.h"
#include "ui/providers/common/duration_format.h"

namespace ui {
namespace {

// A centred row of the collapsed face, 12 points in from each side.
tk::ViewPtr centredRow(std::vector<tk::ViewPtr> children) {
  tk::ViewPtr row = tk::make<tk::Row>(std::move(children), tk::MainAxisAlignment::center,
                                      tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
  return tk::make<tk::Padding>(tk::EdgeInsets::symmetric(12, 0), tk::make<tk::Center>(row));
}

// A face spoken as one label.
tk::ViewPtr spokenAs(tk::ViewPtr face, QString label, bool liveRegion) {
  // The children's own semantics are excluded, so the label must say everything the face shows;
  // callers write the time and the count of other timers into it.
  return tk::make<tk::Semantics>(std::move(face), tk::Semantics::Props{.label = std::move(label),
                                                                      .liveRegion = liveRegion,
                                                                      .excludeSemantics = true});
}

// Serves the timer faces, whose row and label are made together. The stopwatch calls centredRow
// and spokenAs apart, since its label changes while its row does not.
tk::ViewPtr collapsedRow(std::vector<tk::ViewPtr> children, QString label, bool liveRegion) {
  return spokenAs(centredRow(std::move(children)), std::move(label), liveRegion);
}

tk::ViewPtr gap(double width) { return tk::make<tk::SizedBox>(width, std::nullopt); }

// Two followers listen to the same elapsed time: the inner one rebuilds the digits, the outer one
// wraps the finished row in a new label.
tk::ViewPtr collapsedStopwatch(const ClockAwarenessSnapshot& snapshot) {
  // 1. Without a stopwatch the face is empty.
  if (!snapshot.stopwatch) return tk::SizedBox::shrink();
  // `elapsed` belongs to the ticker's state and the callback runs when that state builds, so views
  // made from it must stay below the ticker.
  return stopwatchTicker(*snapshot.stopwatch, [](tk::ValueListenable<tk::Duration>& elapsed) {
    const auto time = [](tk::Duration e) { return QString::fromStdString(formatStopwatchDuration(e)); };
    auto digits = tickingDigits(followElapsed(elapsed, [time](tk::Duration e) -> tk::ViewPtr {
      return tk::make<tk::Text>(time(e), clockTextStyle(15, 400, true), 1);
    }));
    // A tick builds the digits and the spoken label; the row between them
    // stays as it is.
    tk::ViewPtr row = centredRow({stopwatchGlyph(18), gap(8), tk::make<tk::Text>("Stopwatch", clockTextStyle(15), 1),
                                  gap(8), std::move(digits)});
    return followElapsed(elapsed, [row, time](tk::Duration e) {
      return spokenAs(row, "Stopwatch, " + time(e) + " elapsed.", false);
    });
  });
}

tk::ViewPtr collapsedTimer(const ClockAwarenessSnapshot& snapshot) {
  // 2. The first timer, else nothing.
  const ClockRunningTimer* timer = snapshot.soonest();
  if (!timer) return tk::SizedBox::shrink();
  const QString title = timerTitle(*timer);
  // Flexible makes the title give way in a narrow row, so that the glyph and the time keep their
  // room.
  tk::ViewPtr titleText = tk::make<tk::Flexible>(tk::make<tk::Text>(title, clockTextStyle(15), 1, true));
  // 3. Ringing.
  if (snapshot.isRinging) {
    // Only this label is a live region, which a screen reader announces without being focused on
    // it.
    return collapsedRow({timerGlyph(18), gap(8), titleText, gap(8), tk::make<tk::Text>("done", clockTextStyle(15), 1)},
                        title + " done.", true);
  }
  // 4. The time as received: this face changes only with the next snapshot.
  const QString time = QString::fromStdString(formatTimerDuration(timer->remaining));
  std::vector<tk::ViewPtr> row = {timerOutlineGlyph(18), gap(8), titleText, gap(8),
                                  tk::make<tk::Text>(time, clockTextStyle(15, 400, true), 1)};
  // Three timers give 2 here and a dim "+2" after the time; a single timer gives 0 and no mark.
  const std::size_t others = snapshot.otherTimerCount();
  if (others > 0) {
    row.push_back(gap(6));
    row.push_back(
        tk::make<tk::Text>("+" + QString::number(others), clockTextStyle(13, 400, false, kClockDimWhite), 1));
  }
  return collapsedRow(std::move(row), title + ", " + time + " remaining" + otherTimersClause(others) + ".", false);
}

tk::ViewPtr expandedFace(const ClockAwarenessSnapshot& snapshot, ClockAwarenessView view,
                         const std::function<void()>& onPause, const std::function<void()>& onCancel,
                         const std::function<void()>& onResume) {
  // 1. The timer card.
  if (view == ClockAwarenessView::timer) {
    // Stays empty without a timer: the card is still made then, unlike the collapsed face.
    std::optional<ClockRunningTimer> timer;
    if (const ClockRunningTimer* first = snapshot.soonest()) timer = *first;
    return tk::make<TimerExpanded>(std::move(timer), snapshot.isRinging, snapshot.otherTimerCount(), onPause,
                                   onCancel, onResume);
  }
  // 2. The stopwatch card.
  if (!snapshot.stopwatch) return tk::SizedBox::shrink();
  // A copy, because the lambdas below run after this call has returned.
  const ClockRunningStopwatch stopwatch = *snapshot.stopwatch;
  return stopwatchTicker(stopwatch, [stopwatch](tk::ValueListenable<tk::Duration>& elapsed) {
    return followElapsed(elapsed, [stopwatch](tk::Duration e) -> tk::ViewPtr {
      return tk::make<StopwatchExpanded>(stopwatch, e);
    });
  });
}

}  // namespace

// The callbacks come as cancel, pause, resume here but as pause, cancel, resume in expandedFace.
// They share one type, so the compiler would not notice a swap.
Activity buildClockAwarenessActivity(const ClockAwarenessSnapshot& snapshot, ClockAwarenessView view,
                                     std::int64_t generation, std::function<void()> onCancel,
                                     std::function<void()> onPause, std::function<void()> onResume) {
  Activity activity;
  activity.id = kClockAwarenessIdPrefix + std::to_string(generation);
  activity.priority = ActivityPriority::clock;
  activity.expandable = true;
  activity.showsHoldCue = true;
  activity.holdCueStyle = HoldCueStyle::standard();
  activity.collapsedBuilder = [snapshot, view](tk::BuildContext&, LifecycleState) {
    return view == ClockAwarenessView::timer ? collapsedTimer(snapshot) : collapsedStopwatch(snapshot);
  };
  activity.expandedBuilder = [snapshot, view, onPause, onCancel, onResume](tk::BuildContext&, LifecycleState) {
    return expandedFace(snapshot, view, onPause, onCancel, onResume);
  };
  return activity;
}

}  // namespace ui

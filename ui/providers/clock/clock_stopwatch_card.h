#pragma once

#include <memory>
#include <vector>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/views/view.h"
#include "ui/providers/clock/clock_awareness_provider.h"

namespace ui {

// The mark of a lap row.
enum class LapRank { none, fastest, slowest };

// One row of the lap table.
struct LapRow {
  int number{1};               // 1 for the first lap
  tk::Duration lapTime{0};     // this lap's own length
  tk::Duration cumulative{0};  // the total at the end of this lap
  LapRank rank{LapRank::none};

  friend bool operator==(const LapRow&, const LapRow&) = default;
};

// The rows of the lap table, oldest first: the completed laps, then the
// running one (elapsed less the laps, never below zero); only the last three
// are kept. Fastest and slowest are marked only from two laps on and only
// when they differ; equal times share the mark.
std::vector<LapRow> buildLapRows(const std::vector<tk::Duration>& laps, tk::Duration elapsed);

// The expanded stopwatch card: the time column, the lap table, and the Lap and
// Stop buttons.
class StopwatchExpanded final : public tk::StatefulView {
 public:
  StopwatchExpanded(ClockRunningStopwatch stopwatch, tk::Duration elapsed)
      : stopwatch(std::move(stopwatch)), elapsed(elapsed) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  ClockRunningStopwatch stopwatch;
  tk::Duration elapsed;
};

// The stopwatch's own ticking: every 30 ms, as hundredths show, `elapsed`
// takes the stopwatch's time. `builder` makes the face once per stopwatch it
// is given, not at each tick: the parts that show the time follow `elapsed`
// (`followElapsed`), so a tick builds only them.
using StopwatchFaceBuilder = std::function<tk::ViewPtr(tk::ValueListenable<tk::Duration>& elapsed)>;
tk::ViewPtr stopwatchTicker(const ClockRunningStopwatch& stopwatch, StopwatchFaceBuilder builder);

// A part of a stopwatch face built anew with each elapsed time.
tk::ViewPtr followElapsed(tk::ValueListenable<tk::Duration>& elapsed,
                          std::function<tk::ViewPtr(tk::Duration elapsed)> builder);

// What changes at each tick (the digits), in a layer of its own: a tick
// repaints them and leaves the glyph, the label and the pill around them.
tk::ViewPtr tickingDigits(tk::ViewPtr digits);

}  // namespace ui

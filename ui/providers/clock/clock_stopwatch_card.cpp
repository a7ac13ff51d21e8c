/*
 * Drives the stopwatch faces from one ticking value and lays out the expanded card. The state of
 * StopwatchTicker works out the elapsed time every 30 ms and publishes it in a notifier; the views
 * made by followElapsed listen to that and rebuild without the ticker itself being built again.
 * The expanded card receives the time as a plain value, and buildLapRows turns it and the laps
 * into at most three rows. The card's state keeps the parts that do not tick, along with the
 * feedback for its two buttons.
 */
#include "ui/providers/clock/clock_stopwatch_card.h"

#include <algorithm>
#include <numeric>

#include "toolkit/views/layout_views.h"
#include "toolkit/views/listenable_builder.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/semantics.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/clock/clock_card_parts.h"
#include "ui/providers/common/duration_format.h"
#include "ui/shell/surface/motion.h"

namespace ui {
namespace {

constexpr auto kStopwatchTick = std::chrono::milliseconds(30);
// Counts the running lap, so at most two completed laps are shown.
constexpr std::size_t kShownLapRows = 3;
const QColor kStopOrange = QColor::fromRgba(0xFFFF6B35);
const QColor kCaptionGrey = QColor::fromRgba(0x61FFFFFF);  // 38 %
const QColor kFastestGreen = QColor::fromRgba(0xFF32D74B);
const QColor kSlowestRed = QColor::fromRgba(0xFFFF453A);

QString stopwatchText(tk::Duration d) { return QString::fromStdString(formatStopwatchDuration(d)); }

QColor rankColor(LapRank rank) {
  switch (rank) {
    case LapRank::fastest: return kFastestGreen;
    case LapRank::slowest: return kSlowestRed;
    case LapRank::none: break;
  }
  return kClockWhite;
}

// Three cells in the column ratio 22 : 39 : 39.
tk::ViewPtr lapRowLayout(tk::ViewPtr number, tk::ViewPtr lapTime, tk::ViewPtr total) {
  return tk::make<tk::Row>(std::vector<tk::ViewPtr>{tk::make<tk::Expanded>(std::move(number), 22),
                                                    tk::make<tk::Expanded>(std::move(lapTime), 39),
                                                    tk::make<tk::Expanded>(std::move(total), 39)});
}

// Takes the rows oldest first, as buildLapRows returns them: laps 3, 4 and 5 appear as 5, 4, 3
// under the captions.
tk::ViewPtr lapTable(const std::vector<LapRow>& rows) {
  if (rows.empty()) return tk::SizedBox::shrink();
  const tk::TextStyle caption = clockTextStyle(9, 400, false, kCaptionGrey);
  std::vector<tk::ViewPtr> lines = {tk::make<tk::Padding>(
      tk::EdgeInsets::only(8, 0, 4, 2),
      lapRowLayout(tk::Text::singleLine("Lap", caption), tk::Text::singleLine("Split", caption, tk::TextAlign::right),
                   tk::Text::singleLine("Total", caption, tk::TextAlign::right)))};
  // Newest first: the running lap on top, the only row that ticks.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const QColor color = rankColor(row->rank);
    tk::ViewPtr line = tk::make<tk::Padding>(
        tk::EdgeInsets::only(8, 1, 4, 1),
        lapRowLayout(tk::Text::singleLine(QString::number(row->number), clockTextStyle(11, 400, false, color)),
                     tk::Text::singleLine(stopwatchText(row->lapTime), clockTextStyle(11, 400, true, color),
                                          tk::TextAlign::right),
                     tk::Text::singleLine(stopwatchText(row->cumulative), clockTextStyle(11, 400, true, color),
                                          tk::TextAlign::right)));
    // The running lap gets a repaint boundary of its own, so its changing digits leave the
    // completed rows unpainted.
    lines.push_back(row == rows.rbegin() ? tickingDigits(std::move(line)) : std::move(line));
  }
  return tk::make<tk::Column>(std::move(lines), tk::MainAxisAlignment::center, tk::CrossAxisAlignment::stretch);
}

// The glyph and the caption above the time, made once per card.
std::vector<tk::ViewPtr> stopwatchCaption() {
  return {tk::make<StagedIcon>(stopwatchGlyph(18)), tk::make<tk::SizedBox>(std::nullopt, 3.0),
          tk::make<StagedText>(
              tk::make<tk::Text>("Stopwatch", clockTextStyle(11, 600), 1, false, tk::TextAlign::center)),
          tk::make<tk::SizedBox>(std::nullopt, 4.0)};
}

// The caption is taken by value because the time is appended to it; the list kept by the card's
// state must stay as it is for the next tick.
tk::ViewPtr stopwatchTimeColumn(std::vector<tk::ViewPtr> caption, tk::Duration elapsed) {
  // The column has less than a third of the width, so a time too long for it is scaled down to
  // fit.
  caption.push_back(tk::make<StagedText>(tickingDigits(
      tk::make<tk::ScaleDownBox>(tk::make<tk::Text>(stopwatchText(elapsed), clockTextStyle(17, 300, true), 1)))));
  return tk::make<tk::Column>(std::move(caption), tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center);
}

class StopwatchExpandedState final : public tk::State<StopwatchExpanded> {
 public:
  // A press changes nothing on the card by itself: the answer to Lap or Stop feeds only the
  // failure note, and a new lap appears once a snapshot brings it.
  void initState() override {
    feedback_ = std::make_unique<ClockCommandFeedback>([this] { setState(); });
    // The parts that do not tick are made once: each tick hands the same
    // views back, and they are neither built nor painted again.
    caption_ = stopwatchCaption();
    divider_ = tk::make<tk::ColoredBox>(kClockTranslucentWhite, tk::make<tk::SizedBox>(std::nullopt, 1.0));
    // Neither button touches the shell.
    buttons_ = clockButtonRow(
        tk::make<StopwatchActionButton>("Lap", kClockTranslucentWhite,
                                        [this] { feedback_->watch(ClockAwarenessControl::lap()); }),
        tk::make<StopwatchActionButton>("Stop", kStopOrange,
                                        [this] { feedback_->watch(ClockAwarenessControl::stop()); }));
  }
  // Destroys the guard inside the feedback, so an answer still on its way no longer reaches this
  // state.
  void dispose() override { feedback_.reset(); }

  // Runs on each tick: expandedFace makes a new StopwatchExpanded with the later time, and this
  // state lives on across them.
  tk::ViewPtr build(tk::BuildContext&) override {
    // 1.
    const std::vector<LapRow> rows = buildLapRows(view().stopwatch.laps, view().elapsed);
    // 2. The time at 30 %, the laps at 70 %.
    tk::ViewPtr top = tk::make<tk::Row>(std::vector<tk::ViewPtr>{
        tk::make<tk::Expanded>(stopwatchTimeColumn(caption_, view().elapsed), 30),
        tk::make<tk::Expanded>(tk::make<StagedText>(lapTable(rows)), 70),
    });
    std::vector<tk::ViewPtr> layers = {tk::make<tk::Padding>(
        tk::EdgeInsets::only(16, 10, 16, 8),
        tk::make<tk::Column>(
            std::vector<tk::ViewPtr>{
                tk::make<tk::Expanded>(top),
                // 3. and 4. The divider and the buttons, made once.
                tk::make<tk::SizedBox>(std::nullopt, 6.0),
                divider_,
                tk::make<tk::SizedBox>(std::nullopt, 6.0),
                buttons_,
            },
            tk::MainAxisAlignment::start, tk::CrossAxisAlignment::stretch))};
    // 5.
    if (feedback_->failing())
      layers.push_back(tk::make<tk::Positioned>(tk::Positioned::Edges{.left = 0, .right = 0, .bottom = 0},
                                                clockFailureStrip()));
    // 6. The running lap is always the last row.
    const LapRow& last = rows.back();
    // rows.back() needs a row, which buildLapRows supplies even without laps. Laps of 10 s and 20
    // s at 45 s elapsed are spoken as lap 3 with a split of 15 s.
    const QString label = "Stopwatch, " + stopwatchText(view().elapsed) + " elapsed, lap " +
                          QString::number(last.number) + ", split " + stopwatchText(last.lapTime) + ".";
    // The children's semantics are not excluded here, unlike in the collapsed face, so the two
    // buttons stay reachable one by one.
    return tk::make<tk::Semantics>(tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand),
                                   tk::Semantics::Props{.label = label});
  }

 private:
  std::unique_ptr<ClockCommandFeedback> feedback_;
  std::vector<tk::ViewPtr> caption_;
  tk::ViewPtr divider_;
  tk::ViewPtr buttons_;
};

class StopwatchTicker final : public tk::StatefulView {
 public:
  StopwatchTicker(ClockRunningStopwatch stopwatch, StopwatchFaceBuilder builder)
      : stopwatch(std::move(stopwatch)), builder(std::move(builder)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  ClockRunningStopwatch stopwatch;
  StopwatchFaceBuilder builder;
};

class StopwatchTickerState final : public tk::State<StopwatchTicker> {
 public:
  void initState() override {
    // Comes before the timer starts, so the first build already has the real time and does not
    // show zero for a tick.
    sync();
    tick_ = tk::Timer::periodic(kStopwatchTick, [this] { sync(); });
  }
  // Another stopwatch (a lap, a new snapshot) shows at once, in a new face.
  void didUpdateView(const StopwatchTicker&) override { sync(); }
  void dispose() override { tick_.cancel(); }
  // The builder gets the notifier itself, not a time, so a tick does not bring the ticker back
  // here. The views it makes hold on to `elapsed_` and must not outlive this state.
  tk::ViewPtr build(tk::BuildContext&) override { return view().builder ? view().builder(elapsed_) : nullptr; }

 private:
  // Works from the wall clock instead of adding 30 ms per tick, so late or missed ticks do not add
  // up to an error.
  void sync() { elapsed_.setValue(view().stopwatch.currentElapsed()); }

  tk::ValueNotifier<tk::Duration> elapsed_;
  tk::Timer tick_;
};

std::unique_ptr<tk::StateBase> StopwatchTicker::createState() const { return std::make_unique<StopwatchTickerState>(); }

}  // namespace

// Laps of 12, 10 and 15 s at 40 s elapsed sum to 37 s, so the running lap is 3 s. Lap 2 is fastest
// and lap 3 slowest, and of the four rows the last three are returned: lap 2 with a total of 22 s,
// lap 3 with 37 s and lap 4 with 40 s.
std::vector<LapRow> buildLapRows(const std::vector<tk::Duration>& laps, tk::Duration elapsed) {
  // 1. The running lap.
  const tk::Duration sum = std::accumulate(laps.begin(), laps.end(), tk::Duration::zero(), saturatingAdd);
  // Laps that reach or pass the elapsed time give zero, not a negative lap. With a negative sum
  // the subtraction could overflow, so that case gives the maximum; its test adds the negative sum
  // to the maximum, which cannot overflow.
  const tk::Duration running = sum >= elapsed                                             ? tk::Duration::zero()
                               : sum < tk::Duration::zero() && elapsed > tk::Duration::max() + sum ? tk::Duration::max()
                                                                                                   : elapsed - sum;
  // 2. Marks only from two laps that are not all alike.
  std::optional<tk::Duration> fastest;
  std::optional<tk::Duration> slowest;
  // A single lap, or laps all of one length, would be fastest and slowest at once.
  if (laps.size() >= 2) {
    const auto [low, high] = std::minmax_element(laps.begin(), laps.end());
    if (*low != *high) {
      fastest = *low;
      slowest = *high;
    }
  }
  // 3. The completed laps.
  std::vector<LapRow> rows;
  tk::Duration cumulative = tk::Duration::zero();
  for (std::size_t i = 0; i < laps.size(); ++i) {
    // Runs over all laps before the rows are cut, so the rows that remain keep their true numbers
    // and totals.
    cumulative = saturatingAdd(cumulative, laps[i]);
    // Compares lengths, not positions, so ties share a mark: of 10, 10 and 15 s the first two are
    // both fastest. An empty optional equals no lap, which leaves the rank at none.
    const LapRank rank = laps[i] == fastest ? LapRank::fastest : laps[i] == slowest ? LapRank::slowest : LapRank::none;
    rows.push_back(LapRow{static_cast<int>(i + 1), laps[i], cumulative, rank});
  }
  // 4. The running lap.
  rows.push_back(LapRow{static_cast<int>(laps.size() + 1), running, elapsed, LapRank::none});
  // 5. The last three.
  if (rows.size() > kShownLapRows) rows.erase(rows.begin(), rows.end() - kShownLapRows);
  return rows;
}

std::unique_ptr<tk::StateBase> StopwatchExpanded::createState() const {
  return std::make_unique<StopwatchExpandedState>();
}

tk::ViewPtr stopwatchTicker(const ClockRunningStopwatch& stopwatch, StopwatchFaceBuilder builder) {
  return tk::make<StopwatchTicker>(stopwatch, std::move(builder));
}

// Keeps the address of `elapsed`, so the notifier must outlive the view; the faces meet this by
// staying below the ticker that owns it.
tk::ViewPtr followElapsed(tk::ValueListenable<tk::Duration>& elapsed,
                          std::function<tk::ViewPtr(tk::Duration elapsed)> builder) {
  return tk::make<tk::ValueListenableBuilder<tk::Duration>>(
      &elapsed, [builder = std::move(builder)](tk::BuildContext&, const tk::Duration& time, const tk::ViewPtr&) {
        return builder(time);
      });
}

// Lets the digits be painted alone; without the boundary their surroundings could be painted again
// with each tick, about 33 times a second.
tk::ViewPtr tickingDigits(tk::ViewPtr digits) { return tk::make<tk::RepaintBoundary>(std::move(digits)); }

}  // namespace ui

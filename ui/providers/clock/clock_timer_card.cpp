/*
 * Draws the expanded timer card and holds the little state behind its buttons. While the view
 * brings a timer record, a 100 ms rebuild works out the remaining time and the bar's fraction from
 * the clock; without one, the last kept copy is drawn standing still, and with neither the card is
 * empty. A button changes the local state first, then calls the view's callback, then sends the
 * host command and hands its outcome to the feedback object. A new record overrides a pause made
 * here.
 */
#include "ui/providers/clock/clock_timer_card.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/semantics.h"
#include "ui/providers/clock/clock_card_parts.h"
#include "ui/providers/common/duration_format.h"
#include "ui/shell/surface/motion.h"

namespace ui {
namespace {

constexpr auto kTimerTick = std::chrono::milliseconds(100);
// Longer than one tick, so while the timer runs each new fraction arrives before the last ease has
// ended and the bar keeps moving instead of stepping.
constexpr auto kBarEase = std::chrono::milliseconds(250);
const QColor kTimerOrange = QColor::fromRgba(0xFFFF9F0A);
const QColor kResumeGreen = QColor::fromRgba(0xFF6BC96B);

QString qs(const std::string& text) { return QString::fromStdString(text); }

class ProgressBarPainter final : public tk::CustomPainter {
 public:
  // Clamped so that a fraction outside the range cannot draw past the track: 1.2 paints a full
  // bar, -0.1 none.
  explicit ProgressBarPainter(double fraction) : fraction_(std::clamp(fraction, 0.0, 1.0)) {}
  void paint(QPainter& painter, QSizeF size) const override {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = std::min(4.0, size.height() / 2);
    painter.setBrush(kClockTranslucentWhite);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    const double width = size.width() * fraction_;
    if (width <= 0) return;
    // The corner radius shrinks with the fill so that its corners stay round. On a bar 7 high the
    // track's radius is 3.5; a fill only 4 wide gets 2.
    const double fillRadius = std::min(radius, width / 2);
    painter.setBrush(kTimerOrange);
    painter.drawRoundedRect(QRectF(0, 0, width, size.height()), fillRadius, fillRadius);
  }
  // The fraction is the only thing that differs between two painters, as the colours are
  // constants. The cast relies on the old painter being of this same class.
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const ProgressBarPainter&>(old).fraction_ != fraction_;
  }

 private:
  double fraction_;
};

class TimerExpandedState final : public tk::State<TimerExpanded> {
 public:
  // The callback rebuilds the card, which is how the failure strip in build() comes and goes. It
  // captures this state, so dispose() releases the feedback object.
  void initState() override { feedback_ = std::make_unique<ClockCommandFeedback>([this] { setState(); }); }

  void didUpdateView(const TimerExpanded& old) override {
    // A new timer record is the next snapshot: the card follows the host
    // again. The same record handed down again (the shell rebuilding for
    // another reason) is no news and keeps a pause just made.
    if (view().timer && view().timer != old.timer) {
      // The copy also keeps the card filled if a later view brings no timer, since shownTimer()
      // then falls back to it.
      frozen_ = view().timer;
      paused_ = false;
    }
  }

  void dispose() override { feedback_.reset(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    // 1. The timer shown.
    const ClockRunningTimer* shown = shownTimer();
    // Past this point a view without a timer means that frozen_ holds one, which the dereference
    // in the still branch below relies on.
    if (!shown) return tk::SizedBox::shrink();
    // 2.
    const QString title = timerTitle(*shown);
    // 3. Ringing: no countdown, no buttons.
    if (view().done) return doneFace(title);

    // 4. and 5. The frozen copy stands still; a live timer ticks.
    tk::ViewPtr progress;
    // The view's record alone decides between ticking and standing still; paused_ only picks the
    // button.
    if (view().timer) {
      // Copied for the closure, which runs at later ticks and must not reach into a view that may
      // have been replaced by then.
      const ClockRunningTimer live = *view().timer;
      const std::size_t others = view().otherTimerCount;
      // The countdown and its bar move on their own, in a layer of their own.
      progress = tk::make<tk::RepaintBoundary>(
          tk::make<PeriodicRebuild>(kTimerTick, [live, title, others](tk::BuildContext&) -> tk::ViewPtr {
            // One reading of the clock serves both values, so the digits and the bar show the same
            // instant.
            const tk::WallTime now = tk::Scheduler::instance().now();
            return tk::make<TimerProgress>(live.currentRemaining(now), live.progressFraction(now), title, others);
          }));
    } else {
      progress = tk::make<TimerProgress>(frozen_->remaining, frozen_->progressFraction(), title, view().otherTimerCount);
    }

    // 6. The buttons.
    tk::ViewPtr buttons = clockButtonRow(
        tk::make<StopwatchActionButton>("Cancel", kClockTranslucentWhite, [this] { cancel(); }),
        paused_ ? tk::make<StopwatchActionButton>("Resume", kResumeGreen, [this] { resume(); })
                : tk::make<StopwatchActionButton>("Pause", kTimerOrange, [this] { pause(); }));

    std::vector<tk::ViewPtr> layers = {tk::make<tk::Padding>(
        tk::EdgeInsets::only(16, 10, 16, 8),
        tk::make<tk::Column>(std::vector<tk::ViewPtr>{progress, tk::make<tk::SizedBox>(std::nullopt, 6.0), buttons},
                             tk::MainAxisAlignment::start, tk::CrossAxisAlignment::stretch, tk::MainAxisSize::min))};
    // 7. The note that the Clock app is out of reach.
    if (feedback_->failing())
      layers.push_back(tk::make<tk::Positioned>(tk::Positioned::Edges{.left = 0, .right = 0, .bottom = 0},
                                                clockFailureStrip()));
    // 8.
    const QString label = title + ", " + QString::fromStdString(formatTimerDuration(shown->remaining)) +
                          " remaining" + otherTimersClause(view().otherTimerCount) + ".";
    // The label is made when the card itself is built, outside the ticking part, from the record's
    // stored remaining time, so it does not change at every tick. With 90 s left and one other
    // timer it reads "Tea, 00:01:30 remaining, and 1 other timer running."
    return tk::make<tk::Semantics>(tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand),
                                   tk::Semantics::Props{.label = label});
  }

 private:
  tk::ViewPtr doneFace(const QString& title) const {
    tk::ViewPtr column = tk::make<tk::Column>(
        std::vector<tk::ViewPtr>{
            timerGlyph(22),
            tk::make<tk::Text>(title, clockTextStyle(13, 600), 1, true, tk::TextAlign::center),
            tk::make<tk::Text>("done", clockTextStyle(20, 300), 1, false, tk::TextAlign::center),
        },
        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center);
    // The label replaces the texts inside, which would otherwise be read a second time; as a live
    // region it is announced when the face appears.
    return tk::make<tk::Semantics>(
        tk::make<tk::Padding>(tk::EdgeInsets::only(16, 10, 16, 8), column),
        tk::Semantics::Props{.label = title + " done.", .liveRegion = true, .excludeSemantics = true});
  }

  // The given timer, else the frozen copy.
  const ClockRunningTimer* shownTimer() const {
    // The pointer leads into the view or into frozen_, so it must not be used after either has
    // been replaced.
    return view().timer ? &*view().timer : (frozen_ ? &*frozen_ : nullptr);
  }

  void pause() {
    if (view().done) return;
    const ClockRunningTimer* shown = shownTimer();
    if (!shown) return;
    // Built before setState because `shown` may point into frozen_ itself. It stores the time left
    // at the press, not the record's older figure, as the still branch of build() shows
    // `remaining` unchanged.
    ClockRunningTimer frozen{shown->id, shown->currentRemaining(), shown->title, shown->duration, std::nullopt};
    setState([&] {
      frozen_ = std::move(frozen);
      paused_ = true;
    });
    // The callback is copied out of the view first, so it outlives the call even if that call
    // brings the card a new view. An empty one is skipped.
    if (auto onPause = view().onPause) onPause();
    feedback_->watch(ClockAwarenessControl::pauseTimer());
  }

  // frozen_ is kept, so a card without a live timer goes on showing the frozen time, now with the
  // Pause button, until the next record arrives.
  void resume() {
    setState([&] { paused_ = false; });
    if (auto onResume = view().onResume) onResume();
    // The host toggles: the same press resumes.
    feedback_->watch(ClockAwarenessControl::pauseTimer());
  }

  // Dropping the copy empties the card unless the view still brings a timer; without that, the
  // cancelled countdown would stay on show.
  void cancel() {
    setState([&] {
      paused_ = false;
      frozen_.reset();
    });
    if (auto onCancel = view().onCancel) onCancel();
    feedback_->watch(ClockAwarenessControl::cancelTimer());
  }

  std::optional<ClockRunningTimer> frozen_;
  // What the last press here implies, not what the host has confirmed; a new timer record clears
  // it.
  bool paused_{false};
  std::unique_ptr<ClockCommandFeedback> feedback_;
};

}  // namespace

QString timerTitle(const ClockRunningTimer& timer) { return timer.title.empty() ? "Timer" : qs(timer.title); }

QString otherTimersClause(std::size_t count) {
  if (count == 0) return {};
  return ", and " + QString::number(count) + " other timer" + (count == 1 ? "" : "s") + " running";
}

std::unique_ptr<tk::StateBase> TimerExpanded::createState() const { return std::make_unique<TimerExpandedState>(); }

tk::ViewPtr TimerProgress::build(tk::BuildContext&) const {
  // 1. Icon, title and the count of other timers.
  std::vector<tk::ViewPtr> titleRow = {
      tk::make<StagedIcon>(timerOutlineGlyph(16)), tk::make<tk::SizedBox>(7.0, std::nullopt),
      tk::make<tk::Flexible>(
          tk::make<StagedText>(tk::make<tk::Text>(title, clockTextStyle(13, 600), 1, true)))};
  if (otherTimerCount > 0) {
    titleRow.push_back(tk::make<tk::SizedBox>(6.0, std::nullopt));
    titleRow.push_back(tk::make<StagedText>(
        tk::make<tk::Text>("+" + QString::number(otherTimerCount), clockTextStyle(12, 400, false, kClockDimWhite), 1)));
  }
  // 2. The countdown.
  tk::ViewPtr countdown = tk::make<tk::Text>(QString::fromStdString(formatTimerDuration(remaining)),
                                             clockTextStyle(28, 300, true), 1, false, tk::TextAlign::center);
  // 3. The bar eases to each new fraction from the one it shows.
  tk::ViewPtr bar = tk::make<tk::TweenAnimationBuilder<double>>(
      fraction, kBarEase, [](tk::BuildContext&, const double& shown, const tk::ViewPtr&) -> tk::ViewPtr {
        // `shown` is the eased value on its way to `fraction`, so the painter is made anew for
        // each step of the ease.
        return tk::make<tk::CustomPaint>(std::make_shared<ProgressBarPainter>(shown),
                                         tk::make<tk::SizedBox>(std::nullopt, 7.0));
      });
  // Stretching gives the bar its width, since its box sets only a height.
  return tk::make<tk::Column>(
      std::vector<tk::ViewPtr>{
          tk::make<tk::Row>(std::move(titleRow), tk::MainAxisAlignment::center),
          tk::make<tk::SizedBox>(std::nullopt, 4.0),
          countdown,
          tk::make<tk::SizedBox>(std::nullopt, 6.0),
          bar,
      },
      tk::MainAxisAlignment::start, tk::CrossAxisAlignment::stretch, tk::MainAxisSize::min);
}

}  // namespace ui

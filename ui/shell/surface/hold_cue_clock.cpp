/*
 * Works out how the hold line looks at any moment from two animations: drain, which falls from 1
 * to 0 as the deadline nears, and hold, which goes to 1 while the pointer rests on the pill and
 * back to 0 after. schedule sets the drain from the time left, and update changes the
 * configuration and starts it anew where needed. line blends both values into opacity, scale and
 * width, which paintHoldCueLine draws.
 */
#include "ui/shell/surface/hold_cue_clock.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>

#include "ui/shell/surface/spring_curve.h"

namespace ui {
namespace {

constexpr double kLineHeight = 1.5;

double wholeMs(tk::Duration d) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

void paintHoldCueLine(QPainter& painter, QSizeF size, const HoldCueLine& line, bool compact) {
  const double alpha = std::clamp(line.alpha, 0.0, 1.0);
  // Written as negated comparisons so that NaN also ends here.
  if (!(alpha > 0) || !(line.width > 0) || !(line.scaleX > 0)) return;
  const double bottomInset = compact ? 2.0 : 2.5;
  const double width = line.width * line.scaleX;
  // Centred, so a shrinking scale draws the line in from both ends. In a compact pill 36 high, the
  // bar's top is at 36 - 2 - 1.5 = 32.5.
  const QRectF bar(size.width() / 2 - width / 2, size.height() - bottomInset - kLineHeight, width, kLineHeight);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(1, 1, 1, alpha));
  // The corners are rounded before the horizontal scale, as on the unscaled bar.
  const double rx = std::min(0.75 * line.scaleX, width / 2);
  QPainterPath path;
  path.addRoundedRect(bar, rx, 0.75);
  painter.drawPath(path);
  painter.restore();
}

HoldCueClock::HoldCueClock(HoldCueConfig config, std::function<void()> onWindowOpened, tk::TickerProvider& vsync,
                           tk::Scheduler& scheduler)
    : config_(std::move(config)),
      onWindowOpened_(std::move(onWindowOpened)),
      scheduler_(scheduler),
      drain_(tk::AnimationController::create(tk::AnimationController::Options{}, vsync)),
      hold_(tk::AnimationController::create(
          tk::AnimationController::Options{tk::Duration(0), std::nullopt, config_.held ? 1.0 : 0.0}, vsync)) {
  schedule();
}

HoldCueClock::~HoldCueClock() {
  // The timer's callback uses this object, so it must not fire any more.
  drainStart_.cancel();
  drain_->dispose();
  hold_->dispose();
}

// The view's own span wins over the style's, and the default serves when neither is set.
tk::Duration HoldCueClock::span() const {
  if (config_.span) return *config_.span;
  if (config_.style.span) return *config_.style.span;
  return kDefaultSpan;
}

bool HoldCueClock::inWindow() const {
  // Stays true once the deadline has passed, as the time left is then negative.
  return config_.deadline && *config_.deadline - scheduler_.now() <= span();
}

void HoldCueClock::schedule() {
  // 1.
  drainStart_.cancel();
  drain_->stop();
  // 2.
  if (!config_.deadline || config_.held) return;
  // 3.
  const tk::Duration left = *config_.deadline - scheduler_.now();
  if (left <= tk::Duration::zero()) {
    drain_->setValue(0);
    return;
  }
  // With a span of 3 s and 5 s left, the line waits full for 2 s and then drains; with 2 s left it
  // starts at once from 2/3.
  if (span() < left) {
    drain_->setValue(1);
    drainStart_ = tk::Timer::singleShot(
        left - span(),
        [this] {
          drainStart_ = tk::Timer();
          startDrain(span());
          if (onWindowOpened_) onWindowOpened_();
        },
        scheduler_);
  } else {
    startDrain(left);
  }
}

void HoldCueClock::startDrain(tk::Duration duration) {
  const tk::Duration full = span();
  // A span of zero would make the division below fail, so the drain counts as finished.
  if (full <= tk::Duration::zero()) {
    drain_->setValue(0);
    return;
  }
  // Starting part way through the span keeps the rate of one full span: a
  // reverse run from d / span takes d.
  drain_->setDuration(full);
  drain_->setReverseDuration(std::nullopt);
  // With a span of 4 s and 1 s left, the value starts at 0.25 and reaches 0 after 1 s. It has to
  // be set before the reverse run, which starts from it.
  drain_->setValue(static_cast<double>(duration.count()) / static_cast<double>(full.count()));
  (void)drain_->reverse();
}

void HoldCueClock::update(const HoldCueConfig& next) {
  // Copied first, because span() and schedule read config_ and need the new values, while the
  // comparisons need the old ones.
  const HoldCueConfig old = config_;
  config_ = next;
  if (old.held != next.held) {
    if (next.held) {
      if (next.style.holdIn) {
        (void)hold_->animateTo(1.0, *next.style.holdIn, std::make_shared<SpringCurve>(*next.style.holdIn));
      } else {
        hold_->setValue(1.0);
      }
    } else if (next.style.holdOut) {
      (void)hold_->animateBack(0.0, *next.style.holdOut, tk::Curves::easeOut);
    } else {
      hold_->setValue(0.0);
    }
  }
  // A change of style alone does not restart the drain; line reads the new style at its next call.
  if (old.deadline == next.deadline && old.held == next.held && old.span == next.span) return;
  schedule();
}

// Tells whether the line's look depends on the animation values, and so has to match the branches
// of lineOrInvisible. A held line without a fade-in is fixed. Under reduced motion without a held
// opacity, only a held line follows.
bool HoldCueClock::followsAnimations(bool reducedMotion) const {
  if (reducedMotion && config_.style.reducedMotionHeldAlpha) return true;
  if (config_.held && !config_.style.holdIn) return false;
  return !reducedMotion || config_.held;
}

std::optional<HoldCueLine> HoldCueClock::line(bool compact, bool reducedMotion) const {
  // A line that would not show (no opacity or no length) is no line.
  auto line = lineOrInvisible(compact, reducedMotion);
  if (line && (!(line->alpha > 0) || !(line->scaleX * line->width > 0))) return std::nullopt;
  return line;
}

std::optional<HoldCueLine> HoldCueClock::lineOrInvisible(bool compact, bool reducedMotion) const {
  const HoldCueStyle& style = config_.style;
  // 1.
  if (!config_.deadline) return std::nullopt;
  // 2.
  const double w = compact ? style.compactWidth : style.width;
  const double heldWidth = w * style.heldScale + style.heldExtra;
  const bool window = inWindow();
  // 3. A still line that can still show the held look.
  if (reducedMotion && style.reducedMotionHeldAlpha) {
    const double h = hold_->value();
    if (!window && h == 0) return std::nullopt;
    const double a = window ? style.reducedMotionAlpha : 0.0;
    // Moves from the still opacity, or 0 outside the window, to the held one: from 0.3 to 0.9 with
    // h at 0.5 gives 0.6.
    return HoldCueLine{a + (*style.reducedMotionHeldAlpha - a) * h, 1.0, style.reducedMotionWidth};
  }
  // 4.
  if (config_.held && !style.holdIn) return HoldCueLine{style.heldAlpha, 1.0, heldWidth};
  // 5.
  if (!reducedMotion || config_.held) {
    const double h = hold_->value();
    // Outside the window the line shows only while held or while the hold fades out.
    if (!window && h == 0 && !config_.held) return std::nullopt;
    const double v = std::clamp(drain_->value(), 0.0, 1.0);
    const double spanMs = wholeMs(span());
    // At least 1 ms, so that a fade of zero does not divide by zero.
    const double fadeInMs = std::max(1.0, wholeMs(style.fadeIn));
    const double fadeOutMs = std::max(1.0, wholeMs(style.fadeOut));
    // (1 - v) * spanMs is the time since the drain began and spanMs * v the time left. With a span
    // of 4000 ms, v at 0.75 and a fade-in of 2000 ms, 1000 ms have passed and fin is 0.5.
    const double fin = std::clamp((1 - v) * spanMs / fadeInMs, 0.0, 1.0);
    const double fout = std::clamp(spanMs * v / fadeOutMs, 0.0, 1.0);
    const double alpha0 = window ? style.drainAlpha * fin * fout : 0.0;
    const double scale0 = window ? v : 0.0;
    // At h = 0 this is the plain drain, at h = 1 the full held line; in between all three values
    // move together, so a hold grows out of wherever the drain stood.
    return HoldCueLine{alpha0 + (style.heldAlpha - alpha0) * h, scale0 + (1 - scale0) * h, w + (heldWidth - w) * h};
  }
  // 6.
  if (!window) return std::nullopt;
  return HoldCueLine{style.reducedMotionAlpha, 1.0, style.reducedMotionWidth};
}

}  // namespace ui

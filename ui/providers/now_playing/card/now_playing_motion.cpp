/*
 * Holds the moving parts of the card: a line of text that scrolls when it doesn't fit, an
 * indicator that morphs between forms, and a swap that slides or scales one child out for another.
 * Each state owns one animation controller, creates it in initState and disposes of it in dispose.
 * Frames are computed from the controller's value by plain functions such as maskedLine, barRects
 * and frame. With reduced motion the text and the bars stand still, and the swap becomes a plain
 * fade.
 */
#include "ui/providers/now_playing/card/now_playing_motion.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/filter_views.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/tooltip.h"

namespace ui {
namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// ---- MarqueeText ----

// The line at its full width, moved left by `offset`, cut to `width` and
// faded at each end that hides text.
tk::ViewPtr maskedLine(const MarqueeText& view, QSizeF line, double width, double offset, double overflow) {
  // An end is faded only while more than kFitSlack of text is hidden there: at offset 0 the start
  // stays sharp, and at the full overflow the end does.
  const double lead = offset > MarqueeText::kFitSlack ? MarqueeText::kLeadingFade : 0.0;
  const double trail = offset < overflow - MarqueeText::kFitSlack ? MarqueeText::kTrailingFade : 0.0;
  const QColor opaque(0, 0, 0, 255);
  const QColor clear(0, 0, 0, 0);
  // With both fades off, the stops are 0, 0, 1 and 1 and all four colours are opaque, so the mask
  // leaves the line whole. Both fades are turned from pixels into fractions of the visible width.
  const tk::Gradient fade =
      tk::Gradient::linear({lead > 0 ? clear : opaque, opaque, opaque, trail > 0 ? clear : opaque},
                           tk::Alignment::centerLeft(), tk::Alignment::centerRight(),
                           {0.0, lead / width, 1.0 - trail / width, 1.0});
  // A Text in a bounded box would break at a word: the line is laid out at
  // its own width and shifted under the clip instead.
  auto full = tk::OverflowBox::exactly(QSizeF(std::ceil(line.width()) + 1.0, line.height()),
                                       tk::Text::singleLine(view.text, view.style), tk::Alignment::centerLeft());
  auto shifted = tk::Transform::translate(-offset, 0.0, std::move(full));
  return tk::make<tk::SizedBox>(width, line.height(), tk::make<tk::GradientMask>(fade, std::move(shifted)));
}

class MarqueeTextState final : public tk::State<MarqueeText> {
 public:
  void initState() override {
    // The duration given here is only a start value; startDwell and the status listener set their
    // own before each run.
    scroll_ = tk::AnimationController::create(MarqueeText::kShortestScroll);
    scroll_->addStatusListener([this](tk::AnimationStatus status) {
      // Only the end of the way out arms the timer. The line then rests for kPause at its far end
      // and runs back to the beginning.
      if (status != tk::AnimationStatus::completed) return;
      returnTimer_ = tk::Timer::singleShot(MarqueeText::kPause, [this] {
        if (!mounted()) return;
        scroll_->setDuration(MarqueeText::kReturn);
        (void)scroll_->reverse();
      });
    });
  }

  void didUpdateView(const MarqueeText& old) override {
    if (old.text == view().text && old.style == view().style) return;
    // Another line starts from its beginning.
    dwellTimer_.cancel();
    returnTimer_.cancel();
    // The jump to 0 shows the new line from its start instead of at the offset the old one had
    // reached.
    scroll_->setValue(0.0);
  }

  void dispose() override {
    // Both timers capture this state and are cancelled before the controller they would drive is
    // disposed of.
    dwellTimer_.cancel();
    returnTimer_.cancel();
    scroll_->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    return tk::make<tk::LayoutBuilder>(
        [this](tk::BuildContext&, const tk::BoxConstraints& constraints) { return buildFor(constraints); });
  }

 private:
  tk::ViewPtr buildFor(const tk::BoxConstraints& constraints) {
    const MarqueeText& v = view();
    // The same line in the same width is the view already shown: a rebuild
    // of the card around it neither measures the text nor builds it again.
    const Shape shape{v.text, v.style, constraints.maxWidth, tk::MotionSettings::reduceMotion()};
    // buildLine also sets overflow_. Reusing the built view is sound because overflow_ depends on
    // nothing beyond what Shape compares.
    if (!built_ || shape != builtShape_) {
      built_ = buildLine(constraints);
      builtShape_ = shape;
    }
    return built_;
  }

  tk::ViewPtr buildLine(const tk::BoxConstraints& constraints) {
    const MarqueeText& v = view();
    const QSizeF line = tk::measureText(v.text, v.style);
    const double width = constraints.maxWidth;
    // Without a bounded width nothing can overflow, so the line takes the plain branch below.
    overflow_ = constraints.hasBoundedWidth() ? line.width() - width : 0.0;
    // 2. A line that fits is drawn plainly.
    if (overflow_ <= MarqueeText::kFitSlack) {
      // A line over by no more than the slack is held to the available width, so the box never
      // exceeds its constraint.
      const double shown = std::min(line.width(), constraints.hasBoundedWidth() ? width : line.width());
      return tk::make<tk::SizedBox>(shown, line.height(), tk::Text::singleLine(v.text, v.style));
    }
    // 4. Still, with the whole text a hover away.
    if (tk::MotionSettings::reduceMotion()) {
      return tk::make<tk::Tooltip>(v.text, MarqueeText::kDwell, maskedLine(v, line, width, 0.0, overflow_));
    }
    // 5. Scrolled while the pointer rests on it; only the line repaints.
    auto moving = tk::make<tk::AnimatedBuilder>(scroll_, [this, line, width](tk::BuildContext&, const tk::ViewPtr&) {
      return maskedLine(view(), line, width, scroll_->value() * overflow_, overflow_);
    });
    return tk::make<tk::MouseRegion>(
        tk::make<tk::RepaintBoundary>(std::move(moving)), [this](const tk::PointerDetails&) { startDwell(); },
        [this](const tk::PointerDetails&) { reset(); });
  }

  void startDwell() {
    dwellTimer_ = tk::Timer::singleShot(MarqueeText::kDwell, [this] {
      // Checked again when the timer fires, since the line may have been laid out anew during the
      // dwell and fit by now.
      if (!mounted() || overflow_ <= MarqueeText::kFitSlack) return;
      // Has to be set for every run, because the previous return left kReturn as the duration.
      scroll_->setDuration(MarqueeText::scrollDuration(overflow_));
      (void)scroll_->forward();
    });
  }

  // Stops a scroll that is waiting to start as well as a return that is waiting to begin, then
  // brings the line back if it has moved.
  void reset() {
    dwellTimer_.cancel();
    returnTimer_.cancel();
    // The way back takes its own time from wherever the line stands.
    if (scroll_->value() > 0.0) (void)scroll_->animateBack(0.0, MarqueeText::kLeave);
  }

  // What the built line depends on.
  struct Shape {
    QString text;
    tk::TextStyle style;
    double width{0.0};
    bool reduced{false};
    bool operator==(const Shape&) const = default;
  };

  // Runs from 0 to 1 as the share of overflow_ by which the line is shifted.
  tk::AnimationControllerPtr scroll_;
  tk::Timer dwellTimer_;
  tk::Timer returnTimer_;
  // How many pixels of the line are hidden, as of the last buildLine; the timer callback and the
  // frame builder read it.
  double overflow_{0.0};
  tk::ViewPtr built_;
  Shape builtShape_;
};

// ---- MorphIndicator ----

class BarsPainter final : public tk::CustomPainter {
 public:
  BarsPainter(double v, double t, bool still) : v_(v), t_(t), still_(still) {}

  void paint(QPainter& painter, QSizeF size) const override {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MorphIndicator::barColor(t_));
    // The geometry comes from the static barRects, so this painter holds only its inputs and the
    // rounding of the bars.
    for (const QRectF& bar : MorphIndicator::barRects(size, v_, t_, still_)) {
      const double radius = bar.width() / 2.0;
      painter.drawRoundedRect(bar, radius, radius);
    }
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const BarsPainter&>(old);
    return o.v_ != v_ || o.t_ != t_ || o.still_ != still_;
  }

 private:
  double v_;
  double t_;
  bool still_;
};

class DotsPainter final : public tk::CustomPainter {
 public:
  static constexpr double kDot = 2.5;
  static constexpr double kGap = 2.0;

  void paint(QPainter& painter, QSizeF size) const override {
    // Four dots and three gaps make 16 px, the same width as the bars take at t = 1, where they
    // are 2.2 wide with gaps of 2.4.
    const double total = 4 * kDot + 3 * kGap;
    const double x0 = (size.width() - total) / 2.0;
    const double y = (size.height() - kDot) / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tk::argb(0x57FFFFFF));  // white at 34 %
    for (int i = 0; i < 4; ++i) painter.drawEllipse(QRectF(x0 + i * (kDot + kGap), y, kDot, kDot));
    painter.restore();
  }
  // The dots depend on nothing but the size, so a new painter draws the same as the old one.
  bool shouldRepaint(const tk::CustomPainter&) const override { return false; }
};

class MorphIndicatorState final : public tk::State<MorphIndicator> {
 public:
  void initState() override {
    loop_ = tk::AnimationController::create(MorphIndicator::kLoop);
    syncLoop();
  }
  void didUpdateView(const MorphIndicator& old) override {
    if (old.playing != view().playing) syncLoop();
  }
  // The reduced-motion flag changed.
  void didChangeDependencies() override {
    // The check lets this be called before initState has made the controller.
    if (loop_) syncLoop();
  }
  void dispose() override { loop_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const double t = clamp01(view().t);
    tk::ViewPtr form;
    if (view().playing) {
      const bool still = tk::MotionSettings::reduceMotion();
      // The builder listens to the loop, so while it runs each tick makes a new painter from the
      // current value.
      form = tk::makeKeyed<tk::AnimatedBuilder>(
          "bars", loop_, [this, t, still](tk::BuildContext&, const tk::ViewPtr&) -> tk::ViewPtr {
            return tk::make<tk::CustomPaint>(std::make_shared<BarsPainter>(loop_->value(), t, still),
                                             tk::SizedBox::expand());
          });
    } else {
      // Icon and dots lie on top of each other and cross-fade with t: at 0.25 the icon has opacity
      // 0.75 and the dots 0.25.
      form = tk::makeKeyed<tk::Stack>(
          "paused",
          std::vector<tk::ViewPtr>{
              tk::make<tk::Opacity>(1.0 - t, tk::make<tk::Icon>("play_arrow", 15.0, tk::argb(0xB3FFFFFF))),
              tk::make<tk::Opacity>(t, tk::make<tk::CustomPaint>(std::make_shared<DotsPainter>(),
                                                                 tk::SizedBox::expand()))},
          tk::Alignment::center(), tk::StackFit::expand);
    }
    // The two forms carry different keys, so the switcher fades when playing changes. A change of
    // t keeps the key and only updates the form in place.
    auto switcher = tk::make<tk::AnimatedSwitcher>(std::move(form), MorphIndicator::kFormFade,
                                                   tk::AnimatedSwitcher::fadeTransition);
    return tk::make<tk::RepaintBoundary>(tk::make<tk::Center>(std::move(switcher)));
  }

 private:
  // Runs the loop while playing and moving; stops it where it stands otherwise.
  void syncLoop() {
    // May be called at any time: the isRunning tests keep a running loop from being restarted and
    // a stopped one from being stopped again.
    const bool run = view().playing && !tk::MotionSettings::reduceMotion();
    if (run && !loop_->isRunning()) {
      (void)loop_->repeat();
    } else if (!run && loop_->isRunning()) {
      loop_->stop();
    }
  }

  tk::AnimationControllerPtr loop_;
};

// ---- SlideSwap ----

class SlideSwapState final : public tk::State<SlideSwap> {
 public:
  void initState() override {
    // At 1.0 frame() shows the child at full opacity and unmoved, so the first child appears
    // without an animation.
    ctl_ = tk::AnimationController::create(
        tk::AnimationController::Options{SlideSwap::kDuration, std::nullopt, 1.0});
    ctl_->addStatusListener([this](tk::AnimationStatus status) {
      // Releases the child that has left once the run is complete. The rebuild then takes its
      // layer out of the stack.
      if (status == tk::AnimationStatus::completed && outgoing_ && mounted()) setState([this] { outgoing_.reset(); });
    });
  }

  void didUpdateView(const SlideSwap& old) override {
    // With the same key a changed child is simply shown in place, since frame() takes it from the
    // view.
    if (old.swapKey == view().swapKey) return;
    // The child that was showing leaves; an earlier leaving one is dropped.
    outgoing_ = old.child;
    // Kept from the moment of the swap, so a later rebuild with another direction doesn't turn a
    // run under way.
    direction_ = view().direction;
    (void)ctl_->forward(0.0);
  }

  void dispose() override { ctl_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    return tk::make<tk::AnimatedBuilder>(ctl_, [this](tk::BuildContext&, const tk::ViewPtr&) { return frame(); });
  }

 private:
  // Both children stay keyed in one stack, so the incoming one keeps its
  // state when the outgoing one goes.
  tk::ViewPtr frame() const {
    // The controller's value is put on a 300 ms scale, so the windows below can be read as
    // milliseconds.
    const double ms = ctl_->value() * 300.0;
    const bool scaleMode = view().scaleMode;
    double outOpacity = 1.0;
    double inOpacity = 1.0;
    QTransform outMove;
    QTransform inMove;
    if (tk::MotionSettings::reduceMotion()) {
      // Both opacities add up to 1 here and neither child moves, which makes this a plain
      // cross-fade over the first 140 ms.
      inOpacity = clamp01(ms / 140.0);
      outOpacity = 1.0 - inOpacity;
    } else {
      // The two windows overlap. When sliding, the old child is gone by 100 ms and the new one
      // comes in from 55 to 255 ms; at 75 ms the inputs to the curves are 0.75 and 0.1. When
      // scaling, the windows are 0 to 140 and 35 to 275 ms.
      const double out = tk::Curves::easeIn->transform(clamp01(ms / (scaleMode ? 140.0 : 100.0)));
      const double in = scaleMode ? tk::Curves::easeOutCubic->transform(clamp01((ms - 35.0) / 240.0))
                                  : tk::Curves::easeOutCubic->transform(clamp01((ms - 55.0) / 200.0));
      outOpacity = 1.0 - out;
      inOpacity = in;
      if (scaleMode) {
        // The old child shrinks from 1 to 0.95 while the new one grows from 0.95 to 1.
        outMove = QTransform::fromScale(1.0 - 0.05 * out, 1.0 - 0.05 * out);
        inMove = QTransform::fromScale(0.95 + 0.05 * in, 0.95 + 0.05 * in);
      } else {
        // With direction 1 the old child leaves 10 px to the left and the new one arrives from 10
        // px to the right; -1 reverses both. With 0 the old child only fades, and the new one
        // rises by 4 px.
        outMove = QTransform::fromTranslate(-10.0 * direction_ * out, 0.0);
        inMove = direction_ != 0 ? QTransform::fromTranslate(10.0 * direction_ * (1.0 - in), 0.0)
                                 : QTransform::fromTranslate(0.0, 4.0 * (1.0 - in));
      }
    }
    std::vector<tk::ViewPtr> children;
    // The outgoing child goes in first and so lies beneath the incoming one.
    if (outgoing_) children.push_back(layer("out", outgoing_, outMove, outOpacity));
    children.push_back(layer("in", view().child, inMove, inOpacity));
    return tk::make<tk::Stack>(std::move(children), tk::Alignment::topLeft(), tk::StackFit::expand);
  }

  static tk::ViewPtr layer(const char* key, const tk::ViewPtr& child, const QTransform& move, double opacity) {
    // The transform is aligned to the centre, so scaling shrinks towards the middle and not
    // towards a corner.
    auto moved = tk::make<tk::Transform>(move, child, tk::Alignment::center());
    return tk::makeKeyed<tk::Opacity>(key, clamp01(opacity), std::move(moved));
  }

  tk::AnimationControllerPtr ctl_;
  tk::ViewPtr outgoing_;
  int direction_{0};
};

}  // namespace

// The time grows with the overflow at a constant speed and is then held between the shortest and
// longest scroll. A negative overflow counts as 0 and gives the shortest.
tk::Duration MarqueeText::scrollDuration(double overflow) {
  const double ms = std::round(std::max(overflow, 0.0) / kPixelsPerSecond * 1000.0);
  // The cap comes before the cast, because converting a double too large for the integer type is
  // undefined.
  const auto whole = tk::milliseconds(static_cast<std::int64_t>(std::min(ms, 1e9)));
  return std::clamp<tk::Duration>(whole, kShortestScroll, kLongestScroll);
}

// Returns the four bars centred in `size`. At t = 0 they are 2.5 wide with gaps of 2.5, 17.5 px in
// all; at t = 1 the whole is 16 px. With `still` set, `v` has no effect and the fixed heights are
// used.
std::array<QRectF, 4> MorphIndicator::barRects(QSizeF size, double v, double t, bool still) {
  t = clamp01(t);
  const double width = 2.5 - 0.3 * t;
  const double gap = 2.5 - 0.1 * t;
  const double amplitude = 11.0 - 2.0 * t;
  const double x0 = (size.width() - (4 * width + 3 * gap)) / 2.0;
  std::array<QRectF, 4> bars;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    double h = kStillHeights[i];
    if (!still) {
      const double shifted = v - kPhases[i];
      // Takes the fractional part, which also brings negative values into 0 to 1: -0.2 becomes
      // 0.8. The cosine then gives 0 at phase 0 and the bar's own peak at 0.5, so the loop closes
      // without a jump.
      const double phase = shifted - std::floor(shifted);
      h = kPeaks[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * phase));
    }
    // The 3 px base keeps a bar visible at h = 0. At t = 0 and h = 0.5 it is 8.5 px high, growing
    // equally up and down from the middle.
    const double height = amplitude * h + 3.0;
    bars[i] = QRectF(x0 + static_cast<double>(i) * (width + gap), (size.height() - height) / 2.0, width, height);
  }
  return bars;
}

// Blends each channel linearly from white to green. At t = 0.5 red lies halfway between 255 and
// 48, about 0.59, and the alpha is 0.865.
QColor MorphIndicator::barColor(double t) {
  t = clamp01(t);
  const QColor from(255, 255, 255);
  const QColor to(0x30, 0xD1, 0x58);
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                          static_cast<float>(mix(from.greenF(), to.greenF())),
                          static_cast<float>(mix(from.blueF(), to.blueF())), static_cast<float>(mix(0.85, 0.88)));
}

std::unique_ptr<tk::StateBase> MarqueeText::createState() const { return std::make_unique<MarqueeTextState>(); }
std::unique_ptr<tk::StateBase> MorphIndicator::createState() const {
  return std::make_unique<MorphIndicatorState>();
}
std::unique_ptr<tk::StateBase> SlideSwap::createState() const { return std::make_unique<SlideSwapState>(); }

}  // namespace ui

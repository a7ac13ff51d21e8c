/*
 * Draws the lock card's scrubber and turns presses on it into seeks. ProgressBlockState keeps the
 * hover and drag flags and its own clock reading; build condenses these and the model into one
 * Shown, and two nested tweens hand it to layOut with the motion's progress. Pointer events on the
 * hit area go through scrub while the button is down and release when it comes up, which writes
 * the new position to the model and then calls onSeek. Outside of input, renders come from the two
 * watches and the ticker.
 */
#include "macos/Runner/lock_card/ProgressBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/text.h"

namespace runner {

// The floor of 1 keeps computeShown from dividing by zero: 0 or 0.4 becomes 1, 200 stays 200.
// Infinity passes std::max unchanged, and computeShown recognizes an endless track by it.
double ProgressBlock::total(std::optional<double> duration) {
  if (!duration || std::isnan(*duration)) return 1.0;
  return std::max(1.0, *duration);
}

// NaN is answered first because std::clamp would let it through. Positions beyond the track are
// pinned to its ends: 70 gives 0.25, -10 gives 0 and 300 gives 1.
double ProgressBlock::fractionAt(double x) {
  if (std::isnan(x)) return 0.0;
  return std::clamp(x / kTrackWidth, 0.0, 1.0);
}

// The 23 is half of kBubbleMinWidth, which centres a bubble of that width on the knob. At 0.5 the
// left edge is 56 + 140 - 23 = 173; at 0 the 33 is raised to 56, and at 1 the 313 is lowered to
// 290, where a bubble of 46 ends with the track at 336.
double ProgressBlock::bubbleLeft(double fraction) {
  return std::min(kTrackX + kTrackWidth - kBubbleMinWidth, std::max(kTrackX, kTrackX + fraction * kTrackWidth - 23));
}

namespace {

constexpr double kCardWidth = 392;
constexpr double kCardHeight = 162;
constexpr double kHitTop = 82;
constexpr double kHitHeight = 20;

// What one render shows, from the model and the block's own state.
struct Shown {
  double total{1};
  bool endless{false};
  double fraction{0};
  double elapsed{0};
  bool playing{false};
};

class ProgressBlockState final : public tk::State<ProgressBlock> {
 public:
  void initState() override {
    LockCardModel& model = *view().model;
    now_ = model.scheduler().now();
    // A new anchor or a start or stop of playback sets the clock at once.
    anchorWatch_.start({&model.stamp, &model.isPlaying}, [this] {
      now_ = view().model->scheduler().now();
      followTicker();
      setState();
    });
    // These redraw the block and recheck the ticker without taking a new clock reading; isAwake is
    // among them because followTicker depends on it.
    watch_.start({&model.duration, &model.elapsed, &model.isAwake}, [this] {
      followTicker();
      setState();
    });
    followTicker();
  }

  // A rebuild with the same model leaves the watches and the clock as they are. Another model
  // needs its own clock reading and watches on its own values, which initState sets up.
  void didUpdateView(const ProgressBlock& old) override {
    if (old.model != view().model) initState();
  }

  void dispose() override {
    anchorWatch_.stop();
    watch_.stop();
    ticker_.cancel();
    dwell_.cancel();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const Shown shown = computeShown();
    // A press counts as engaged too, so the track thickens without waiting for the dwell and stays
    // thick when the pointer leaves it during a drag.
    const bool active = engaged_ || dragging_;
    const bool reduceMotion = tk::MotionSettings::reduceMotion();
    const CardTiming timing = easeOutTiming(reduceMotion ? 0.1 : 0.16);
    const Ink ink = view().ink;
    const bool dragging = dragging_;
    // Two progresses drive the block's motion: how engaged the track is, and
    // how far the press's knob and bubble have come in.
    auto inner = [this, shown, ink, dragging, reduceMotion, timing](tk::BuildContext&, const double& engaged,
                                                                    const tk::ViewPtr&) -> tk::ViewPtr {
      return tk::make<tk::TweenAnimationBuilder<double>>(
          dragging ? 1.0 : 0.0, timing.duration,
          [this, shown, ink, engaged, reduceMotion](tk::BuildContext&, const double& pressed, const tk::ViewPtr&) {
            return layOut(shown, ink, engaged, pressed, reduceMotion);
          },
          timing.curve);
    };
    return tk::make<tk::TweenAnimationBuilder<double>>(active ? 1.0 : 0.0, timing.duration, inner, timing.curve);
  }

 private:
  Shown computeShown() const {
    const LockCardModel& model = *view().model;
    Shown s;
    s.total = ProgressBlock::total(model.duration());
    s.endless = std::isinf(s.total);
    s.playing = model.isPlaying();
    const double live = model.elapsedNow(now_);
    if (s.endless) {
      // An endless track has no position along it: drawn empty.
      s.fraction = 0;
      s.elapsed = live;
    } else if (dragging_) {
      s.fraction = dragFraction_;
      s.elapsed = dragFraction_ * s.total;
    } else {
      // Only the fraction is limited to the track: 210 s of 200 fills it wholly, while the elapsed
      // time is passed on as 210.
      s.fraction = std::clamp(live / s.total, 0.0, 1.0);
      s.elapsed = live;
    }
    return s;
  }

  tk::ViewPtr layOut(const Shown& s, Ink ink, double engaged, double pressed, bool reduceMotion) {
    const double h = tk::lerp(ProgressBlock::trackHeight(false), ProgressBlock::trackHeight(true), engaged);
    const double trackTop = ProgressBlock::kTrackCentreY - h / 2;
    const QColor restingFill =
        s.playing ? ink.pick(whiteAt(0.88), blackAt(0.82)) : ink.pick(whiteAt(0.44), blackAt(0.38));
    const QColor activeFill = ink.pick(QColor(Qt::white), greyLevel(0.11));
    const QColor fill = tk::lerp(restingFill, activeFill, engaged);
    const QColor labelColor = ink.pick(whiteAt(0.66), blackAt(0.60));
    const double fillWidth = std::max(0.0, s.fraction * ProgressBlock::kTrackWidth);
    const tk::BorderRadius capsule = tk::BorderRadius::continuousAll(h / 2);

    std::vector<tk::ViewPtr> parts;
    parts.push_back(placeAt(ProgressBlock::kTrackX, trackTop,
                            tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = ink.pick(whiteAt(0.18), blackAt(0.14)),
                                                                         .borderRadius = capsule}),
                            ProgressBlock::kTrackWidth, h));
    parts.push_back(placeAt(ProgressBlock::kTrackX, trackTop,
                            tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = fill, .borderRadius = capsule}),
                            fillWidth, h));
    // Every part stays in the stack, shown or not, so the press that began
    // on the hit area keeps its place in the tree while the knob comes in.
    const double knobShown = s.endless ? 0.0 : pressed;
    // The 1.25 is half the knob's width, so its middle sits where the fill ends: at 0.5 the left
    // edge is 56 + 140 - 1.25 = 194.75. A top of 87 and a height of 10 centre it on kTrackCentreY.
    parts.push_back(placeAt(ProgressBlock::kTrackX + s.fraction * ProgressBlock::kTrackWidth - 1.25, 87,
                            tk::make<tk::Opacity>(knobShown, tk::make<tk::DecoratedBox>(tk::BoxDecoration{
                                                                 .color = activeFill,
                                                                 .borderRadius = tk::BorderRadius::continuousAll(1.25),
                                                                 .boxShadow = {tk::BoxShadow{.color = blackAt(0.35),
                                                                                             .blurRadius = 1.5}}})),
                            2.5, 10));
    // An endless track has no times to show.
    const tk::TextStyle labelStyle{.size = 11, .weight = 500, .color = labelColor, .tabularFigures = true};
    const QString elapsedText = s.endless ? QString() : LockCardModel::formatted(s.elapsed);
    const QString totalText = s.endless ? QString() : LockCardModel::formatted(s.total);
    parts.push_back(placeAt(16, 86, tk::Text::singleLine(elapsedText, labelStyle), 36));
    parts.push_back(placeAt(340, 86, tk::Text::singleLine(totalText, labelStyle, tk::TextAlign::right), 36));
    parts.push_back(placeAt(ProgressBlock::kTrackX, kHitTop, hitArea(s), ProgressBlock::kTrackWidth, kHitHeight));
    // The bubble rises 4 points into place, from 67 to 63, as pressed goes from 0 to 1; with
    // reduced motion it only fades.
    const double slide = reduceMotion ? 0.0 : 4.0 * (1.0 - pressed);
    // At zero opacity an empty box takes the bubble's slot, which saves building it while the
    // number of parts stays the same.
    parts.push_back(placeAt(ProgressBlock::bubbleLeft(s.fraction), 63 + slide,
                            tk::make<tk::Opacity>(knobShown, knobShown > 0 ? bubble(s, ink) : tk::SizedBox::shrink())));
    // Ticks ten times a second: repainted apart from the rest of the card.
    return tk::make<tk::RepaintBoundary>(
        tk::make<tk::SizedBox>(kCardWidth, kCardHeight, tk::make<tk::Stack>(std::move(parts))));
  }

  // Uses the same Shown as the labels, so the time left follows the pointer during a drag: at a
  // quarter of 200 s it is 200 - 50 = 150. The floor of 0 covers an elapsed time past the total.
  tk::ViewPtr bubble(const Shown& s, Ink ink) const {
    const QString left = QStringLiteral("-") + LockCardModel::formatted(std::max(0.0, s.total - s.elapsed));
    QColor fill = ink.pick(greyLevel(0.12), QColor(Qt::white));
    fill.setAlphaF(0.94f);
    return tk::make<tk::ConstrainedBox>(
        tk::BoxConstraints{ProgressBlock::kBubbleMinWidth, tk::kInfinity, 20, 20},
        tk::make<tk::Container>(tk::Container::Props{
            .padding = tk::EdgeInsets::symmetric(8, 0),
            .alignment = tk::Alignment::center(),
            .decoration = tk::BoxDecoration{.color = fill,
                                            .border = tk::Border{ink.pick(whiteAt(0.14), blackAt(0.10)), 0.5},
                                            .borderRadius = tk::BorderRadius::continuousAll(6)},
            .child = tk::Text::singleLine(left, tk::TextStyle{.size = 10.5,
                                                              .weight = 600,
                                                              .color = ink.pick(whiteAt(0.96), blackAt(0.88)),
                                                              .tabularFigures = true})}));
  }

  // Moves count only after a press has set dragging_, so mere hovering does not scrub. A cancelled
  // press drops the drag without seeking.
  tk::ViewPtr hitArea(const Shown& s) {
    const bool endless = s.endless;
    const double total = s.total;
    auto region = tk::make<tk::MouseRegion>(
        tk::SizedBox::expand(), [this](const tk::PointerDetails&) { enter(); },
        [this](const tk::PointerDetails&) { leave(); });
    return tk::make<tk::Listener>(
        region,
        tk::Listener::Handlers{
            .onPointerDown = [this](const tk::PointerDetails& d) { scrub(d.localPosition.x()); },
            .onPointerMove = [this](const tk::PointerDetails& d) { if (dragging_) scrub(d.localPosition.x()); },
            .onPointerUp = [this, endless, total](const tk::PointerDetails& d) {
              if (dragging_) release(d.localPosition.x(), endless, total);
            },
            .onPointerCancel = [this](const tk::PointerDetails&) { setState([this] { dragging_ = false; }); },
        },
        tk::HitTestBehavior::opaque);
  }

  void enter() {
    dwell_ = tk::Timer::singleShot(
        ProgressBlock::kDwell, [this] { setState([this] { engaged_ = true; }); }, view().model->scheduler());
  }

  void leave() {
    // A pointer that goes before kDwell is over must take its timer with it, or the track would
    // thicken with nothing over it.
    dwell_.cancel();
    if (engaged_) setState([this] { engaged_ = false; });
  }

  void scrub(double x) {
    setState([&] {
      dragging_ = true;
      dragFraction_ = ProgressBlock::fractionAt(x);
    });
  }

  // The target uses the total as it stood at the last render. An endless
  // track has no position to seek to: f × ∞ is none and 0 × ∞ no number.
  void release(double x, bool endless, double total) {
    const double fraction = ProgressBlock::fractionAt(x);
    // The drag ends before the endless check, so an endless track also lets go of the press
    // although it seeks nowhere.
    setState([this] { dragging_ = false; });
    if (endless) return;
    LockCardModel& model = *view().model;
    const double target = fraction * total;
    // The position and its moment are written together, so the time counts on from the release:
    // letting go at x = 140 with a total of 200 sets elapsed to 100 and stamp to now. The model
    // moves even when no onSeek is set.
    model.elapsed.set(target);
    model.stamp.set(model.scheduler().now());
    if (model.onSeek) model.onSeek(target);
  }

  // The clock moves only while there is something to follow.
  void followTicker() {
    const LockCardModel& model = *view().model;
    const bool ticking = model.isPlaying() && model.isAwake();
    // An unchanged state returns here: replacing a running timer at every model change would start
    // its interval afresh and put off the next tick.
    if (ticking == ticker_.isActive()) return;
    if (!ticking) {
      ticker_.cancel();
      return;
    }
    ticker_ = tk::Timer::periodic(
        ProgressBlock::kTick,
        [this] {
          now_ = view().model->scheduler().now();
          setState();
        },
        view().model->scheduler());
  }

  // The clock reading that computeShown passes to elapsedNow. build does not read the scheduler
  // itself, so renders between two readings show the same moment.
  tk::WallTime now_{};
  bool engaged_{false};
  bool dragging_{false};
  double dragFraction_{0};
  tk::Timer dwell_;
  tk::Timer ticker_;
  ModelWatch anchorWatch_;
  ModelWatch watch_;
};

}  // namespace

std::unique_ptr<tk::StateBase> ProgressBlock::createState() const { return std::make_unique<ProgressBlockState>(); }

}  // namespace runner

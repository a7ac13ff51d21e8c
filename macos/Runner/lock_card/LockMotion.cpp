/*
 * Gives the lock card's controls their colours, timings and wrapper views. Entrance picks an enter
 * or exit timing on each build and lets one tween drive opacity, scale and offset. FadingText
 * draws first, measures its line on a later turn of the loop and rebuilds if the width changed,
 * which sets its fade. ModelWatch subscribes a control to model fields until stop().
 */
#include "macos/Runner/lock_card/LockMotion.h"

#include <chrono>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/filter_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text.h"

namespace runner {

QColor whiteAt(double opacity) {
  QColor c(Qt::white);
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

QColor blackAt(double opacity) {
  QColor c(Qt::black);
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

QColor greyLevel(double level) { return QColor::fromRgbF(level, level, level); }

// --- Springs and curves ---

const tk::Spring& LockMotion::trackSlide() {
  // Response, then damping fraction, as in LockScreenCard's rise. Below 1 a spring overshoots, so
  // buttonRelease with 0.78 swings furthest past its target and this one least.
  static const tk::Spring spring(0.28, 0.94);
  return spring;
}
const tk::Spring& LockMotion::glyphPop() {
  static const tk::Spring spring(0.26, 0.82);
  return spring;
}
const tk::Spring& LockMotion::buttonRelease() {
  static const tk::Spring spring(0.24, 0.78);
  return spring;
}
const tk::Spring& LockMotion::reflow() {
  static const tk::Spring spring(0.30, 0.92);
  return spring;
}
const tk::CurvePtr& LockMotion::easeOut() {
  static const tk::CurvePtr curve = std::make_shared<tk::Cubic>(0.16, 1.0, 0.3, 1.0);
  return curve;
}

tk::Duration seconds(double value) {
  return std::chrono::duration_cast<tk::Duration>(std::chrono::duration<double>(value));
}

CardTiming springTiming(const tk::Spring& spring, tk::Duration delay) {
  return {spring.settlingDuration(), delay, spring.curve()};
}

CardTiming easeOutTiming(double duration, double delay) {
  return {seconds(duration), seconds(delay), LockMotion::easeOut()};
}

// --- Entrance ---

CardTiming enterTiming(LockCardModel::AppearKind kind, LockMotion::Slot slot, bool reduceMotion) {
  using Kind = LockCardModel::AppearKind;
  using Slot = LockMotion::Slot;
  // Taken before the switch, so all parts fade together, over the same 0.18 s as the card in
  // runAppear().
  if (reduceMotion) return easeOutTiming(0.18);
  switch (kind) {
    // These delays count on top of the card's own 220 ms wait, since runAppear() sets presented
    // after it. The wave ends last, at 0.195 + 0.24 = 0.435 s.
    case Kind::freshLock:
      switch (slot) {
        case Slot::artwork: return easeOutTiming(0.28, 0.05);
        case Slot::text: return easeOutTiming(0.24, 0.08);
        case Slot::progress: return easeOutTiming(0.24, 0.11);
        case Slot::controls: return easeOutTiming(0.24, 0.155);
        case Slot::wave: return easeOutTiming(0.24, 0.195);
      }
      break;
    case Kind::alreadyLocked:
      return slot == Slot::wave ? easeOutTiming(0.20, 0.09) : easeOutTiming(0.22, 0.035);
    // The wave starts later but runs shorter, 0.06 + 0.18 = 0.24 s, so it lands with the other
    // parts.
    case Kind::wake:
      return slot == Slot::wave ? easeOutTiming(0.18, 0.06) : easeOutTiming(0.24, 0);
  }
  return easeOutTiming(0.24);
}

CardTiming exitTiming(bool gentle) {
  // The control points match those in LockScreenCard::disappear(); changing one place alone would
  // make parts and card ease differently.
  static const tk::CurvePtr gentleCurve = std::make_shared<tk::Cubic>(0.45, 0.05, 0.55, 0.95);
  static const tk::CurvePtr quickCurve = std::make_shared<tk::Cubic>(0.32, 0.0, 0.67, 0.0);
  return gentle ? CardTiming{seconds(0.36), tk::Duration(0), gentleCurve}
                : CardTiming{seconds(0.10), tk::Duration(0), quickCurve};
}

Entrance::Props Entrance::of(const LockCardModel& model, LockMotion::Slot slot, double rise, double scale,
                             tk::Alignment anchor) {
  // The values are copies, so a model change arrives only with newly built props. The card sets
  // gentleExit and appearKind before presented, so the timing is right when the direction turns.
  return {model.presented(), model.appearKind(), model.gentleExit(), slot, rise, scale, anchor};
}

namespace {

class EntranceState final : public tk::State<Entrance> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const Entrance::Props& p = view().props;
    const bool reduceMotion = tk::MotionSettings::reduceMotion();
    const CardTiming timing = p.presented ? enterTiming(p.kind, p.slot, reduceMotion) : exitTiming(p.gentle);
    // One progress from hidden (0) to shown (1) drives all three effects, so
    // the wrappers stay in the tree at their identity values once shown.
    auto builder = tk::make<tk::TweenAnimationBuilder<double>>(
        p.presented ? 1.0 : 0.0, timing.duration,
        [p, reduceMotion](tk::BuildContext&, const double& shown, const tk::ViewPtr& child) -> tk::ViewPtr {
          // With scale 0.9 and rise 8, shown = 0.25 gives a scale of 0.925 and a drop of 6.
          const double scale = reduceMotion ? 1.0 : p.scale + (1.0 - p.scale) * shown;
          const double drop = reduceMotion ? 0.0 : p.rise * (1.0 - shown);
          return tk::make<tk::Opacity>(
              shown, tk::Transform::translate(0, drop, tk::Transform::scale(scale, child, p.anchor)));
        },
        timing.curve, view().child);
    builder->delay = timing.delay;
    return builder;
  }
};

}  // namespace

std::unique_ptr<tk::StateBase> Entrance::createState() const { return std::make_unique<EntranceState>(); }

// --- Fading text ---

std::optional<std::vector<double>> fadeStops(double textWidth, double width, double fadeFrom) {
  // The negated comparisons also turn NaN away. With width 160 and fadeFrom 140, a text 200 wide
  // gives 0, 0.875 and 1; one of exactly 160, or not yet measured (0), gives none.
  if (!(width > 0) || !(textWidth > width)) return std::nullopt;
  return std::vector<double>{0.0, std::clamp(fadeFrom / width, 0.0, 1.0), 1.0};
}

namespace {

// Drawing and measuring share this style, so the measured width belongs to the line shown.
tk::TextStyle styleOf(const FadingText::Props& p) {
  return tk::TextStyle{.size = p.size, .weight = p.weight, .color = p.color, .letterSpacing = p.kerning};
}

class FadingTextState final : public tk::State<FadingText> {
 public:
  void initState() override { scheduleMeasure(); }
  void didUpdateView(const FadingText& old) override {
    // A new width or fadeFrom needs no measure, as build() derives the stops afresh. Until a new
    // measure lands, the previous text's width decides the fade.
    if (old.props.text != view().props.text || styleOf(old.props) != styleOf(view().props)) scheduleMeasure();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const FadingText::Props& p = view().props;
    // Unbounded width lets the line take its natural length, and the left anchor makes the clip
    // cut its right end.
    tk::ViewPtr line = tk::make<tk::OverflowBox>(tk::OverflowBox::Bounds{.minWidth = 0, .maxWidth = tk::kInfinity},
                                                 tk::Text::singleLine(p.text, styleOf(p)),
                                                 tk::Alignment::centerLeft());
    const auto stops = fadeStops(textWidth_, p.width, p.fadeFrom);
    // The mask stays in the tree with opaque stops, so a fade coming or
    // going never rebuilds the text below it.
    return tk::make<tk::SizedBox>(p.width, p.size + 4,
                                  tk::make<tk::ClipRRect>(tk::BorderRadius{},
                                                          fadeMask(stops.value_or(std::vector<double>{0, 1, 1}), line)));
  }

 private:
  // After layout, on the next turn of the loop, as the line's own measure.
  void scheduleMeasure() {
    measure_ = tk::Timer::singleShot(tk::Duration(0), [this] {
      const double width = tk::measureText(view().props.text, styleOf(view().props)).width();
      if (width != textWidth_) setState([&] { textWidth_ = width; });
    });
  }

  double textWidth_{0};
  tk::Timer measure_;
};

}  // namespace

tk::ViewPtr fadeMask(const std::vector<double>& stops, tk::ViewPtr child) {
  std::vector<QColor> colors(stops.size(), QColor(Qt::black));
  // With stops 0, 1, 1 the opaque and transparent ends coincide at the right edge, so nothing
  // fades. The check is needed because back() on an empty vector is undefined.
  if (!colors.empty()) colors.back() = QColor(Qt::transparent);
  return tk::make<tk::GradientMask>(
      tk::Gradient::linear(std::move(colors), tk::Alignment::centerLeft(), tk::Alignment::centerRight(), stops),
      std::move(child));
}

std::unique_ptr<tk::StateBase> FadingText::createState() const { return std::make_unique<FadingTextState>(); }

tk::ViewPtr placeAt(double left, double top, tk::ViewPtr child, std::optional<double> width,
                    std::optional<double> height) {
  return tk::make<tk::Positioned>(tk::Positioned::Edges{.left = left, .top = top, .width = width, .height = height},
                                  std::move(child));
}

// --- Model watch ---

void ModelWatch::start(std::vector<tk::Listenable*> sources, std::function<void()> onChange) {
  // A restart drops the earlier subscription first. The sources are bare pointers and must stay
  // alive until stop().
  stop();
  merged_ = std::make_unique<tk::MergedListenable>(std::move(sources));
  id_ = merged_->addListener(std::move(onChange));
}

void ModelWatch::stop() {
  // The listener goes before the object that holds it; an id of 0 marks none, so repeated calls do
  // nothing.
  if (merged_ && id_) merged_->removeListener(id_);
  merged_.reset();
  id_ = 0;
}

}  // namespace runner

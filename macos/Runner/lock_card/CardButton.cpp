/*
 * Draws the card's round buttons and its speed capsule, and decides which three transport buttons
 * a track gets. Hover and pressed flags live in the view states; a change to one rebuilds the
 * view, and the tweens carry the look from the old values to the new. CardPressStyle turns those
 * flags into numbers, so the button's build only blends between a resting and a pressed look.
 * Clicks leave through the action given in the props or, for the capsule, straight to the model.
 */
#include "macos/Runner/lock_card/CardButton.h"

#include "macos/Runner/lock_card/CardSymbol.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"

namespace runner {

// Pressed wins over hovering for the wash. Under reduced motion the function returns early, so
// scale and shift keep their defaults of 1 and 0 and a press shows as opacity 0.7 instead.
CardPressStyle::Look CardPressStyle::look(bool pressed) const {
  Look look;
  if (pressed) {
    look.backdrop = ink.pick(whiteAt(0.22), blackAt(0.15));
  } else if (hovering) {
    look.backdrop = ink.pick(whiteAt(0.14), blackAt(0.09));
  } else {
    look.backdrop = QColor(Qt::transparent);
  }
  if (reduceMotion) {
    look.opacity = pressed ? 0.7 : 1.0;
    return look;
  }
  look.scale = pressed ? 0.9 : (hovering ? 1.04 : 1.0);
  // The sign of the nudge gives the direction: -2.5 moves the button left while it is held, 2.5
  // moves it right.
  look.shift = pressed ? nudge : 0.0;
  return look;
}

// The timing belongs to the state being entered: `true` gives the way down, `false` the release.
CardTiming CardPressStyle::pressTiming(bool pressed) const {
  if (pressed) return easeOutTiming(0.07);
  return reduceMotion ? easeOutTiming(0.12) : springTiming(LockMotion::buttonRelease());
}

tk::ViewPtr poppingSymbol(const QString& glyph, double size, QColor color) {
  const bool reduceMotion = tk::MotionSettings::reduceMotion();
  const CardTiming timing = reduceMotion ? easeOutTiming(0.12) : springTiming(LockMotion::glyphPop());
  // The symbol is keyed by its glyph name, which is how the switcher tells a new symbol from the
  // same one rebuilt. A change of colour or size alone keeps the key and so starts no pop.
  auto switcher = tk::make<tk::AnimatedSwitcher>(
      tk::make<CardSymbol>(glyph, size, color, tk::Key(glyph)), timing.duration,
      [reduceMotion](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool) -> tk::ViewPtr {
        const double t = animation->value();
        // At t = 0.5 the scale is 0.86. Only the opacity is held to 0..1, so a curve that runs
        // past its end shows as size: t = 1.1 gives a scale of 1.028 at full opacity.
        const double scale = reduceMotion ? 1.0 : 0.72 + 0.28 * t;
        return tk::make<tk::Opacity>(std::clamp(t, 0.0, 1.0), tk::Transform::scale(scale, child));
      });
  switcher->switchInCurve = timing.curve;
  switcher->switchOutCurve = timing.curve;
  return switcher;
}

namespace {

class CardButtonState final : public tk::State<CardButton> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const CardButton::Props& p = view().props;
    // A snapshot for this build. The tween's callback below keeps a copy, so both of its looks use
    // the same hover flag and motion setting.
    const CardPressStyle style{hovering_, p.ink, p.nudge, tk::MotionSettings::reduceMotion()};
    const CardTiming press = style.pressTiming(pressed_);
    const CardTiming hover = easeOutTiming(0.12);
    tk::ViewPtr symbol = poppingSymbol(p.glyph, p.glyphSize, p.tint);
    tk::ViewPtr disc = tk::make<tk::DecoratedBox>(
        tk::BoxDecoration{.color = p.fill.value_or(QColor(Qt::transparent)), .shape = tk::BoxShape::circle},
        tk::make<tk::Center>(symbol));
    // The press moves between the resting and the pressed look; the hover
    // wash follows on its own shorter curve.
    auto pressed = tk::make<tk::TweenAnimationBuilder<double>>(
        pressed_ ? 1.0 : 0.0, press.duration,
        [style, hover](tk::BuildContext&, const double& t, const tk::ViewPtr& child) -> tk::ViewPtr {
          // Both looks are taken with the current hover flag and blended by t. While hovering, the
          // scale runs from 1.04 to 0.9, so halfway through a press it is 0.97.
          const CardPressStyle::Look rest = style.look(false);
          const CardPressStyle::Look down = style.look(true);
          // The wash is not blended by t. Its target flips once t passes 0.5, and the inner tween
          // then carries the colour over on the hover timing, which also serves a hover change
          // without any press.
          auto backdrop = tk::make<tk::TweenAnimationBuilder<QColor>>(
              t > 0.5 ? down.backdrop : rest.backdrop, hover.duration,
              [](tk::BuildContext&, const QColor& color, const tk::ViewPtr& inner) -> tk::ViewPtr {
                return tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = color, .shape = tk::BoxShape::circle},
                                                  inner);
              },
              hover.curve, child);
          return tk::make<tk::Opacity>(
              tk::lerp(rest.opacity, down.opacity, t),
              tk::Transform::translate(tk::lerp(rest.shift, down.shift, t), 0,
                                       tk::Transform::scale(tk::lerp(rest.scale, down.scale, t), backdrop)));
        },
        press.curve, disc);
    // The pressed flag is raised on tap down and dropped on either a tap or a cancel; without the
    // cancel branch, a press dragged off the button would leave it shrunk.
    auto gestures = tk::make<tk::GestureDetector>(
        pressed,
        tk::GestureDetector::Gestures{
            .onTapDown = [this](const tk::PointerDetails&) { setPressed(true); },
            .onTap =
                [this] {
                  // Released before the action runs, so the button's state is already settled if
                  // the action changes the model and causes a rebuild.
                  setPressed(false);
                  if (view().props.action) view().props.action();
                },
            .onTapCancel = [this] { setPressed(false); },
        },
        tk::HitTestBehavior::opaque);
    auto region = tk::make<tk::MouseRegion>(
        gestures, [this](const tk::PointerDetails&) { setHovering(true); },
        [this](const tk::PointerDetails&) { setHovering(false); });
    // The label replaces the semantics of the children, so the glyph is not announced as well. The
    // accessibility tap calls the action directly and shows no press.
    return tk::make<tk::Semantics>(
        tk::make<tk::SizedBox>(p.size, p.size, region),
        tk::Semantics::Props{.label = p.label, .excludeSemantics = true, .button = true, .onTap = p.action});
  }

 private:
  // An unchanged flag causes no rebuild; the same holds for hovering below.
  void setPressed(bool pressed) {
    if (pressed_ != pressed) setState([&] { pressed_ = pressed; });
  }
  void setHovering(bool hovering) {
    if (hovering_ != hovering) setState([&] { hovering_ = hovering; });
  }

  bool hovering_{false};
  bool pressed_{false};
};

}  // namespace

std::unique_ptr<tk::StateBase> CardButton::createState() const { return std::make_unique<CardButtonState>(); }

// The places are the same for both kinds of track, which lets a caller identify a button by its x.
// The centres lie 44 apart: 138 + 14 = 152, 180 + 16 = 196 and 226 + 14 = 240. The track buttons
// nudge in their own direction, while the 15-second skips and the middle button do not nudge.
std::array<TransportButton, 3> transportButtons(bool spokenWord, bool playing) {
  using A = TransportButton::Action;
  const TransportButton left = spokenWord
      ? TransportButton{138, 28, "gobackward.15", 16, 400, 0, "Back 15 Seconds", A::back15}
      : TransportButton{138, 28, "backward.fill", 14, 600, -2.5, "Previous Track", A::previous};
  const TransportButton middle = playing ? TransportButton{180, 32, "pause.fill", 16, 600, 0, "Pause", A::toggle}
                                         : TransportButton{180, 32, "play.fill", 16, 600, 0, "Play", A::toggle};
  const TransportButton right = spokenWord
      ? TransportButton{226, 28, "goforward.15", 16, 400, 0, "Forward 15 Seconds", A::forward15}
      : TransportButton{226, 28, "forward.fill", 14, 600, 2.5, "Next Track", A::next};
  return {left, middle, right};
}

// Previous, toggle and next go through send, which also records them for the direction of the next
// track change. The skips become seeks and leave no such record.
void perform(LockCardModel& model, TransportButton::Action action) {
  using A = TransportButton::Action;
  switch (action) {
    case A::previous: model.send(LockCardModel::Command::previous); break;
    case A::toggle: model.send(LockCardModel::Command::toggle); break;
    case A::next: model.send(LockCardModel::Command::next); break;
    case A::back15: model.skip(-15); break;
    case A::forward15: model.skip(15); break;
  }
}

// --- Speed capsule ---

namespace {

class SpeedCapsuleState final : public tk::State<SpeedCapsule> {
 public:
  // Only the speed index is watched, so other changes of the model do not rebuild the capsule by
  // this route. The watch is stopped in dispose, since its callback uses this state.
  void initState() override { watch_.start({&view().model->speedIndex}, [this] { setState(); }); }
  void dispose() override { watch_.stop(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    LockCardModel* model = view().model;
    const Ink ink = view().ink;
    const QString label = model->speedLabel();
    const CardTiming change = easeOutTiming(0.16);
    auto text = tk::Text::singleLine(label, tk::TextStyle{.size = 10.5,
                                                          .weight = 600,
                                                          .color = ink.pick(whiteAt(0.96), blackAt(0.88)),
                                                          .tabularFigures = true});
    // Keyed by the text itself, so the switcher animates when the rate shown differs and not on a
    // hover rebuild.
    text->setKey(tk::Key(label));
    // A new rate rises 3 points into place while the old one fades.
    auto switcher = tk::make<tk::AnimatedSwitcher>(
        text, change.duration,
        [](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool incoming) -> tk::ViewPtr {
          // The incoming label starts 3 points low and is 1.5 points low at t = 0.5; the outgoing
          // one keeps its place and only fades.
          const double t = std::clamp(animation->value(), 0.0, 1.0);
          return tk::make<tk::Opacity>(t, tk::Transform::translate(0, incoming ? 3 * (1 - t) : 0, child));
        });
    switcher->switchInCurve = change.curve;
    switcher->switchOutCurve = change.curve;
    const QColor fill = hovering_ ? ink.pick(whiteAt(0.17), blackAt(0.12)) : ink.pick(whiteAt(0.10), blackAt(0.07));
    // The capsule is at least 38 by 18 with no upper bound, so a longer label widens it instead of
    // being squeezed.
    auto capsule = tk::make<tk::ConstrainedBox>(
        tk::BoxConstraints{38, tk::kInfinity, 18, tk::kInfinity},
        tk::make<tk::Container>(tk::Container::Props{
            .padding = tk::EdgeInsets::symmetric(6, 2),
            .alignment = tk::Alignment::center(),
            .decoration = tk::BoxDecoration{.color = fill, .borderRadius = tk::BorderRadius::continuousAll(9)},
            .child = switcher}));
    auto clickable = tk::make<tk::MouseRegion>(
        tk::make<tk::GestureDetector>(capsule, [model] { model->cycleSpeed(); }, tk::HitTestBehavior::opaque),
        [this](const tk::PointerDetails&) { setState([this] { hovering_ = true; }); },
        [this](const tk::PointerDetails&) { setState([this] { hovering_ = false; }); });
    return tk::make<tk::Semantics>(clickable, tk::Semantics::Props{.label = QStringLiteral("Playback speed ") + label,
                                                                   .excludeSemantics = true,
                                                                   .button = true,
                                                                   .onTap = [model] { model->cycleSpeed(); }});
  }

 private:
  bool hovering_{false};
  ModelWatch watch_;
};

}  // namespace

std::unique_ptr<tk::StateBase> SpeedCapsule::createState() const { return std::make_unique<SpeedCapsuleState>(); }

}  // namespace runner

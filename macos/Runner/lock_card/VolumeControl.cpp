/*
 * Draws the card's mute button and volume slider and writes the input on them to the model.
 * VolumeControlState holds only the hover and drag flags; the level, the mute state and whether
 * the volume can be set are read from the model at each build, and a watch asks for a new build
 * when one of them changes. A press on the slider runs through slide to the model's setVolume,
 * while the button runs through toggleMute, which sets the model and then the device.
 */
#include "macos/Runner/lock_card/VolumeControl.h"

#include <algorithm>
#include <cmath>

#include "macos/Runner/lock_card/CardSymbol.h"
#include "toolkit/motion/tween.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/tooltip.h"

namespace runner {

QString VolumeControl::symbolFor(bool muted, float volume) {
  if (muted || !(volume > 0.01f)) return QStringLiteral("speaker.slash.fill");
  if (volume < 0.34f) return QStringLiteral("speaker.wave.1.fill");
  if (volume < 0.67f) return QStringLiteral("speaker.wave.2.fill");
  return QStringLiteral("speaker.wave.3.fill");
}

double VolumeControl::knobLeft(double level, double knob) {
  return std::min(kSliderWidth - knob, std::max(0.0, level * kSliderWidth - knob / 2));
}

namespace {

class VolumeControlState final : public tk::State<VolumeControl> {
 public:
  void initState() override {
    LockCardModel& model = *view().model;
    // slide renders by itself only when a press begins, so the knob's later moves reach the screen
    // through the watch on volume.
    watch_.start({&model.volumeSupported, &model.volume, &model.volumeMuted}, [this] { setState(); });
  }
  void dispose() override { watch_.stop(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const LockCardModel& model = *view().model;
    const bool supported = model.volumeSupported();
    // The hover flag is tracked for a fixed output too, so supported has to mask it here.
    const bool active = supported && (hovering_ || dragging_);
    const CardTiming timing = easeOutTiming(0.12);
    auto row = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{muteButton(supported, active), tk::make<tk::SizedBox>(VolumeControl::kGap, 0.0),
                                 slider(supported, active, timing)},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    tk::ViewPtr content = tk::make<tk::MouseRegion>(
        tk::make<tk::SizedBox>(84.0, VolumeControl::kHeight, tk::make<tk::Align>(tk::Alignment::centerLeft(), row)),
        [this](const tk::PointerDetails&) { setHovering(true); },
        [this](const tk::PointerDetails&) { setHovering(false); });
    if (!supported) content = tk::make<tk::Tooltip>(QStringLiteral("Fixed volume output"), kTooltipWait, content);
    return content;
  }

 private:
  static constexpr tk::Duration kTooltipWait = std::chrono::milliseconds(500);

  tk::ViewPtr muteButton(bool supported, bool active) {
    const LockCardModel& model = *view().model;
    const Ink ink = view().ink;
    const QColor color = !supported ? ink.pick(whiteAt(0.36), blackAt(0.34))
                         : active   ? ink.pick(whiteAt(0.95), blackAt(0.88))
                                    : ink.pick(whiteAt(0.70), blackAt(0.64));
    auto symbol = tk::make<CardSymbol>(VolumeControl::symbolFor(model.volumeMuted(), model.volume()), 12, color);
    auto box = tk::make<tk::SizedBox>(VolumeControl::kButtonWidth, VolumeControl::kHeight, tk::make<tk::Center>(symbol));
    const QString label = model.volumeMuted() ? QStringLiteral("Unmute") : QStringLiteral("Mute");
    // Stays empty for a fixed output, so the semantics node gets no tap action either;
    // IgnorePointer below only holds off the pointer.
    std::function<void()> toggle;
    if (supported) toggle = [this] { toggleMute(); };
    return tk::make<tk::Semantics>(
        tk::make<tk::IgnorePointer>(tk::make<tk::GestureDetector>(box, toggle, tk::HitTestBehavior::opaque),
                                    !supported),
        tk::Semantics::Props{.label = label, .excludeSemantics = true, .button = true, .onTap = toggle});
  }

  tk::ViewPtr slider(bool supported, bool active, const CardTiming& timing) {
    const LockCardModel& model = *view().model;
    const Ink ink = view().ink;
    // A muted output is drawn at level 0 whatever volume the model holds, so the slider shows that
    // level again once the mute is lifted.
    const double level = model.volumeMuted() ? 0.0 : std::clamp(static_cast<double>(model.volume()), 0.0, 1.0);
    const bool dragging = dragging_;
    // The lambdas capture by value and call the static track, as they run again on later animation
    // frames, after slider has returned. The outer tween thickens the track from 3 to 4.5, the
    // inner one grows the knob from 8 to 10 during a drag.
    auto drawn = tk::make<tk::TweenAnimationBuilder<double>>(
        active ? 1.0 : 0.0, timing.duration,
        [ink, supported, level, dragging, timing](tk::BuildContext&, const double& engaged,
                                                   const tk::ViewPtr&) -> tk::ViewPtr {
          return tk::make<tk::TweenAnimationBuilder<double>>(
              dragging ? 10.0 : 8.0, timing.duration,
              [ink, supported, level, engaged](tk::BuildContext&, const double& knob, const tk::ViewPtr&) {
                return track(ink, supported, level, tk::lerp(3.0, 4.5, engaged), knob);
              },
              timing.curve);
        },
        timing.curve);
    auto press = tk::make<tk::Listener>(
        tk::make<tk::SizedBox>(VolumeControl::kSliderWidth, VolumeControl::kHeight, drawn),
        tk::Listener::Handlers{
            .onPointerDown = [this](const tk::PointerDetails& d) { slide(d.localPosition.x()); },
            .onPointerMove = [this](const tk::PointerDetails& d) { if (dragging_) slide(d.localPosition.x()); },
            .onPointerUp = [this](const tk::PointerDetails&) { setDragging(false); },
            .onPointerCancel = [this](const tk::PointerDetails&) { setDragging(false); },
        },
        tk::HitTestBehavior::opaque);
    return tk::make<tk::IgnorePointer>(press, !supported);
  }

  static tk::ViewPtr track(Ink ink, bool supported, double level, double h, double knob) {
    const tk::BorderRadius capsule = tk::BorderRadius::continuousAll(h / 2);
    const double top = (VolumeControl::kHeight - h) / 2;
    std::vector<tk::ViewPtr> parts;
    parts.push_back(placeAt(0, top,
                            tk::make<tk::DecoratedBox>(tk::BoxDecoration{
                                .color = supported ? ink.pick(whiteAt(0.18), blackAt(0.14))
                                                   : ink.pick(whiteAt(0.10), blackAt(0.09)),
                                .borderRadius = capsule}),
                            VolumeControl::kSliderWidth, h));
    if (supported) {
      parts.push_back(placeAt(0, top,
                              tk::make<tk::DecoratedBox>(tk::BoxDecoration{
                                  .color = ink.pick(whiteAt(0.86), blackAt(0.80)), .borderRadius = capsule}),
                              level * VolumeControl::kSliderWidth, h));
      parts.push_back(placeAt(VolumeControl::knobLeft(level, knob), (VolumeControl::kHeight - knob) / 2,
                              tk::make<tk::DecoratedBox>(tk::BoxDecoration{
                                  .color = ink.pick(whiteAt(0.95), blackAt(0.88)), .shape = tk::BoxShape::circle}),
                              knob, knob));
    }
    return tk::make<tk::Stack>(std::move(parts));
  }

  // The model keeps the new value whatever the device answers.
  void toggleMute() {
    LockCardModel& model = *view().model;
    // The new state comes from the model and not from the device, so a second click undoes the
    // first even if a write failed.
    const bool muted = !model.volumeMuted();
    model.volumeMuted.set(muted);
    model.audioOutputs().setMuted(muted);
  }

  // Every movement writes the device: no throttling.
  void slide(double x) {
    setDragging(true);
    // Dividing by the width turns x = 14 into 0.25. A press dragged past an end gives a value
    // outside 0...1, such as 70 / 56 = 1.25; slider clamps the level it draws.
    view().model->setVolume(std::isnan(x) ? 0.0f : static_cast<float>(x / VolumeControl::kSliderWidth));
  }

  void setDragging(bool dragging) {
    // slide comes here at every movement, so an unchanged flag must not cause another render.
    if (dragging_ != dragging) setState([&] { dragging_ = dragging; });
  }
  void setHovering(bool hovering) {
    if (hovering_ != hovering) setState([&] { hovering_ = hovering; });
  }

  bool hovering_{false};
  bool dragging_{false};
  ModelWatch watch_;
};

}  // namespace

std::unique_ptr<tk::StateBase> VolumeControl::createState() const { return std::make_unique<VolumeControlState>(); }

}  // namespace runner

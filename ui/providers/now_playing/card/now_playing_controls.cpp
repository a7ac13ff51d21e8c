/*
 * Builds the small controls of the card: title link, scrub track, system volume, transport
 * buttons, speed capsule and output button. The stateful ones keep only pointer state of their own
 * and report through callbacks held in their view, except the volume control, which talks to
 * AudioVolumeControl directly. The scrub track and the volume slider share LevelBarPainter and
 * turn a pointer position into a fraction with fractionAt. The round buttons, capsules and mute
 * button go through pressableButton, which joins press feedback, tap and semantics. Asynchronous
 * answers and timers check that the state is still mounted before they change it.
 */
#include "ui/providers/now_playing/card/now_playing_controls.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/fractional_translation.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/ink_splash.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/tooltip.h"
#include "ui/providers/now_playing/audio_route_provider.h"
#include "ui/providers/now_playing/card/now_playing_motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

const QColor kFaintFill = tk::argb(0x29FFFFFF);  // white at 16 %

// The fraction of `width` at which a pointer at `x` stands.
double fractionAt(double x, double width) { return width > 0 ? clamp01(x / width) : 0.0; }

// ---- TitleLink ----

class TitleLinkState final : public tk::State<TitleLink> {
 public:
  // The closures read view() when they run instead of keeping the local v, so a tap reaches the
  // callback of the view current at that moment.
  tk::ViewPtr build(tk::BuildContext&) override {
    const TitleLink& v = view();
    // The arrow stays in the row at opacity 0 instead of being left out, so hovering doesn't
    // change the width left to the title.
    auto arrow = tk::make<tk::AnimatedOpacity>(hovered_ && v.active ? 1.0 : 0.0, tk::milliseconds(120),
                                               tk::make<tk::Icon>(np_glyph::kOpenArrow, 10.0, v.style.color));
    // Flexible gives the marquee what the 4 px gap and the arrow leave over. That bounded width is
    // what lets MarqueeText decide whether the title has to scroll.
    auto line = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{tk::make<tk::Flexible>(tk::make<MarqueeText>(v.title, v.style)),
                                 tk::make<tk::SizedBox>(4.0, std::nullopt), arrow},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    auto dimmed = tk::make<tk::AnimatedOpacity>(pressed_ && v.active ? 0.72 : 1.0, tk::milliseconds(75),
                                                tk::make<tk::Align>(tk::Alignment::centerLeft(), line));
    // Hover is tracked even when the link is inactive. If it turns active under a resting pointer,
    // the next build can show the arrow without a new enter event.
    auto region = tk::make<tk::MouseRegion>(
        dimmed, [this](const tk::PointerDetails&) { setHovered(true); },
        [this](const tk::PointerDetails&) { setHovered(false); }, tk::PointerCallback{},
        v.active ? std::optional<Qt::CursorShape>(Qt::PointingHandCursor) : std::nullopt);
    // Stays empty for an inactive link, so no tap handler is registered at all.
    tk::GestureDetector::Gestures gestures;
    if (v.active) {
      gestures.onTapDown = [this](const tk::PointerDetails&) { setPressed(true); };
      gestures.onTapUp = [this](const tk::PointerDetails&) { setPressed(false); };
      gestures.onTapCancel = [this] { setPressed(false); };
      gestures.onTap = [this] {
        if (view().onTap) view().onTap();
      };
    }
    return tk::make<tk::GestureDetector>(region, std::move(gestures));
  }

 private:
  void setHovered(bool hovered) {
    // An unchanged value skips setState and with it a needless rebuild.
    if (hovered != hovered_) setState([&] { hovered_ = hovered; });
  }
  void setPressed(bool pressed) {
    if (pressed != pressed_) setState([&] { pressed_ = pressed; });
  }

  bool hovered_{false};
  bool pressed_{false};
};

// ---- ScrubTrack ----

// A rounded bar across the box on a faint ground, filled up to `fraction`:
// the scrub track and the volume slider.
class LevelBarPainter final : public tk::CustomPainter {
 public:
  LevelBarPainter(double fraction, double thickness, QColor fill) : fraction_(fraction), thickness_(thickness), fill_(fill) {}

  // The bar is centred vertically: 3.5 px thick in a box 18 px high, it starts at y = 7.25. The
  // ground is drawn over the whole width first and the filled part on top of it.
  void paint(QPainter& painter, QSizeF size) const override {
    const double radius = thickness_ / 2.0;
    const QRectF track(0, (size.height() - thickness_) / 2.0, size.width(), thickness_);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFaintFill);
    painter.drawRoundedRect(track, radius, radius);
    QRectF filled = track;
    // Clamped here as well, so a fraction outside 0 to 1 can't draw beyond the ground.
    filled.setWidth(size.width() * clamp01(fraction_));
    if (filled.width() > 0) {
      painter.setBrush(fill_);
      // The horizontal radius shrinks with a very short fill. At fraction 0.01 of 248 px the fill
      // is 2.48 px wide, so it gets 1.24 instead of the 2.75 that a thickness of 5.5 would give.
      painter.drawRoundedRect(filled, std::min(radius, filled.width() / 2.0), radius);
    }
    painter.restore();
  }
  // The cast relies on the old painter being a LevelBarPainter too. A new field that affects the
  // drawing must be added to this comparison, or its changes may not be painted.
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const LevelBarPainter&>(old);
    return o.fraction_ != fraction_ || o.thickness_ != thickness_ || o.fill_ != fill_;
  }

 private:
  double fraction_;
  double thickness_;
  QColor fill_;
};

// Holds the hover and drag state of the track. While a drag runs, dragFraction_ replaces the
// view's progress; before and after it the view's progress is shown.
class ScrubTrackState final : public tk::State<ScrubTrack> {
 public:
  // Drops a pending hover timer, whose callback captures this state.
  void dispose() override { hoverTimer_.cancel(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    // The layout width is kept in width_ because the gesture handlers need it to turn a local x
    // into a fraction, and the knob needs it for its place.
    return tk::make<tk::LayoutBuilder>([this](tk::BuildContext&, const tk::BoxConstraints& c) {
      width_ = c.hasBoundedWidth() ? c.maxWidth : ScrubTrack::kDefaultWidth;
      return buildTrack();
    });
  }

 private:
  tk::ViewPtr buildTrack() {
    const ScrubTrack& v = view();
    const bool active = hovered_ || dragging_;
    // Progress that arrives from playback during a drag is ignored here, so the bar stays under
    // the pointer.
    const double fraction = dragging_ ? dragFraction_ : clamp01(v.progress);
    // Being active wins over being paused: a paused track still turns fully white under the
    // pointer.
    const QColor fill = active ? white(1.0) : v.paused ? white(0.42) : white(0.88);
    const tk::Duration thicknessTime = tk::milliseconds(tk::MotionSettings::reduceMotion() ? 100 : 160);
    // Two nested tweens animate thickness and colour separately. The fraction is captured as it is
    // and not animated, so the fill follows the pointer or the playback at once.
    auto painted = tk::make<tk::TweenAnimationBuilder<double>>(
        active ? 5.5 : 3.5, thicknessTime,
        [fraction, fill](tk::BuildContext&, const double& thickness, const tk::ViewPtr&) {
          return tk::make<tk::TweenAnimationBuilder<QColor>>(
              fill, tk::milliseconds(160),
              [fraction, thickness](tk::BuildContext&, const QColor& color, const tk::ViewPtr&) {
                return tk::make<tk::CustomPaint>(std::make_shared<LevelBarPainter>(fraction, thickness, color),
                                                 tk::SizedBox::expand());
              });
        },
        tk::Curves::easeOut);
    std::vector<tk::ViewPtr> layers{tk::Positioned::fill(painted)};
    if (dragging_) {
      auto knob = tk::make<tk::DecoratedBox>(
          tk::BoxDecoration{.color = Qt::white,
                            .borderRadius = tk::BorderRadius::all(1.25),
                            .boxShadow = {tk::BoxShadow{tk::argb(0x66000000), QPointF(0, 0.5), 3.0, 0.0}}});
      // Half the knob's width is taken off to centre it on the end of the fill: at fraction 0.5 of
      // 248 px it starts at 122.75 and is centred on 124. The knob exists only during a drag.
      layers.push_back(tk::make<tk::Positioned>(
          tk::Positioned::Edges{.left = fraction * width_ - 1.25, .top = 4.0, .width = 2.5, .height = 10.0}, knob));
    }
    auto stack = tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand);
    auto gestures = tk::make<tk::GestureDetector>(
        stack,
        tk::GestureDetector::Gestures{
            .onTapUp = [this](const tk::PointerDetails& d) { commit(fractionAt(d.localPosition.x(), width_)); },
            .onTap = {},
            .onHorizontalDragStart = [this](const tk::PointerDetails& d) {
              const double f = fractionAt(d.localPosition.x(), width_);
              setState([&] {
                dragging_ = true;
                dragFraction_ = f;
              });
              // Reports the first preview already at the start, before the pointer has moved on.
              change(f);
            },
            .onHorizontalDragUpdate = [this](const tk::DragUpdateDetails& d) {
              const double f = fractionAt(d.localPosition.x(), width_);
              setState([&] { dragFraction_ = f; });
              change(f);
            },
            .onHorizontalDragEnd = [this](const tk::DragEndDetails&) {
              setState([&] { dragging_ = false; });
              // Commits the fraction of the last start or update, since the end handler reads no
              // position. dragging_ is already false here, so the bar shows the view's progress
              // again from the next build.
              commit(dragFraction_);
            },
            .onHorizontalDragCancel = [this] {
              setState([&] { dragging_ = false; });
              // An empty preview tells the owner that the drag is over without a seek; onCommit is
              // not called on this path.
              change(std::nullopt);
            }},
        tk::HitTestBehavior::opaque);
    return tk::make<tk::MouseRegion>(
        gestures,
        [this](const tk::PointerDetails&) {
          // Hovering counts only once the pointer has rested for kHoverIntent, so a pointer that
          // merely crosses the track in less than 120 ms doesn't thicken it.
          hoverTimer_ = tk::Timer::singleShot(ScrubTrack::kHoverIntent, [this] {
            if (mounted()) setState([this] { hovered_ = true; });
          });
        },
        [this](const tk::PointerDetails&) {
          // Leaving early cancels the pending timer, or the track would light up after the pointer
          // had gone.
          hoverTimer_.cancel();
          if (hovered_) setState([this] { hovered_ = false; });
        });
  }

  void change(std::optional<double> fraction) const {
    if (view().onChange) view().onChange(fraction);
  }
  void commit(double fraction) const {
    if (view().onCommit) view().onCommit(fraction);
  }

  bool hovered_{false};
  bool dragging_{false};
  double dragFraction_{0.0};
  // The width of the last layout, written by the builder and read by the gesture handlers.
  double width_{ScrubTrack::kDefaultWidth};
  tk::Timer hoverTimer_;
};

// ---- VolumeControl ----

class VolumeControlState final : public tk::State<VolumeControl> {
 public:
  void initState() override { load(); }
  // Another route may have another volume, so it is read again. Other rebuilds keep the local
  // level and mute flag.
  void didUpdateView(const VolumeControl& old) override {
    if (old.routeName != view().routeName) load();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    // Takes no room before the first read has answered, nor for an output without volume support.
    if (!volume_ || !volume_->supported) return tk::SizedBox::shrink();
    const bool active = hovered_ || dragging_;
    // A muted output shows an empty bar while level_ keeps its value, so unmuting brings the bar
    // back to where it stood.
    const double shown = muted_ ? 0.0 : level_;
    auto glyph = tk::make<tk::Icon>(speakerGlyph(level_, muted_), 13.0, white(active ? 1.0 : 0.6));
    auto mute = pressableButton(tk::make<tk::SizedBox>(22.0, 28.0, tk::make<tk::Center>(glyph)),
                                muted_ ? "Unmute" : "Mute", [this] { toggleMute(); }, 0.88, 6.0);
    return tk::make<tk::MouseRegion>(
        tk::make<tk::Row>(std::vector<tk::ViewPtr>{mute, tk::make<tk::SizedBox>(5.0, std::nullopt), slider(shown, active)},
                          tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min),
        [this](const tk::PointerDetails&) { setState([this] { hovered_ = true; }); },
        [this](const tk::PointerDetails&) { setState([this] { hovered_ = false; }); });
  }

 private:
  tk::ViewPtr slider(double shown, bool active) {
    const double width = VolumeControl::kSliderWidth;
    const double knob = dragging_ ? 10.0 : 8.0;
    // The knob is centred on the level but kept within the track. With an 8 px knob on 60 px,
    // level 0.5 puts it at 26, level 0 at 0 instead of -4, and level 1 at 52 instead of 56.
    const double left = std::clamp(shown * width - knob / 2.0, 0.0, width - knob);
    auto track = tk::make<tk::CustomPaint>(std::make_shared<LevelBarPainter>(shown, active ? 4.5 : 3.0, white(0.85)),
                                           tk::SizedBox::expand());
    auto dot = tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = white(active ? 1.0 : 0.9),
                                                            .shape = tk::BoxShape::circle});
    auto knobView = tk::make<tk::AnimatedPositioned>(QRectF(left, (28.0 - knob) / 2.0, knob, knob),
                                                     tk::milliseconds(120), dot, tk::Curves::easeOut);
    auto stack = tk::make<tk::Stack>(std::vector<tk::ViewPtr>{tk::Positioned::fill(track), knobView},
                                     tk::Alignment::topLeft(), tk::StackFit::expand);
    auto gestures = tk::make<tk::GestureDetector>(
        stack,
        tk::GestureDetector::Gestures{
            .onTapUp = [this](const tk::PointerDetails& d) { set(fractionAt(d.localPosition.x(), kWidth), true); },
            .onTap = {},
            .onHorizontalDragStart = [this](const tk::PointerDetails& d) {
              // Set without setState because set() just below calls it and so rebuilds with the
              // larger knob.
              dragging_ = true;
              set(fractionAt(d.localPosition.x(), kWidth), false);
            },
            .onHorizontalDragUpdate =
                [this](const tk::DragUpdateDetails& d) { set(fractionAt(d.localPosition.x(), kWidth), false); },
            .onHorizontalDragEnd = [this](const tk::DragEndDetails&) { endDrag(); },
            .onHorizontalDragCancel = [this] { endDrag(); }},
        tk::HitTestBehavior::opaque);
    return tk::make<tk::SizedBox>(width, 28.0, gestures);
  }

  void load() {
    // Each load takes a new number. If the route changes while load 1 is under way, load 2 raises
    // loads_ to 2, and the late answer of load 1 is dropped because 1 no longer matches.
    const std::uint64_t generation = ++loads_;
    AudioVolumeControl::read().then([this, weak = life_.handle(), generation](const tk::Result<AudioVolume>& read) {
      // Only the answer for the route now shown counts.
      if (weak.expired() || !mounted() || generation != loads_) return;
      // A failed read is treated as a default AudioVolume, so it also replaces what the previous
      // route had shown.
      const AudioVolume volume = read.ok() ? read.value() : AudioVolume{};
      setState([&] {
        volume_ = volume;
        level_ = volume.volume;
        muted_ = volume.muted;
      });
    });
  }

  // The drag's last value always goes out, whenever the one before it did.
  void endDrag() {
    // Also runs for a cancelled drag: unlike the scrub track, the volume has been changing along
    // the way, so the last level is kept and sent.
    dragging_ = false;
    set(level_, true);
  }

  // Updates the shown level on every call but limits what is sent to the system. With `force` the
  // interval is ignored, as for a click or the end of a drag.
  void set(double value, bool force) {
    setState([&] {
      level_ = clamp01(value);
      muted_ = false;
    });
    const tk::WallTime now = tk::Scheduler::instance().now();
    // After a send at 0 ms, values at 16, 32 and 40 ms are only shown and one at 48 ms goes out.
    // Nothing is queued, which is why the end of a drag has to force its value.
    if (!force && now - lastSend_ <= VolumeControl::kSendInterval) return;
    // A forced send restarts the interval too.
    lastSend_ = now;
    (void)AudioVolumeControl::setVolume(level_);
  }

  void toggleMute() {
    // The flag is flipped before the send below, which passes on the new state. level_ is left
    // alone.
    setState([this] { muted_ = !muted_; });
    (void)AudioVolumeControl::setMuted(muted_);
  }

  // The slider's box has this fixed width, so pointer positions are divided by it without asking
  // the layout.
  static constexpr double kWidth = VolumeControl::kSliderWidth;
  // Empty until the first answer. After that only its `supported` flag is consulted; level_ and
  // muted_ carry the values shown.
  std::optional<AudioVolume> volume_;
  bool hovered_{false};
  bool dragging_{false};
  double level_{0.0};
  bool muted_{false};
  tk::WallTime lastSend_{};
  std::uint64_t loads_{0};
  // Its handle is captured by pending reads and tested first in their callback, before any member
  // of this state is touched.
  tk::LifeGuard life_;
};

// ---- 15-second skips ----

// The circular arrow with the figure inside; forward turns the other way.
tk::ViewPtr skipFifteen(bool forward, double size, QColor color) {
  auto arrow = tk::make<tk::Icon>(np_glyph::kSkipArrow, size, color);
  // Only the arrow is mirrored. The figure is added outside the transform, or it would read
  // backwards on the forward button.
  tk::ViewPtr turned = forward ? tk::ViewPtr(tk::Transform::scaleXY(-1.0, 1.0, arrow)) : tk::ViewPtr(arrow);
  // Figure and letter spacing scale with the glyph: at size 15 the text is 4.5 high with a spacing
  // of -0.3, at size 18 it is 5.4 with -0.36.
  auto figure = tk::make<tk::Text>(
      "15", tk::TextStyle{.size = size * 0.3, .weight = 700, .color = color, .letterSpacing = -0.3 * size / 15.0});
  // The figure sits inside the ring, a little below its middle.
  auto placed = tk::make<tk::Align>(tk::Alignment{0.0, 0.18}, figure);
  return tk::make<tk::SizedBox>(size, size, tk::make<tk::Stack>(std::vector<tk::ViewPtr>{turned, placed},
                                                                tk::Alignment::center(), tk::StackFit::expand));
}

}  // namespace

QString outputKindGlyph(AudioOutputKind kind) {
  switch (kind) {
    case AudioOutputKind::laptop: return "laptop_mac";
    case AudioOutputKind::earbuds: return "earbuds";
    case AudioOutputKind::headphones: return "headphones";
    case AudioOutputKind::speaker: return "speaker";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "speaker";
}

// Muting wins over the level. The bounds belong to the upper step, except the first: 0.01 is still
// off, 0.34 already gives one wave and 0.67 full waves.
QString speakerGlyph(double level, bool muted) {
  if (muted || level <= 0.01) return np_glyph::kSpeakerOff;
  if (level < 0.34) return np_glyph::kSpeakerQuiet;
  if (level < 0.67) return np_glyph::kSpeakerLow;
  return np_glyph::kSpeakerFull;
}

tk::ViewPtr transportGlyph(TransportGlyph glyph, double size, QColor color) {
  switch (glyph) {
    case TransportGlyph::play: return tk::make<tk::Icon>(np_glyph::kPlay, size, color);
    case TransportGlyph::pause: return tk::make<tk::Icon>(np_glyph::kPause, size, color);
    case TransportGlyph::previous: return tk::make<tk::Icon>(np_glyph::kPrevious, size, color);
    case TransportGlyph::next: return tk::make<tk::Icon>(np_glyph::kNext, size, color);
    case TransportGlyph::back15: return skipFifteen(false, size, color);
    case TransportGlyph::forward15: return skipFifteen(true, size, color);
  }
  return tk::SizedBox::shrink();
}

// The same callback goes to the gesture detector and to the semantics node, so a pointer and an
// assistive tool trigger the same action. The opaque hit test lets the empty area around a small
// glyph take the tap as well.
tk::ViewPtr pressableButton(tk::ViewPtr child, const QString& label, std::function<void()> onTap,
                            double pressedScale, double cornerRadius) {
  auto pressed = tk::make<PressFeedback>(std::move(child), tk::BorderRadius::all(cornerRadius), pressedScale);
  auto tappable = tk::make<tk::GestureDetector>(pressed, onTap, tk::HitTestBehavior::opaque);
  return tk::make<tk::Semantics>(tappable, tk::Semantics::Props{.label = label, .button = true, .onTap = onTap});
}

// The size is a minimum of 46 by 20, so short times share one width and longer texts widen the
// label.
tk::ViewPtr ScrubTooltip::build(tk::BuildContext&) const {
  const tk::TextStyle style{.size = 10.5, .weight = 600, .color = Qt::white, .tabularFigures = true};
  return tk::make<tk::ConstrainedBox>(
      tk::BoxConstraints{46.0, tk::kInfinity, 20.0, tk::kInfinity},
      tk::make<tk::Container>(tk::Container::Props{
          .padding = tk::EdgeInsets::symmetric(6, 3),
          .alignment = tk::Alignment::center(),
          .decoration = tk::BoxDecoration{.color = tk::argb(0xF2262628), .borderRadius = tk::BorderRadius::all(6)},
          .child = tk::make<tk::Text>(text, style, 1)}));
}

tk::ViewPtr CtlButton::build(tk::BuildContext&) const {
  const double glyphSize = primary ? 18.0 : 15.0;
  auto face = tk::make<tk::InkSplash>(tk::InkSplash::Props{
      .child = tk::make<tk::Center>(transportGlyph(glyph, glyphSize, primary ? QColor(Qt::black) : white(0.95))),
      .shape = tk::InkSplash::circle(),
      .color = primary ? tk::argb(0x26000000) : tk::argb(0x33FFFFFF)});
  // The bare state is white with alpha 0, not transparent black, so a change of `primary` fades
  // the disk through white tones only.
  auto disk = tk::make<tk::AnimatedColorBox>(primary ? QColor(Qt::white) : QColor(255, 255, 255, 0),
                                             tk::milliseconds(200), face, tk::Curves::easeOut,
                                             tk::BorderRadius::all(diameter / 2.0));
  // Half the diameter as corner radius makes the press highlight a circle that matches the disk.
  return pressableButton(tk::make<tk::SizedBox>(diameter, diameter, disk), label, onTap, primary ? 0.92 : 0.9,
                         diameter / 2.0);
}

tk::ViewPtr SpeedCapsule::build(tk::BuildContext&) const {
  const tk::TextStyle style{.size = 10.5, .weight = 600, .color = Qt::white, .tabularFigures = true};
  // The label is also the key, so a new speed counts as a new child and starts the transition,
  // while a rebuild with the same label does not.
  auto switcher = tk::make<tk::AnimatedSwitcher>(
      tk::makeKeyed<tk::Text>(tk::Key(label), label, style, 1), tk::milliseconds(160),
      [](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool isIncoming) -> tk::ViewPtr {
        const double a = clamp01(animation->value());
        // The new label rises from a quarter of its height below; the old one only fades.
        auto moved = tk::make<tk::FractionalTranslation>(QPointF(0.0, isIncoming ? 0.25 * (1.0 - a) : 0.0), child);
        return tk::make<tk::Opacity>(a, moved);
      });
  // The minimum width of 38 keeps short labels from changing the capsule's size when the speed
  // changes.
  auto capsule = tk::make<tk::ConstrainedBox>(
      tk::BoxConstraints{38.0, tk::kInfinity, 18.0, tk::kInfinity},
      tk::make<tk::Container>(tk::Container::Props{
          .padding = tk::EdgeInsets::symmetric(6, 2),
          .alignment = tk::Alignment::center(),
          .decoration = tk::BoxDecoration{.color = kFaintFill, .borderRadius = tk::BorderRadius::all(9)},
          .child = switcher}));
  return pressableButton(capsule, "Playback speed " + label, onTap, 0.94, 9.0);
}

QString OutputButton::shownName(const std::optional<AudioRouteSnapshot>& route) {
  if (!route || route->isBuiltIn) return "This Mac";
  return QString::fromStdString(route->name);
}

// The built-in test matches the one in shownName. In the other branch the route is therefore
// present, and its name can be read without a further check.
tk::ViewPtr OutputButton::build(tk::BuildContext&) const {
  const QString name = shownName(route);
  const bool builtIn = !route || route->isBuiltIn;
  tk::ViewPtr face;
  double scale = 0.94;
  double radius = 14.0;
  if (builtIn) {
    face = tk::make<tk::SizedBox>(
        28.0, 28.0,
        tk::make<tk::Center>(tk::make<tk::Icon>(outputKindGlyph(AudioOutputKind::laptop), 15.0,
                                                white(dimmed ? 0.36 : 0.6))));
    radius = 8.0;
  } else {
    const AudioOutputKind kind = audioOutputKindFor(route->name, false);
    auto row = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<tk::Icon>(outputKindGlyph(kind), 13.0, white(dimmed ? 0.5 : 1.0)),
            tk::make<tk::SizedBox>(4.0, std::nullopt),
            tk::make<tk::Flexible>(tk::make<tk::Text>(
                name, tk::TextStyle{.size = 11.5, .weight = 500, .color = white(0.9)}, 1, true))},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    // The height is fixed at 28 and only the width varies. Of the 110 px at most, 18 go to the
    // padding, 13 to the icon and 4 to the gap, which leaves about 75 for the name before it is
    // cut.
    face = tk::make<tk::ConstrainedBox>(
        tk::BoxConstraints{0.0, kMaxCapsuleWidth, 28.0, 28.0},
        tk::make<tk::Container>(tk::Container::Props{
            .padding = tk::EdgeInsets::symmetric(9, 0),
            .decoration = tk::BoxDecoration{.color = kFaintFill, .borderRadius = tk::BorderRadius::all(14)},
            .child = row}));
    scale = 0.95;
  }
  // The tooltip carries the whole name, which the capsule may have shortened and the laptop glyph
  // doesn't show.
  return tk::make<tk::Tooltip>(name, kTooltipDelay, pressableButton(face, "Audio Output: " + name, onTap, scale, radius));
}

std::unique_ptr<tk::StateBase> TitleLink::createState() const { return std::make_unique<TitleLinkState>(); }
std::unique_ptr<tk::StateBase> ScrubTrack::createState() const { return std::make_unique<ScrubTrackState>(); }
std::unique_ptr<tk::StateBase> VolumeControl::createState() const { return std::make_unique<VolumeControlState>(); }

}  // namespace ui

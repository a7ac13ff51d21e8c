/*
 * Draws the media card at any point between pill and full card, the morph progress t setting the
 * size, the place and the opacity of its parts. The view state owns a NowPlayingCardState: new
 * view values go in through update(), buttons and drags call its actions, and its notifications
 * come back as a rebuild of the card or, for a clock tick, as a redraw of the position parts
 * alone. build() chooses the player layer or the output picker and fades between them. The static
 * geometry functions place the parts that move with t, and the activity's three builders all make
 * this same view at a different t.
 */
#include "ui/providers/now_playing/card/now_playing_activity.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "channels/now_playing_keys.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/filter_views.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_cache.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/listenable_builder.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/semantics.h"
#include "ui/providers/common/duration_format.h"
#include "ui/providers/now_playing/card/now_playing_card_state.h"
#include "ui/providers/now_playing/card/now_playing_controls.h"
#include "ui/providers/now_playing/card/now_playing_motion.h"
#include "ui/providers/now_playing/card/now_playing_output_picker.h"
#include "ui/providers/now_playing/now_playing_provider.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

// The back15 and forward15 glyphs and their spoken labels state this number themselves, so a
// change here has to reach them too.
constexpr double kSkipSeconds = 15.0;
constexpr tk::Duration kTintTime = tk::milliseconds(260);
constexpr tk::Duration kTintTimeReduced = tk::milliseconds(130);
constexpr tk::Duration kLayerSwitch = tk::milliseconds(200);
constexpr tk::Duration kLayerSwitchReduced = tk::milliseconds(130);

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Does not clamp. Callers bring t into 0..1 first, otherwise sizes and the font weight would run
// past their end values.
double lerp(double a, double b, double t) { return a + (b - a) * t; }
QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

// A layer of the player, keyed by what it shows: the artist row, the times
// and the tooltip come and go before the volume and the transport, which
// keep their state through it.
tk::ViewPtr place(const char* key, double left, double top, std::optional<double> width,
                  std::optional<double> height, tk::ViewPtr child) {
  // The key has to be unique among the layers of one stack. A width or height of nullopt is left
  // open, as for the times' height and both sides of the tooltip.
  return tk::makeKeyed<tk::Positioned>(
      key, tk::Positioned::Edges{.left = left, .top = top, .width = width, .height = height}, std::move(child));
}

// ---- PausedTint ----

// Greys and darkens its child while paused, easing in and out.
tk::ViewPtr pausedTint(bool paused, tk::ViewPtr child) {
  // The builder is given just the end value, 1 for paused and 0 for playing, and tweens towards
  // it. The child is handed over beside the builder function, so each step of the tween wraps the
  // same child in a new filter instead of making the picture again.
  const bool reduced = tk::MotionSettings::reduceMotion();
  return tk::make<tk::TweenAnimationBuilder<double>>(
      paused ? 1.0 : 0.0, reduced ? kTintTimeReduced : kTintTime,
      [](tk::BuildContext&, const double& v, const tk::ViewPtr& tinted) {
        // At 0 the matrix is the identity, which paints the child as it is.
        return tk::make<tk::ColorFiltered>(tk::ColorMatrix{pausedTintMatrix(v)}, tinted);
      },
      tk::Curves::easeInOut, std::move(child));
}

// ---- Artwork ----

// The picture, or a music note without one, clipped to its corners; a
// hairline border once the card has begun to open.
tk::ViewPtr artwork(const std::shared_ptr<const QImage>& image, double size, double radius, bool bordered) {
  tk::ViewPtr content;
  // A missing image and one that holds no pixels are treated alike, so a picture that could not be
  // decoded also ends as the note.
  if (image && !image->isNull()) {
    content = tk::make<tk::Image>(image, size, size, tk::BoxFit::cover);
  } else {
    // The note is sized from the side of the square: 14.3 on the pill's 26 px artwork, 30.8 on the
    // open card's 56 px.
    content = tk::make<tk::ColoredBox>(
        tk::argb(0xFF1C1C1E), tk::make<tk::Center>(tk::make<tk::Icon>(np_glyph::kMusicNote, 0.55 * size, white(0.38))));
  }
  auto clipped = tk::make<tk::ClipRRect>(tk::BorderRadius::all(radius), tk::make<tk::SizedBox>(size, size, content));
  // The border is built at every t and merely has alpha 0 at first, so the shape of the view tree
  // stays the same while the card opens. It lies over the picture and must ignore the pointer, or
  // it would take the taps meant for the artwork button.
  auto border = tk::make<tk::IgnorePointer>(tk::make<tk::DecoratedBox>(tk::BoxDecoration{
      .border = tk::Border{white(bordered ? 0.12 : 0.0), 0.5}, .borderRadius = tk::BorderRadius::all(radius)}));
  return tk::make<tk::Stack>(std::vector<tk::ViewPtr>{clipped, tk::Positioned::fill(border)}, tk::Alignment::topLeft(),
                             tk::StackFit::expand);
}

// ---- The card ----

class NowPlayingCardViewState final : public tk::State<NowPlayingCard> {
 public:
  void initState() override {
    // The model has to exist before the first build, which reads its revision and its picker
    // state.
    model_ = std::make_unique<NowPlayingCardState>(inputsOf(view()));
    listener_ = model_->addListener([this] {
      // A tick moves only the position, which the times and the track follow
      // on their own (`ticking`).
      if (!updating_ && model_->revision() != shownRevision_) setState();
    });
  }

  // The model's update() ends by notifying its listeners synchronously. With updating_ set, the
  // listener skips setState() for that call, which would otherwise ask for a rebuild in the middle
  // of one.
  void didUpdateView(const NowPlayingCard&) override {
    // The rebuild that follows shows what the update changed.
    updating_ = true;
    model_->update(inputsOf(view()));
    updating_ = false;
  }

  void dispose() override {
    // The listener goes first, so nothing the model still does can call setState() on a view state
    // that is being taken down. The model object itself lives on until this state is destroyed.
    model_->removeListener(listener_);
    model_->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    // Recorded before anything is built: from here on, a notification with this same revision is
    // known to be a tick. Leaving it out would make every tick rebuild the whole card.
    shownRevision_ = model_->revision();
    const double t = clamp01(view().t);
    const QSizeF size = NowPlayingCard::sizeAt(t);
    const bool reduced = tk::MotionSettings::reduceMotion();
    // The model drops the picker only below t 0.6, while it is shown only above 0.9. A card that
    // shrinks to 0.8 and opens again shows the player for a while and then returns to the open
    // picker.
    const bool showPicker = model_->pickerOpen() && t > 0.9;
    // The two keys differ, so the switcher can tell a change of layer from a rebuild of the same
    // layer. Both builders read the view and the model when they run, not when they are made.
    tk::ViewPtr layer = showPicker ? tk::makeKeyed<tk::Builder>("picker", [this](tk::BuildContext&) { return picker(); })
                                   : tk::makeKeyed<tk::Builder>("player", [this, t](tk::BuildContext&) {
                                       return playerLayer(t);
                                     });
    auto switcher = tk::make<tk::AnimatedSwitcher>(
        std::move(layer), reduced ? kLayerSwitchReduced : kLayerSwitch,
        [reduced](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool isIncoming) -> tk::ViewPtr {
          // The clamped value serves as the opacity and drives the scale. Halfway in, at 0.5, the
          // incoming layer is drawn at 0.985 of its size; with reduced motion the scale stays 1
          // and only the fade is left.
          const double a = clamp01(animation->value());
          // The incoming layer also grows into place; the leaving one only fades.
          const double scale = reduced || !isIncoming ? 1.0 : 0.97 + 0.03 * a;
          return tk::make<tk::Opacity>(a, tk::Transform::scale(scale, child));
        },
        [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) -> tk::ViewPtr {
          // The leaving layers come first and the current one last, so the incoming layer is
          // painted over them. All are stacked from the top left at the card's size, which keeps
          // them aligned during the fade.
          std::vector<tk::ViewPtr> children = previous;
          if (current) children.push_back(current);
          return tk::make<tk::Stack>(std::move(children), tk::Alignment::topLeft(), tk::StackFit::expand);
        });
    switcher->switchInCurve = tk::Curves::easeOut;
    switcher->switchOutCurve = tk::Curves::easeOut;
    auto labelled = tk::make<tk::Semantics>(
        switcher, tk::Semantics::Props{.label = view().snapshot.playing ? "Playing." : "Paused."});
    return tk::make<tk::Align>(tk::Alignment::topCenter(),
                               tk::make<tk::SizedBox>(size.width(), size.height(), labelled));
  }

 private:
  // The model gets t already clamped, so its threshold for dropping the picker works on the same
  // range as the drawing. The values follow the order of the fields in Inputs.
  NowPlayingCardState::Inputs inputsOf(const NowPlayingCard& card) const {
    return {card.snapshot, card.route, clamp01(card.t), card.onTouch};
  }

  // Decoded once per byte array the snapshot carries, never per frame.
  std::shared_ptr<const QImage> artworkImage() {
    const auto& bytes = view().snapshot.artwork;
    // Compares the pointers, not the contents. Keeping a reference in artworkBytes_ also keeps the
    // old array alive, so a new array cannot turn up at the same address and be mistaken for it.
    if (bytes != artworkBytes_) {
      artworkBytes_ = bytes;
      // Cleared before the new array is looked at, so a snapshot with no artwork, or with an empty
      // array, does not go on showing the previous track's picture.
      artworkImage_.reset();
      if (bytes && !bytes->empty()) {
        // The bytes come from another app: decoded within the toolkit's
        // limits, and once for every card that shows them.
        const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->data()),
                                                        static_cast<qsizetype>(bytes->size()));
        // fromRawData() copies nothing: data is only a window onto the array, which artworkBytes_
        // keeps alive during the call.
        artworkImage_ = tk::ImageCache::instance().decode(data);
      }
    }
    return artworkImage_;
  }

  // A part that shows the position: rebuilt at each tick of the clock, in a
  // layer of its own so that the tick repaints it alone.
  tk::ViewPtr ticking(std::function<tk::ViewPtr()> part) {
    // The part is a function rather than a finished view because it has to read the model afresh
    // at each notification. What it captures must therefore outlive the build that made it: values
    // by copy, or this.
    return tk::make<tk::RepaintBoundary>(tk::make<tk::ListenableBuilder>(
        model_.get(), [part = std::move(part)](tk::BuildContext&, const tk::ViewPtr&) { return part(); }));
  }

  // Reveals a control on the window a..b of t: faded in and lifted 4 px into
  // place; it takes no pointer until it is well on its way.
  static tk::ViewPtr rev(tk::ViewPtr child, double t, double a, double b) {
    // For the window 0.3..0.65 at t 0.5, w is 0.2 / 0.35, about 0.57: the control is drawn at that
    // opacity, 1.7 px above its place, and still ignores the pointer. It starts to take the
    // pointer at w 0.6, which is t 0.51.
    const double w = revealWindow(t, a, b);
    // At 0 the control is replaced by an empty view instead of being drawn clear, so the pill
    // carries none of the revealed controls.
    if (w <= 0.0) return tk::SizedBox::shrink();
    auto inert = tk::make<tk::IgnorePointer>(std::move(child), w < 0.6);
    return tk::make<tk::Opacity>(w, tk::Transform::translate(0.0, -4.0 * (1.0 - w), inert));
  }

  // Expects t already clamped, as build() passes it. The layers are stacked in the order they are
  // added, and the numbered steps below follow that order.
  tk::ViewPtr playerLayer(double t) {
    const NowPlayingSnapshot& s = view().snapshot;
    const NowPlayingCardState& m = *model_;
    const QSizeF size = NowPlayingCard::sizeAt(t);
    const bool paused = !s.playing;
    const bool hasArtist = s.artist && !s.artist->empty();
    const bool spoken = NowPlayingProvider::isSpokenWord(s);
    const QString key = QString::fromStdString(s.trackKey());
    const int direction = m.swapDirection();
    const std::optional<double> progress = m.progress();
    // The top of the transport row. The row sits 7 px lower when there is a scrub track to make
    // room for; the volume and the output button are placed from the same value.
    const double b = progress ? 95.0 : 88.0;
    const bool interactive = t > 0.95;
    const QString title = QString::fromStdString(s.title);
    const QString openLabel = "Open " + title + " in its app";
    auto activate = [this] { model_->activateSourceApp(); };
    // Left empty until the card is nearly open. The pointer is held off by IgnorePointer, but an
    // accessibility tap arrives through onTap, so the action itself has to be missing as well.
    std::function<void()> openAction = interactive ? std::function<void()>(activate) : std::function<void()>();

    std::vector<tk::ViewPtr> layers;

    // 1. The artwork, a button to the player's app.
    const QRectF art = NowPlayingCard::artworkRectAt(t);
    // 13 is half of the pill's 26 px side, so the artwork starts as a circle; on the open card it
    // is a 56 px square with corners of 12.
    const double radius = 13.0 - t;
    // The scaled picture and its tint are kept in a layer while the rest of
    // the card moves (the bars, a scrolling line, the clock's tick).
    auto picture = tk::make<tk::RepaintBoundary>(tk::make<SlideSwap>(
        key, direction, pausedTint(paused, artwork(artworkImage(), art.width(), radius, t > 0.05)), true));
    // The opaque hit test lets the whole square take the tap.
    auto artButton = tk::make<tk::GestureDetector>(
        tk::make<PressFeedback>(picture, tk::BorderRadius::all(radius), 0.98), openAction, tk::HitTestBehavior::opaque);
    layers.push_back(place("artwork", art.left(), art.top(), art.width(), art.height(),
                           tk::make<tk::Semantics>(tk::make<tk::IgnorePointer>(artButton, !interactive),
                                                   tk::Semantics::Props{.label = openLabel, .button = true,
                                                                        .onTap = openAction})));

    // 2. The title, a link to the same app.
    const QRectF titleRect = NowPlayingCard::titleRectAt(t, hasArtist);
    // Size, weight and spacing move with t so that the title grows without a jump: halfway it is
    // 14.5 px, weight 500, spacing -0.1. The weight is rounded because the style takes a whole
    // number.
    const tk::TextStyle titleStyle{.size = 14.0 + t,
                                   .weight = static_cast<int>(std::lround(lerp(400, 600, t))),
                                   .color = Qt::white,
                                   .letterSpacing = -0.2 * t,
                                   .height = 1.27};
    auto link = tk::make<SlideSwap>(key, direction, tk::make<TitleLink>(title, titleStyle, interactive, activate), false);
    layers.push_back(place("title", titleRect.left(), titleRect.top(), titleRect.width(), titleRect.height(),
                           tk::make<tk::Semantics>(tk::make<tk::IgnorePointer>(link, !interactive),
                                                   tk::Semantics::Props{.label = openLabel, .button = true,
                                                                        .onTap = openAction})));

    // 3. The playing indicator.
    const QRectF indicator = NowPlayingCard::indicatorRectAt(t);
    // The indicator is placed without rev(), since it shows on the pill too.
    layers.push_back(place("indicator", indicator.left(), indicator.top(), indicator.width(), indicator.height(),
                           tk::make<MorphIndicator>(!paused, t)));

    // 4. The artist, with the speed for spoken word.
    if (hasArtist) {
      // The name takes the width that the speed capsule leaves over, so a long name gives way to
      // the capsule and not the other way round.
      std::vector<tk::ViewPtr> row{tk::make<tk::Expanded>(tk::make<MarqueeText>(
          QString::fromStdString(*s.artist),
          tk::TextStyle{.size = 13, .color = white(0.6), .letterSpacing = -0.1, .height = 1.25}))};
      if (spoken) {
        row.push_back(tk::make<tk::SizedBox>(6.0, std::nullopt));
        row.push_back(tk::make<SpeedCapsule>(speedLabel(m.speed()), [this] { model_->cycleSpeed(); }));
      }
      auto artistRow = tk::make<SlideSwap>(key, direction, tk::make<tk::Row>(std::move(row)), false);
      // Left edge and width are those of the title at t 1, 84 and 218, and the row starts 3 px
      // below the title's lower edge at 38.
      layers.push_back(place("artist", 84, 41, 218, 18, rev(artistRow, t, 0.3, 0.65)));
    }

    // 5.–6. The times and the scrub track.
    if (progress) {
      // Can be dereferenced here because progress() has a value only when the snapshot has a
      // duration above zero.
      const tk::Duration duration = *s.duration();
      const tk::Duration position = m.position();
      const tk::TextStyle timeStyle{.size = 11, .weight = 500, .color = white(0.6), .tabularFigures = true};
      // Runs again at each tick, long after this function has returned, so it holds the style by
      // value and asks the model for the position instead of using the one read above.
      auto elapsed = ticking([this, timeStyle] {
        return tk::make<tk::Text>(QString::fromStdString(formatDuration(model_->position())), timeStyle, 1);
      });
      layers.push_back(place("elapsed", 16, 76, 36, std::nullopt, rev(elapsed, t, 0.4, 0.75)));
      auto track = ticking([this, paused] {
        // Asks the model again rather than using the progress read above, and falls back to 0
        // should the duration be gone when the part runs. A drag reports through scrubChanged()
        // and moves only the preview; the release goes to scrubCommitted(), which seeks.
        return tk::make<ScrubTrack>(
            model_->progress().value_or(0.0), paused, [this](std::optional<double> f) { model_->scrubChanged(f); },
            [this](double f) { model_->scrubCommitted(f); });
      });
      layers.push_back(place("scrub", 56, 73, 248, 18, rev(track, t, 0.4, 0.75)));
      // Right-aligned and ending at 344, so it mirrors the elapsed time, which starts 16 px from
      // the left edge.
      layers.push_back(place("total", 308, 76, 36, std::nullopt,
                             rev(tk::make<tk::Text>(QString::fromStdString(formatDuration(duration)), timeStyle, 1,
                                                    false, tk::TextAlign::right),
                                 t, 0.4, 0.75)));
      if (const auto f = m.scrubFraction()) {
        // The held point lies at 56 + f * 248 and the tooltip begins 23 px to its left: f 0.5
        // gives 157 for a point at 180. The clamp keeps it on the card at the ends, where f 0
        // would give 33 and becomes 56, and f 1 would give 281 and becomes 258.
        const double left = std::clamp(*f * 248.0 + 33.0, 56.0, 258.0);
        // While a scrub is held, position() is the preview, so this is the time left from the held
        // point: at a quarter of 200 s it counts 150 s.
        const QString remaining = "-" + QString::fromStdString(formatDuration(duration - position));
        layers.push_back(place("tooltip", left, 52, std::nullopt, std::nullopt,
                               tk::make<tk::IgnorePointer>(tk::make<ScrubTooltip>(remaining))));
      }
    }

    // 7. The volume.
    const std::optional<std::string> routeName =
        view().route ? std::optional<std::string>(view().route->name) : std::nullopt;
    // The 28 px controls start 2 px below the 32 px play button, which puts all of them on one
    // centre line.
    layers.push_back(
        place("volume", 16, b + 2, std::nullopt, 28, rev(tk::make<VolumeControl>(routeName), t, 0.55, 0.9)));

    // 8. The transport.
    using now_playing::kCommandNext;
    using now_playing::kCommandPrevious;
    using now_playing::kCommandToggle;
    // Makes a click handler for a given step. The inner function copies seconds, since the
    // parameter is gone by the time of the click; the cast brings fractional seconds to the
    // toolkit's duration type.
    const auto skip = [this](double seconds) {
      return [this, seconds] {
        model_->skip(std::chrono::duration_cast<tk::Duration>(std::chrono::duration<double>(seconds)));
      };
    };
    // For spoken word the outer buttons seek within the item and go through skip(); otherwise they
    // change the track through send(), which also notes the direction the next title slides in
    // from.
    auto left = spoken ? tk::make<CtlButton>(TransportGlyph::back15, "Back 15 seconds", 28.0, skip(-kSkipSeconds), false)
                       : tk::make<CtlButton>(TransportGlyph::previous, "Previous track", 28.0,
                                             [this] { model_->send(kCommandPrevious); }, false);
    auto middle = tk::make<CtlButton>(paused ? TransportGlyph::play : TransportGlyph::pause, paused ? "Play" : "Pause",
                                      32.0, [this] { model_->send(kCommandToggle); }, true);
    auto right = spoken ? tk::make<CtlButton>(TransportGlyph::forward15, "Forward 15 seconds", 28.0,
                                              skip(kSkipSeconds), false)
                        : tk::make<CtlButton>(TransportGlyph::next, "Next track", 28.0,
                                              [this] { model_->send(kCommandNext); }, false);
    // The three buttons span 122 to 238 with gaps of 14, so the play button is centred at 180, the
    // middle of the 360 px card. The keys name the slot and not the command, so they hold when the
    // outer buttons change their meaning.
    layers.push_back(place("back", 122, b + 2, 28, 28, rev(left, t, 0.5, 0.85)));
    layers.push_back(place("play", 164, b, 32, 32, rev(middle, t, 0.5, 0.85)));
    layers.push_back(place("forward", 210, b + 2, 28, 28, rev(right, t, 0.5, 0.85)));

    // 9. The output.
    auto output = tk::make<OutputButton>(view().route, paused, [this] { model_->openPicker(); });
    // Pinned by its right edge with no width, so the button can grow to the left with its content.
    // place() only pins from the left, hence the direct call.
    layers.push_back(tk::makeKeyed<tk::Positioned>(
        "output", tk::Positioned::Edges{.top = b + 2, .right = 16.0, .height = 28.0}, rev(output, t, 0.55, 0.9)));

    return tk::make<tk::SizedBox>(size.width(), size.height(),
                                  tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand));
  }

  // Only passes the model's state down and the choices back up. A choice that alters the switch
  // state advances the revision, which rebuilds the card and with it these properties.
  tk::ViewPtr picker() {
    const NowPlayingCardState& m = *model_;
    return tk::make<OutputPicker>(OutputPicker::Props{
        .devices = m.devices(),
        .routeName = view().route ? std::optional<std::string>(view().route->name) : std::nullopt,
        .state = m.switchState(),
        .target = m.switchTarget(),
        .onBack = [this] { model_->closePicker(); },
        .onSelect = [this](const AudioOutputDevice& device) { model_->select(device); },
        .onRetry = [this] { model_->retry(); }});
  }

  std::unique_ptr<NowPlayingCardState> model_;
  tk::ListenerId listener_{0};
  // True only while didUpdateView() runs the model's update().
  bool updating_{false};
  std::uint64_t shownRevision_{0};
  // The array artworkImage_ was decoded from. The two are replaced together.
  std::shared_ptr<const tk::Bytes> artworkBytes_;
  std::shared_ptr<const QImage> artworkImage_;
};

}  // namespace

Activity buildNowPlayingActivity(const NowPlayingSnapshot& snapshot, const std::optional<AudioRouteSnapshot>& route,
                                 std::function<void()> onTouch) {
  // Holds its own copies of the snapshot, the route and the callback, so an activity goes on
  // showing the values it was built with; new values need a new activity.
  auto card = [snapshot, route, onTouch](double t) { return tk::make<NowPlayingCard>(snapshot, route, onTouch, t); };
  Activity activity;
  activity.id = kNowPlayingActivityId;
  activity.priority = ActivityPriority::clock;
  activity.collapsedBuilder = [card](tk::BuildContext&, LifecycleState) { return card(0.0); };
  activity.expandedBuilder = [card](tk::BuildContext&, LifecycleState) { return card(1.0); };
  activity.morphBuilder = [card](tk::BuildContext&, double t) { return card(t); };
  activity.expandable = true;
  activity.showsHoldCue = true;
  activity.lifetime = std::nullopt;
  activity.holdCueStyle = HoldCueStyle::standard();
  return activity;
}

// Linear in both directions: t 0.5 gives 306.5 by 88.5.
QSizeF NowPlayingCard::sizeAt(double t) {
  t = clamp01(t);
  return {253.0 + 107.0 * t, 41.0 + 95.0 * t};
}

// On the pill the 26 px square has 7.5 px above and below it within the height of 41.
QRectF NowPlayingCard::artworkRectAt(double t) {
  t = clamp01(t);
  const double side = lerp(26.0, 56.0, t);
  return {lerp(8.0, 16.0, t), lerp(7.5, 14.0, t), side, side};
}

QRectF NowPlayingCard::titleRectAt(double t, bool hasArtist) {
  t = clamp01(t);
  const double left = 43.0 + 41.0 * t;
  // Without an artist row the title ends 3.5 px lower, at 22.5 instead of 19. On the pill both
  // cases start at 13, so the difference grows with t.
  const double top = 13.0 + ((hasArtist ? 19.0 : 22.5) - 13.0) * t;
  // What is left between the title's left edge and the space kept for the indicator: 253 - 43 - 36
  // = 174 on the pill, 360 - 84 - 58 = 218 on the card.
  const double width = std::max(0.0, sizeAt(t).width() - left - (36.0 + 22.0 * t));
  return {left, top, width, 15.0 + 4.0 * t};
}

QRectF NowPlayingCard::indicatorRectAt(double t) {
  t = clamp01(t);
  // Measured from the card's right edge, so it follows the growing width: left is 223 on the pill
  // and 314 on the card, which leaves 6 and 12 px after the title.
  return {sizeAt(t).width() - (30.0 + 16.0 * t), 13.0 + 13.0 * t, 22.0 - 6.0 * t, 15.0 - 3.0 * t};
}

// An empty or reversed window would divide by zero or run backwards, so it becomes a step at a.
double revealWindow(double t, double a, double b) { return b > a ? clamp01((t - a) / (b - a)) : (t >= a ? 1.0 : 0.0); }

QString speedLabel(double rate) {
  if (!std::isfinite(rate)) return "1.0x";
  // Whole rates get one decimal, so 2 reads "2.0x". Larger whole values than the limit go the
  // general way, which does not write out all their digits.
  if (rate == std::floor(rate) && std::abs(rate) < 1e15) return QString::number(rate, 'f', 1) + "x";
  char buffer[32];
  // Writes the shortest text that reads back as the same number, so 1.25 stays "1.25" and gets no
  // padding. That text is at most 24 characters for a double, so it fits the buffer.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, rate);
  return QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer)) + "x";
}

std::array<double, 20> pausedTintMatrix(double v) {
  v = clamp01(v);
  // At v 1, s is 0.15 and k 0.78. The three weights add up to 1, so each row sums to k: greys stay
  // neutral and white comes out at 0.78. At v 0 the rows reduce to the identity.
  const double s = 1.0 - 0.85 * v;
  const double k = 1.0 - 0.22 * v;
  const double r = 0.2126 * (1.0 - s);
  const double g = 0.7152 * (1.0 - s);
  const double b = 0.0722 * (1.0 - s);
  return {(r + s) * k, g * k,       b * k,       0, 0,  //
          r * k,       (g + s) * k, b * k,       0, 0,  //
          r * k,       g * k,       (b + s) * k, 0, 0,  //
          0,           0,           0,           1, 0};
}

std::unique_ptr<tk::StateBase> NowPlayingCard::createState() const {
  return std::make_unique<NowPlayingCardViewState>();
}

}  // namespace ui

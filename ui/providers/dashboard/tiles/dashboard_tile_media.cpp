/*
 * Builds the now-playing tile for the deck and its small chip for the collapsed row, both from the
 * snapshot inside a dashboard task. For the tile, the artwork buffer first goes through an
 * asynchronous accent lookup, and the resulting colour fades into a builder that lays out the
 * whole row again with it. Pictures are told apart by the identity of their shared buffer, not by
 * their bytes, both for the accent and for decoding. Button taps go out as numeric commands and
 * then start the auto-collapse. The hover sheen and the bouncing bars run on their own controllers
 * and honour reduced motion.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_media.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/ink_splash.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/now_playing/card/artwork_accent.h"
#include "ui/providers/dashboard/dashboard_parts.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/providers/now_playing/now_playing_provider.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using dashboard_parts::withAlpha;

using Artwork = std::shared_ptr<const tk::Bytes>;
using AccentBuildFn = std::function<tk::ViewPtr(tk::BuildContext&, std::optional<QColor>)>;

// The height is shared out in the row: artwork fills 3 to 37, the text box 0 to 34, and the
// progress line, 2 high and 3 above the bottom, 35 to 37. Changing it means moving those offsets
// too.
constexpr double kRowHeight = 40;
const QColor kGrey = tk::argb(0xFFA1A1AA);

// Gives null for any other kind of task and for an empty task pointer. The result is borrowed, so
// it is valid only while the task lives.
const NowPlayingTask* nowPlayingOf(const DashboardTaskPtr& task) {
  return dynamic_cast<const NowPlayingTask*>(task.get());
}

// Makes a deep copy of the buffer. The artwork must not be null, which the caller checks first.
QByteArray bytesOf(const Artwork& artwork) {
  return QByteArray(reinterpret_cast<const char*>(artwork->data()), static_cast<qsizetype>(artwork->size()));
}

// ---- the accent ----

class ArtworkAccentView final : public tk::StatefulView {
 public:
  ArtworkAccentView(Artwork artwork, AccentBuildFn builder) : artwork(std::move(artwork)), builder(std::move(builder)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  Artwork artwork;
  AccentBuildFn builder;
};

class ArtworkAccentState final : public tk::State<ArtworkAccentView> {
 public:
  void initState() override { resolve(); }
  void didUpdateView(const ArtworkAccentView& old) override {
    // A new buffer is a newly received picture even when its bytes repeat.
    if (old.artwork != view().artwork) resolve();
  }

  // Having no accent is expressed as a fully transparent target, so gaining, changing and losing
  // the accent all run through the same 300 ms tween.
  tk::ViewPtr build(tk::BuildContext&) override {
    const QColor target = accent_.value_or(QColor(0, 0, 0, 0));
    // The lambda keeps its own copy of the builder, so it does not depend on this view object
    // staying in place while the tween runs.
    auto builder = view().builder;
    return tk::make<tk::TweenAnimationBuilder<QColor>>(
        target, tk::milliseconds(300),
        [builder](tk::BuildContext& context, const QColor& shown, const tk::ViewPtr&) {
          // Near the transparent end the builder is told there is no accent, so it uses its
          // fallback colours instead of an invisible one: alpha 0.005 becomes nullopt, 0.02 is
          // passed on as a colour.
          return builder(context, shown.alphaF() < 0.01 ? std::nullopt : std::optional<QColor>(shown));
        },
        tk::Curves::easeInOutCubic);
  }

 private:
  // Starts a lookup for the current picture. The accent already shown stays until the answer
  // arrives, so a track change fades from old colour to new without passing through none. Losing
  // the picture clears the accent at once.
  void resolve() {
    const Artwork artwork = view().artwork;
    if (!artwork) {
      // The check skips a needless rebuild, and it also means the first call from initState, when
      // accent_ is still empty, never calls setState here.
      if (accent_) setState([this] { accent_.reset(); });
      return;
    }
    // The handler holds the artwork, which keeps the buffer alive during the lookup and lets the
    // reply be matched by pointer. It also holds a bare this, and mounted() cannot protect against
    // a destroyed state because it reads this itself, so the handler is wrapped by the guard.
    artworkAccent(*artwork).then(guard_.guard([this, artwork](const tk::Result<std::optional<QColor>>& result) {
      // A late answer for a picture no longer shown is dropped.
      if (!mounted() || view().artwork != artwork || !result.ok()) return;
      // Two covers with the same accent cause no rebuild.
      if (result.value() != accent_) setState([&] { accent_ = result.value(); });
    }));
  }

  std::optional<QColor> accent_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> ArtworkAccentView::createState() const { return std::make_unique<ArtworkAccentState>(); }

// ---- artwork ----

// Decodes each received picture once: the image is kept for as long as the
// same buffer comes back.
class TileArtwork final : public tk::StatefulView {
 public:
  TileArtwork(Artwork artwork, double side, tk::BorderRadius radius)
      : artwork(std::move(artwork)), side(side), radius(radius) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  Artwork artwork;
  double side;
  tk::BorderRadius radius;
};

class TileArtworkState final : public tk::State<TileArtwork> {
 public:
  // Decoding happens inside build, but only when the buffer pointer differs from the last one
  // tried, so rebuilds with the same picture cost nothing extra.
  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    if (v.artwork != decodedFrom_) {
      // Recorded before decoding, so a picture that fails to decode is tried once and not again on
      // each rebuild.
      decodedFrom_ = v.artwork;
      // Dropped first, so a missing or undecodable picture shows the placeholder and not the
      // previous cover.
      image_.reset();
      if (v.artwork) {
        if (auto decoded = tk::decodeImage(bytesOf(v.artwork))) image_ = std::make_shared<const QImage>(*decoded);
      }
    }
    tk::ViewPtr content;
    if (image_) {
      content = tk::make<tk::Image>(image_, v.side, v.side, tk::BoxFit::cover);
    } else {
      // The placeholder note scales with the tile: 22.1 for a side of 34, 11.7 for a side of 18.
      content = tk::make<tk::ColoredBox>(
          tk::argb(0xFF1C1C1E), tk::make<tk::Center>(tk::make<tk::Icon>("music_note", 0.65 * v.side,
                                                                        withAlpha(Qt::white, 0.54))));
    }
    return tk::make<tk::SizedBox>(v.side, v.side, tk::make<tk::ClipRRect>(v.radius, content));
  }

 private:
  // Holding the buffer, not just its address, makes the pointer comparison reliable: while it is
  // held, no new picture can be allocated at the same address.
  Artwork decodedFrom_;
  std::shared_ptr<const QImage> image_;
};

std::unique_ptr<tk::StateBase> TileArtwork::createState() const { return std::make_unique<TileArtworkState>(); }

// ---- the sheen ----

class SheenPainter final : public tk::CustomPainter {
 public:
  SheenPainter(QColor color, tk::BorderRadius radius, double value) : color_(color), radius_(radius), value_(value) {}
  void paint(QPainter& painter, QSizeF size) const override {
    // Both ends of the run paint nothing, so the sheen is invisible before the first hover and
    // after a finished one.
    if (value_ <= 0 || value_ >= 1) return;
    const double t = tk::Curves::easeOutCubic->transform(value_);
    // Positions run from -1 at the left edge to 1 at the right. The centre travels from -0.6 to
    // 1.6, and since the band reaches 0.45 to each side, it ends between 1.15 and 2.05, wholly
    // past the right edge.
    const double centre = 2.2 * t - 0.6;
    // Full strength up to 0.8, then linear to zero: at 0.9 the fade is 0.5 and the middle of the
    // band has alpha 0.1 instead of 0.2.
    const double fade = value_ <= 0.8 ? 1.0 : (1 - value_) / 0.2;
    const auto x = [&](double aligned) { return (aligned + 1) / 2 * size.width(); };
    // The end points differ in height as well as in x, which slants the band.
    QLinearGradient band(QPointF(x(centre - 0.45), 0), QPointF(x(centre + 0.45), size.height()));
    band.setColorAt(0, withAlpha(color_, 0));
    band.setColorAt(0.5, withAlpha(color_, 0.2 * fade));
    band.setColorAt(1, withAlpha(color_, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill is a plain rectangle, so the clip is what keeps the light inside the rounded
    // corners. The surrounding save and restore stop it from affecting later painting.
    painter.setClipPath(radius_.toPath(QRectF(QPointF(0, 0), size)));
    painter.fillRect(QRectF(QPointF(0, 0), size), band);
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const SheenPainter&>(old);
    return o.value_ != value_ || o.color_ != color_ || !(o.radius_ == radius_);
  }

 private:
  QColor color_;
  tk::BorderRadius radius_;
  double value_;
};

class HoverSheen final : public tk::StatefulView {
 public:
  HoverSheen(QColor color, tk::BorderRadius radius, tk::ViewPtr child)
      : color(color), radius(radius), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  QColor color;
  tk::BorderRadius radius;
  tk::ViewPtr child;
};

class HoverSheenState final : public tk::State<HoverSheen> {
 public:
  void initState() override {
    controller_ = tk::AnimationController::create(tk::milliseconds(700));
    // Each tick rebuilds the view, which hands the new value to a fresh painter.
    controller_->addListener([this] { setState(); });
  }
  void dispose() override { controller_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    // The overlay lies above the child, so it has to ignore the pointer or it would take the taps
    // meant for the buttons.
    auto sheen = tk::make<tk::IgnorePointer>(tk::make<tk::CustomPaint>(
        std::make_shared<SheenPainter>(v.color, v.radius, controller_->value()), tk::SizedBox::expand()));
    auto layered = tk::make<tk::Stack>(std::vector<tk::ViewPtr>{v.child, tk::Positioned::fill(sheen)});
    return tk::make<tk::MouseRegion>(
        layered, [this](const tk::PointerDetails&) { enter(); }, [this](const tk::PointerDetails&) { exit(); });
  }

 private:
  void enter() {
    // Coming back within 200 ms cancels the pending re-arm. Leaving at 0 ms and returning at 150
    // ms therefore plays nothing, and the pointer must then stay out for a full 200 ms before the
    // sheen can run again.
    readyTimer_.cancel();
    if (!ready_ || tk::MotionSettings::reduceMotion()) return;
    ready_ = false;
    // Starts from 0 each time, because the previous run left the controller at its end.
    controller_->forward(0.0);
  }
  // Ready again a little after the pointer leaves, so one hover plays once.
  void exit() {
    readyTimer_ = tk::Timer::singleShot(tk::milliseconds(200), [this] { ready_ = true; });
  }

  std::shared_ptr<tk::AnimationController> controller_;
  // True while the next enter may play the sheen. It is cleared when a run starts and set again by
  // the timer.
  bool ready_{true};
  tk::Timer readyTimer_;
};

std::unique_ptr<tk::StateBase> HoverSheen::createState() const { return std::make_unique<HoverSheenState>(); }

// ---- buttons ----

void sendCommand(int command, const DashboardActionsPtr& actions) {
  // The host's answer does not matter here; a failed command is silent.
  NowPlayingProvider::send(command);
  // Reached by all three transport buttons. The actions pointer is used without a check, so the
  // tile needs a non-null one.
  actions->startAutoCollapse();
}

// A 28 by 28 button around a 15-sized glyph. The primary one differs only by its faint white disc.
tk::ViewPtr tileButton(const QString& glyph, const QString& label, std::function<void()> onTap, bool primary) {
  const auto radius = tk::BorderRadius::all(14);
  auto content = tk::make<tk::Center>(tk::make<tk::Icon>(glyph, 15, Qt::white));
  auto ink = tk::make<tk::InkSplash>(tk::InkSplash::Props{.child = content, .shape = tk::InkSplash::circle()});
  auto disc = tk::make<tk::DecoratedBox>(
      tk::BoxDecoration{.color = primary ? std::optional<QColor>(withAlpha(Qt::white, 0.12)) : std::nullopt,
                        .shape = tk::BoxShape::circle},
      ink);
  // The opaque behaviour makes the whole square respond, not just the glyph. The callback is
  // copied here and moved only into the semantics below, so this step has to come first.
  auto tappable = tk::make<tk::GestureDetector>(tk::make<tk::SizedBox>(28.0, 28.0, disc), onTap,
                                                tk::HitTestBehavior::opaque);
  return tk::make<tk::Semantics>(tk::make<PressFeedback>(tappable, radius, 0.96),
                                 tk::Semantics::Props{.label = label, .excludeSemantics = true, .button = true,
                                                      .onTap = std::move(onTap)});
}

// ---- the row ----

tk::ViewPtr progressLine(const NowPlayingSnapshot& snapshot, QColor color, double left) {
  const auto duration = snapshot.duration();
  // Below one millisecond the duration would truncate to 0 and become a zero divisor. Null tells
  // the caller to leave the line out.
  if (!duration || *duration < tk::milliseconds(1)) return nullptr;
  // The position is sampled at build time, so the line moves on when the row is rebuilt.
  const auto elapsed = snapshot.currentElapsed(tk::Scheduler::instance().now());
  using std::chrono::milliseconds;
  const double elapsedMs = static_cast<double>(std::chrono::duration_cast<milliseconds>(elapsed).count());
  const double durationMs = static_cast<double>(std::chrono::duration_cast<milliseconds>(*duration).count());
  // For example, 90 s of 240 s gives 0.375. The clamp keeps an elapsed time past the end at 1.
  const double fraction = std::clamp(elapsedMs / durationMs, 0.0, 1.0);
  // A 2 pt track in faint white with the played share filled from the left.
  auto track = tk::make<tk::CustomPaint>(
      std::make_shared<dashboard_parts::TrackBarPainter>(fraction, color, tk::argb(0x24FFFFFF)), tk::SizedBox::expand());
  return tk::make<tk::Positioned>(
      tk::Positioned::Edges{.left = left, .right = 12.0, .bottom = 3.0, .height = 2.0},
      tk::makeKeyed<tk::ExcludeSemantics>("now-playing-progress", track));
}

tk::ViewPtr rowText(const NowPlayingSnapshot& snapshot, bool stacked) {
  // An empty artist counts as none, which avoids a dangling separator in the line and a trailing
  // comma in the label.
  const bool hasArtist = snapshot.artist && !snapshot.artist->empty();
  const QString title = QString::fromStdString(snapshot.title);
  const QString artist = hasArtist ? QString::fromStdString(*snapshot.artist) : QString();
  const tk::TextStyle titleStyle{.size = 12, .weight = 600, .color = Qt::white, .letterSpacing = -0.1};
  tk::ViewPtr text;
  if (stacked) {
    std::vector<tk::ViewPtr> lines{tk::make<tk::Text>(title, titleStyle, 1, true)};
    if (hasArtist) lines.push_back(tk::make<tk::Text>(artist, tk::TextStyle{.size = 11, .weight = 500, .color = kGrey}, 1, true));
    text = tk::make<tk::Column>(std::move(lines), tk::MainAxisAlignment::center, tk::CrossAxisAlignment::start);
  } else {
    // One line: the title, then the artist in its own smaller grey.
    std::vector<tk::ViewPtr> parts{tk::make<tk::Flexible>(tk::make<tk::Text>(title, titleStyle, 1, true))};
    if (hasArtist) {
      parts.push_back(tk::make<tk::Flexible>(
          tk::make<tk::Text>(" · " + artist, tk::TextStyle{.size = 11.5, .weight = 500, .color = kGrey}, 1, true)));
    }
    text = tk::make<tk::Row>(std::move(parts), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center,
                             tk::MainAxisSize::min);
  }
  // The label replaces the inner texts for assistive tools, so title and artist are announced
  // once, as one phrase.
  return tk::make<tk::Semantics>(
      tk::make<tk::Align>(tk::Alignment::centerLeft(), text),
      tk::Semantics::Props{.label = hasArtist ? title + ", " + artist : title, .excludeSemantics = true});
}

// progressColor always holds a usable colour, while accent may be empty and is passed on that way
// to the surface.
tk::ViewPtr nowPlayingRow(tk::BuildContext& context, const NowPlayingSnapshot& snapshot, double width,
                          const DashboardActionsPtr& actions, QColor progressColor, std::optional<QColor> accent) {
  const auto radii = TileCorners::of(context);
  const bool stacked = TileCorners::stackedOf(context);
  // The artwork ends at 37, which leaves a gap of 7 in the stacked layout and 9 otherwise. The
  // progress line starts at the same place.
  const double textLeft = stacked ? 44 : 46;

  // The left corners follow the tile's own, reduced by the 3 of inset so the curves run parallel,
  // but not below 7: a tile radius of 16 gives 13, and 8 gives 7.
  const tk::BorderRadius artworkCorners{.topLeft = std::max(radii.topLeft - 3, 7.0),
                                        .topRight = 7,
                                        .bottomRight = 7,
                                        .bottomLeft = std::max(radii.bottomLeft - 3, 7.0)};
  auto artwork = tk::make<tk::Stack>(std::vector<tk::ViewPtr>{
      tk::make<TileArtwork>(snapshot.artwork, 34, artworkCorners),
      tk::Positioned::fill(tk::make<tk::IgnorePointer>(tk::make<tk::DecoratedBox>(tk::BoxDecoration{
          .border = tk::Border{.color = withAlpha(Qt::white, 0.12), .width = 1}, .borderRadius = artworkCorners}))),
  });

  const bool playing = snapshot.playing;
  // Three buttons of 28 make 84, which with the right inset of 11 reaches 95 from the right edge.
  // The text stops at 99, so 4 stay clear between them.
  auto buttons = tk::make<tk::Row>(
      std::vector<tk::ViewPtr>{
          tileButton("skip_previous", "Previous track", [actions] { sendCommand(kNowPlayingPrevious, actions); }, false),
          tileButton(playing ? "pause" : "play_arrow", playing ? "Pause" : "Play",
                     [actions] { sendCommand(kNowPlayingToggle, actions); }, true),
          tileButton("skip_next", "Next track", [actions] { sendCommand(kNowPlayingNext, actions); }, false),
      },
      tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);

  std::vector<tk::ViewPtr> layers{
      tk::make<tk::Positioned>(tk::Positioned::Edges{.left = 3.0, .top = 3.0, .width = 34.0, .height = 34.0}, artwork),
      tk::make<tk::Positioned>(tk::Positioned::Edges{.left = textLeft, .top = 0.0, .right = 99.0, .height = 34.0},
                               rowText(snapshot, stacked)),
      tk::make<tk::Positioned>(tk::Positioned::Edges{.top = 3.0, .right = 11.0}, buttons),
  };
  // Without a known duration there is no line, and the null must not end up among the layers.
  if (auto line = progressLine(snapshot, progressColor, textLeft)) layers.push_back(line);

  auto sheen = tk::make<HoverSheen>(accent.value_or(Qt::white), TileCorners::of(context, 10, 1),
                                    tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand));
  return tk::make<DashSurface>(radii, tk::argb(0xFF121214), accent, std::nullopt, width, kRowHeight, std::nullopt,
                               sheen);
}

}  // namespace

// ---- the bars ----

double BarsGlyph::barLevel(int index, double loop, bool reduceMotion) {
  // Resting heights for reduced motion, uneven so the glyph still reads as bars.
  static constexpr double still[] = {0.3, 1.0, 0.6};
  static constexpr double phase[] = {0.0, 0.3, 0.6};
  static constexpr double amplitude[] = {0.8, 1.0, 0.7};
  // An index outside the range uses the nearest bar, so the tables are never read out of bounds.
  const int i = std::clamp(index, 0, 2);
  if (reduceMotion) return still[i];
  const double shifted = loop - phase[i];
  // Subtracting the floor wraps negative values into 0 to 1 as well: bar 2 at loop 0.1 is shifted
  // to -0.5 and becomes 0.5, the peak of its wave.
  const double frac = shifted - std::floor(shifted);
  // A raised cosine, 0 at the start of a bar's cycle and its full amplitude halfway. Loop
  // positions 0 and 1 give the same level, so the repeat has no jump.
  return amplitude[i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * frac));
}

namespace {

class BarsPainter final : public tk::CustomPainter {
 public:
  BarsPainter(double loop, bool still) : loop_(loop), still_(still) {}
  void paint(QPainter& painter, QSizeF size) const override {
    constexpr double kBar = 2.6;
    // What the three bars leave over is split into two gaps: at a width of 10.5 that is (10.5 -
    // 7.8) / 2 = 1.35.
    const double gap = (size.width() - 3 * kBar) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::white, 0.7));
    for (int i = 0; i < 3; ++i) {
      // Level 0 still leaves a stub of 3.6, and level 1 gives 10.5, exactly the height of the
      // glyph.
      const double height = 3.6 + 6.9 * BarsGlyph::barLevel(i, loop_, still_);
      // Painter y grows downwards, so starting at the height difference stands the bars on the
      // bottom edge. The radius is half the bar width, which rounds the ends fully.
      painter.drawRoundedRect(QRectF(i * (kBar + gap), size.height() - height, kBar, height), 1.3, 1.3);
    }
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const BarsPainter&>(old);
    return o.loop_ != loop_ || o.still_ != still_;
  }

 private:
  double loop_;
  bool still_;
};

class BarsGlyphState final : public tk::State<BarsGlyph> {
 public:
  void initState() override {
    loop_ = tk::AnimationController::create(tk::milliseconds(960));
    loop_->addListener([this] { setState(); });
  }
  // Starts or stops the loop according to the motion setting, and needs the controller made in
  // initState. The isRunning check lets the bars carry on from where they are when this is called
  // again.
  void didChangeDependencies() override {
    still_ = tk::MotionSettings::reduceMotion();
    if (still_) loop_->stop();
    else if (!loop_->isRunning()) loop_->repeat();
  }
  void dispose() override { loop_->dispose(); }
  tk::ViewPtr build(tk::BuildContext&) override {
    // The boundary keeps the constant repainting of the bars from spreading to the rest of the
    // chip.
    return tk::make<tk::RepaintBoundary>(tk::make<tk::CustomPaint>(
        std::make_shared<BarsPainter>(loop_->value(), still_), nullptr, QSizeF(10.5, 10.5)));
  }

 private:
  std::shared_ptr<tk::AnimationController> loop_;
  bool still_{false};
};

}  // namespace

std::unique_ptr<tk::StateBase> BarsGlyph::createState() const { return std::make_unique<BarsGlyphState>(); }

tk::ViewPtr nowPlayingTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions,
                           double width) {
  const auto* nowPlaying = nowPlayingOf(task);
  if (!nowPlaying) return tk::make<tk::SizedBox>(width, tileHeight(size));
  // Copied because the builder below runs again after this function has returned, when the
  // borrowed task pointer may no longer be valid.
  const auto snapshot = nowPlaying->snapshot;
  auto tile = tk::make<ArtworkAccentView>(
      snapshot.artwork, [snapshot, width, actions](tk::BuildContext& context, std::optional<QColor> accent) {
        // Without an accent the played share is drawn in white at about 55 percent.
        const QColor progress = accent.value_or(tk::argb(0x8CFFFFFF));
        return nowPlayingRow(context, snapshot, width, actions, progress, accent);
      });
  // The secondary slot takes the row as it is. Other sizes centre the 40-high row in a box of the
  // slot's height.
  if (size == TileSize::secondary) return tile;
  return tk::make<tk::SizedBox>(width, tileHeight(size), tk::make<tk::Center>(tile));
}

tk::ViewPtr nowPlayingChip(const DashboardTaskPtr& task, bool wideNowPlaying) {
  const auto* nowPlaying = nowPlayingOf(task);
  if (!nowPlaying) return tk::make<tk::SizedBox>(26.0, 24.0);
  const auto& snapshot = nowPlaying->snapshot;
  // A radius of half the side makes the cover a circle.
  auto artwork = tk::make<TileArtwork>(snapshot.artwork, 18, tk::BorderRadius::all(9));
  tk::ViewPtr content;
  if (!wideNowPlaying) {
    content = tk::make<tk::Center>(artwork);
  } else {
    tk::ViewPtr trailing = snapshot.playing ? tk::ViewPtr(tk::make<BarsGlyph>())
                                            : tk::make<tk::Icon>("pause", 9, withAlpha(Qt::white, 0.7));
    content = tk::make<tk::Row>(std::vector<tk::ViewPtr>{tk::make<tk::SizedBox>(2.0, std::nullopt), artwork,
                                                         tk::make<tk::Expanded>(tk::make<tk::Center>(trailing))});
  }
  // The radius of 12 is half the height, which gives the chip round ends in both widths.
  auto chip = tk::make<tk::Container>(tk::Container::Props{
      .width = wideNowPlaying ? 40.0 : 26.0,
      .height = 24.0,
      .decoration = tk::BoxDecoration{.color = tk::argb(0xFF1C1C1E),
                                      .border = tk::Border{.color = withAlpha(Qt::white, 0.1), .width = 1},
                                      .borderRadius = tk::BorderRadius::all(12)},
      .child = content,
  });
  return tk::make<tk::Semantics>(chip, tk::Semantics::Props{
                                           .label = "Now playing: " + QString::fromStdString(snapshot.title),
                                           .excludeSemantics = true});
}

}  // namespace ui

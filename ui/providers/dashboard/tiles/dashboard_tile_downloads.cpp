/*
 * Turns a download task into a deck tile, a chip or the collapsed row's primary line. The entry
 * functions at the end choose by the task's dynamic type: a running transfer gets progress parts
 * and buttons, a finished one a check mark, and a task of another kind an empty box of the same
 * measure. Running tiles are laid out afresh from the transfer they are given, while bars, rings,
 * icons and the finished tile keep their own state and animations between rebuilds. Those
 * animations start in `initState` and have to be disposed with the state. Presses go to
 * `DownloadControl` by transfer id or file path and then tell the shared actions object to start
 * its auto-collapse.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_downloads.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "toolkit/views/text_runs.h"
#include "ui/providers/files/byte_size_format.h"
#include "ui/providers/dashboard/dashboard_parts.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/providers/files/download_activity.h"
#include "ui/providers/common/hover_press_state.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using dashboard_parts::at;
using dashboard_parts::fromRight;
using dashboard_parts::gap;
using dashboard_parts::over;
using dashboard_parts::qs;
using dashboard_parts::row;
using dashboard_parts::withAlpha;

const QColor kBlue = tk::argb(0xFF38BDF8);
using dashboard_parts::kGrey;
// Used for the word "Paused" alone, so that it stands apart from the grey of the text around it.
const QColor kMuted = tk::argb(0xFF8E8E93);
// The finished state's colour: check mark, glow, rim, hold bar and the word "Done".
const QColor kGreen = tk::argb(0xFF30D158);
using dashboard_parts::kDarkFill;
using dashboard_parts::kDarkHover;
// How long the finished tile's bar takes to run out when the pointer stays away. The animation
// over this time just draws the bar; no code here acts on its end.
constexpr tk::Duration kHold = std::chrono::seconds(5);

// The text styles of the tiles.
tk::TextStyle nameLarge() { return {.size = 14, .weight = 600, .color = Qt::white, .letterSpacing = -0.15, .height = 17.0 / 14}; }
// Line heights are written as pixels over font size, so 15.0 / 12 asks for a 15 pixel line at size
// 12. Keep both numbers in step when changing a size.
tk::TextStyle nameStyle() { return {.size = 12, .weight = 600, .color = Qt::white, .letterSpacing = -0.1, .height = 15.0 / 12}; }
tk::TextStyle smallStyle() { return {.size = 11.5, .weight = 500, .color = Qt::white, .height = 14.0 / 11.5}; }
// Tabular figures give the digits equal widths, so the line doesn't shift as the byte counts
// change.
tk::TextStyle detailStyle() { return {.size = 11, .color = kGrey, .height = 13.0 / 11, .tabularFigures = true}; }

tk::ViewPtr oneLine(const QString& text, tk::TextStyle style) { return tk::make<tk::Text>(text, std::move(style), 1, true); }

// Null for a finished download, another kind of task or an empty pointer. The result is borrowed
// from `task` and must not outlive it.
const DownloadTask* runningOf(const DashboardTaskPtr& task) {
  return dynamic_cast<const DownloadTask*>(task.get());
}

// An empty result means the share is unknown, whatever `fraction` holds. Bars and rings take it as
// the sign to loop, and the text lines leave out the percentage.
std::optional<double> fractionOf(const DownloadTransfer& transfer) {
  if (transfer.indeterminate) return std::nullopt;
  return transfer.fraction;
}

// Percentages go grey on pause, while bars and rings keep a 40 % blue that still shows against
// their white track.
QColor progressColor(const DownloadTransfer& transfer) { return transfer.isPaused ? kGrey : kBlue; }
QColor barColor(bool paused) { return paused ? withAlpha(kBlue, 0.4) : kBlue; }

QString percentText(double fraction) { return QString::number(wholePercent(fraction)); }

// The corner radius before `TileCorners` has its say in `frame`.
double radiusBase(TileSize size) { return size == TileSize::full ? 12 : 10; }

// ---- painters and moving parts ----

class TrackPainter final : public tk::CustomPainter {
 public:
  // A segment from `from` to `to` (shares of the width) on a faint track.
  TrackPainter(double from, double to, QColor color) : from_(from), to_(to), color_(color) {}
  // Paints the faint track at full width, then the segment on top, both with fully round ends.
  void paint(QPainter& painter, QSizeF size) const override {
    const double r = size.height() / 2;
    const QRectF track(QPointF(0, 0), size);
    QPainterPath clip;
    clip.addRoundedRect(track, r, r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Qt::white, 0.12));
    painter.drawPath(clip);
    const double left = from_ * size.width();
    const double right = to_ * size.width();
    // A share of 0 gives equal edges and leaves the bare track.
    if (right > left) {
      // The clip is needed for the sweep, whose segment starts at -0.36 and ends at 1.36 of the
      // width. Without it the segment would be painted outside the bar.
      painter.setClipPath(clip);
      painter.setBrush(color_);
      painter.drawRoundedRect(QRectF(left, 0, right - left, size.height()), r, r);
    }
    painter.restore();
  }
  // The cast relies on the old painter being of this same class. Each value that `paint` reads has
  // to be compared here, or a change to it would not show.
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const TrackPainter&>(old);
    return o.from_ != from_ || o.to_ != to_ || o.color_ != color_;
  }

 private:
  double from_;
  double to_;
  QColor color_;
};

// A repeating 0..1 loop that runs exactly while `running`.
class LoopingState {
 public:
  // Must come before the other methods, as `loop_` is null until then. It doesn't set the loop
  // going; that is left to `follow`.
  void start(tk::Duration period, std::function<void()> onTick) {
    loop_ = tk::AnimationController::create(period);
    loop_->addListener(std::move(onTick));
  }
  // Can be called on each update: a loop already in the wanted state is left alone, so a rebuild
  // doesn't throw the movement back to its beginning.
  void follow(bool running) {
    if (running && !loop_->isRunning()) loop_->repeat();
    if (!running && loop_->isRunning()) loop_->stop();
  }
  double value() const { return loop_->value(); }
  // The owning state calls this from its own `dispose`, because the tick callback holds a bare
  // pointer to that state.
  void dispose() { loop_->dispose(); }

 private:
  std::shared_ptr<tk::AnimationController> loop_;
};

// A progress bar as wide as its parent allows. With a `fraction` it fills from the left; without
// one a segment sweeps across until `paused`.
class DownloadBar final : public tk::StatefulView {
 public:
  DownloadBar(std::optional<double> fraction, double thickness, QColor color, bool paused, tk::Key key = {})
      : tk::StatefulView(std::move(key)), fraction(fraction), thickness(thickness), color(color), paused(paused) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  std::optional<double> fraction;
  double thickness;
  QColor color;
  bool paused;
};

class DownloadBarState final : public tk::State<DownloadBar> {
 public:
  void initState() override {
    // One crossing takes 1.4 seconds, and each tick rebuilds the bar. The loop has to exist before
    // the next line can start it.
    sweep_.start(tk::milliseconds(1400), [this] { setState(); });
    sweep_.follow(sweeping());
  }
  // A new view may bring a known share or a pause, so the sweep is started or stopped to match.
  void didUpdateView(const DownloadBar&) override { sweep_.follow(sweeping()); }
  void dispose() override { sweep_.dispose(); }
  // Keeps the repaints of a moving bar from spreading to the rest of the tile.
  tk::ViewPtr build(tk::BuildContext&) override { return tk::make<tk::RepaintBoundary>(content()); }

 private:
  tk::ViewPtr content() {
    const auto& v = view();
    if (v.fraction) {
      // Progress arrives in steps, so the bar glides to each new share over 250 ms. The clamp
      // keeps a share outside 0 to 1 from being drawn as such.
      return tk::make<tk::TweenAnimationBuilder<double>>(
          std::clamp(*v.fraction, 0.0, 1.0), tk::milliseconds(250),
          [color = v.color, thickness = v.thickness](tk::BuildContext&, const double& shown,
                                                     const tk::ViewPtr&) -> tk::ViewPtr {
            // The width is left open for the parent to set; the expanding child makes the painter
            // fill the whole box.
            return tk::make<tk::SizedBox>(std::nullopt, thickness,
                                          tk::make<tk::CustomPaint>(std::make_shared<TrackPainter>(0, shown, color),
                                                                    tk::SizedBox::expand()));
          },
          tk::Curves::easeOutCubic);
    }
    // An unknown share: a 36 % segment sweeping across, standing at the left while paused.
    constexpr double kSegment = 0.36;
    const double t = v.paused ? 0.0 : sweep_.value();
    // The segment enters from beyond the left edge and leaves beyond the right: at t = 0 it spans
    // -0.36 to 0, at 0.5 it spans 0.32 to 0.68, at 1 it spans 1 to 1.36. Both ends of the loop are
    // out of sight, so the jump back isn't seen.
    const double left = v.paused ? 0.0 : -kSegment + (1 + kSegment) * t;
    return tk::make<tk::SizedBox>(
        std::nullopt, v.thickness,
        tk::make<tk::CustomPaint>(std::make_shared<TrackPainter>(left, left + kSegment, v.color), tk::SizedBox::expand()));
  }

  // A known share needs no loop, and a paused transfer must not look busy. `initState` and
  // `didUpdateView` both ask here, so the rule stands in one place.
  bool sweeping() const { return !view().fraction && !view().paused; }
  LoopingState sweep_;
};

std::unique_ptr<tk::StateBase> DownloadBar::createState() const { return std::make_unique<DownloadBarState>(); }

// A faint full circle with an arc over it, `value` being the arc's share of a turn and
// `startAngle` its start in radians, clockwise from three o'clock.
class RingPainter final : public tk::CustomPainter {
 public:
  RingPainter(double value, QColor color, double stroke, double startAngle)
      : value_(value), color_(color), stroke_(stroke), startAngle_(startAngle) {}
  void paint(QPainter& painter, QSizeF size) const override {
    const double half = stroke_ / 2;
    // A pen is centred on its path, so the circle is drawn in by half the stroke to stay inside
    // the box. A 16 pixel ring with a 2.2 stroke gets a circle 13.8 across.
    const QRectF circle = QRectF(QPointF(0, 0), size).adjusted(half, half, -half, -half);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(Qt::white, 0.12), stroke_));
    painter.drawEllipse(circle);
    // Without this check the round cap could leave a dot at the start for a share of 0.
    if (value_ > 0) {
      painter.setPen(QPen(color_, stroke_, Qt::SolidLine, Qt::RoundCap));
      // Qt turns anticlockwise from three o'clock in sixteenths of a degree;
      // the ring turns clockwise from its start angle.
      const double startDegrees = -startAngle_ * 180 / std::numbers::pi;
      // For a ring starting at the top, the angle -π/2 becomes 90 degrees, or 1440 sixteenths. A
      // share of 0.25 gives a span of -1440, a quarter turn clockwise.
      painter.drawArc(circle, static_cast<int>(std::lround(startDegrees * 16)),
                      -static_cast<int>(std::lround(value_ * 360 * 16)));
    }
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const RingPainter&>(old);
    return o.value_ != value_ || o.color_ != color_ || o.stroke_ != stroke_ || o.startAngle_ != startAngle_;
  }

 private:
  double value_;
  QColor color_;
  double stroke_;
  double startAngle_;
};

// The ring counterpart of `DownloadBar`, used in the chip and the collapsed row. It takes its
// colour from `paused` itself instead of being handed one.
class DownloadRing final : public tk::StatefulView {
 public:
  DownloadRing(double diameter, double stroke, std::optional<double> fraction, bool paused)
      : diameter(diameter), stroke(stroke), fraction(fraction), paused(paused) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  double diameter;
  double stroke;
  std::optional<double> fraction;
  bool paused;
};

// Follows the same pattern as the bar's state: the loop runs while the share is unknown and the
// transfer isn't paused.
class DownloadRingState final : public tk::State<DownloadRing> {
 public:
  void initState() override {
    spin_.start(tk::milliseconds(1100), [this] { setState(); });
    spin_.follow(spinning());
  }
  void didUpdateView(const DownloadRing&) override { spin_.follow(spinning()); }
  void dispose() override { spin_.dispose(); }
  tk::ViewPtr build(tk::BuildContext&) override { return tk::make<tk::RepaintBoundary>(content()); }

 private:
  tk::ViewPtr content() {
    const auto& v = view();
    const QColor color = barColor(v.paused);
    const QSizeF box(v.diameter, v.diameter);
    // Twelve o'clock, in the radians `RingPainter` takes.
    static constexpr double kTop = -std::numbers::pi / 2;
    if (v.fraction) {
      return tk::make<tk::TweenAnimationBuilder<double>>(
          std::clamp(*v.fraction, 0.0, 1.0), tk::milliseconds(250),
          [color, box, stroke = v.stroke](tk::BuildContext&, const double& shown, const tk::ViewPtr&) -> tk::ViewPtr {
            // There is no child to give the paint area its measure, so the box is passed outright.
            return tk::make<tk::CustomPaint>(std::make_shared<RingPainter>(shown, color, stroke, kTop), nullptr, box);
          },
          tk::Curves::easeOutCubic);
    }
    // The start angle makes one full turn per loop, so the positions at 0 and 1 are the same and
    // the repeat has no seam. A paused ring holds its arc of 0.28 of a turn from the top.
    const double turn = v.paused ? 0.0 : spin_.value();
    return tk::make<tk::CustomPaint>(
        std::make_shared<RingPainter>(0.28, color, v.stroke, turn * 2 * std::numbers::pi + kTop), nullptr, box);
  }

  bool spinning() const { return !view().fraction && !view().paused; }
  LoopingState spin_;
};

std::unique_ptr<tk::StateBase> DownloadRing::createState() const { return std::make_unique<DownloadRingState>(); }

class RoundButton final : public tk::StatefulView {
 public:
  struct Look {
    QColor fill;
    QColor hoverFill;
    QColor glyphColor;
    // When set, this replaces `hoverFill`: the hover colour is then the tint at 18 % laid over
    // `fill`.
    std::optional<QColor> hoverTint;
  };
  RoundButton(double diameter, QString glyph, QString label, std::function<void()> onTap, Look look, tk::Key key)
      : tk::StatefulView(std::move(key)), diameter(diameter), glyph(std::move(glyph)), label(std::move(label)),
        onTap(std::move(onTap)), look(look) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  double diameter;
  QString glyph;
  QString label;
  std::function<void()> onTap;
  Look look;
};

class RoundButtonState final : public HoverPressState<RoundButton> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    const QColor hover = v.look.hoverTint ? over(withAlpha(*v.look.hoverTint, 0.18), v.look.fill) : v.look.hoverFill;
    // The fill fades between rest and hover in 120 ms. The icon is handed over as the builder's
    // child, so it isn't made anew on each step of the fade.
    auto disc = tk::make<tk::TweenAnimationBuilder<QColor>>(
        hovered() ? hover : v.look.fill, tk::milliseconds(120),
        [diameter = v.diameter](tk::BuildContext&, const QColor& fill, const tk::ViewPtr& child) -> tk::ViewPtr {
          return tk::make<tk::Container>(tk::Container::Props{
              .width = diameter,
              .height = diameter,
              .decoration = tk::BoxDecoration{.color = fill, .shape = tk::BoxShape::circle},
              .child = tk::make<tk::Center>(child)});
        },
        tk::Curves::easeOut, tk::make<tk::Icon>(v.glyph, v.diameter >= 30 ? 17 : 15, v.look.glyphColor));
    return pressableButton(disc, 0.94, v.onTap, v.label);
  }
};

std::unique_ptr<tk::StateBase> RoundButton::createState() const { return std::make_unique<RoundButtonState>(); }

// The file type's icon from the host, the operation's glyph until it comes.
class FileIcon final : public tk::StatefulView {
 public:
  FileIcon(std::string name, QString glyph, double size, tk::Key key)
      : tk::StatefulView(std::move(key)), name(std::move(name)), glyph(std::move(glyph)), size(size) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  std::string name;
  QString glyph;
  double size;
};

// Asks for the icon once, when the state is made. A later view with another name would not reload
// it, which is why `fileIcon` puts the name in the key.
class FileIconState final : public tk::State<FileIcon> {
 public:
  void initState() override {
    // Without a name there is nothing to ask for, and the glyph stays.
    if (view().name.empty()) return;
    // The answer may come after the tile has gone, so the callback is wrapped by the guard and
    // also checks `mounted()` before it touches the state.
    DownloadControl::fileIcon(view().name).then(guard_.guard([this](const tk::Result<std::optional<tk::Bytes>>& result) {
      // A failed request and an answer without an icon end the same way: the glyph stays in place.
      if (!mounted() || !result.ok() || !result.value()) return;
      const auto& bytes = *result.value();
      // This `QByteArray` constructor copies the bytes, so the decoder doesn't depend on the
      // result's own buffer.
      auto decoded = tk::decodeImage(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())));
      // Bytes that don't decode leave the glyph too. The image is shared as const, so rebuilds
      // pass the pointer on and copy no pixels.
      if (decoded) setState([&] { image_ = std::make_shared<const QImage>(*decoded); });
    }));
  }
  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    // The glyph is drawn at 70 % of the box, 29.4 in a box of 42. The outer box has the same size
    // either way, so the icon's arrival moves nothing.
    tk::ViewPtr content = image_ ? tk::ViewPtr(tk::make<tk::Image>(image_, v.size, v.size, tk::BoxFit::contain))
                                 : tk::make<tk::Center>(tk::make<tk::Icon>(v.glyph, 0.7 * v.size, withAlpha(Qt::white, 0.7)));
    return tk::make<tk::SizedBox>(v.size, v.size, content);
  }

 private:
  std::shared_ptr<const QImage> image_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> FileIcon::createState() const { return std::make_unique<FileIconState>(); }

tk::ViewPtr fileIcon(const std::string& name, TransferOperation operation, double size) {
  // A different name gives a different key, hence a fresh state that loads its own icon. The same
  // name keeps the loaded image across rebuilds.
  return tk::make<FileIcon>(name, qs(transferFallbackGlyph(operation)), size,
                            tk::Key("dashboard-file-icon-" + name));
}

// The tile's surface, with its children stacked inside and clipped to its corners.
tk::ViewPtr frame(double width, TileSize size, std::vector<tk::ViewPtr> children, const QString& spoken,
                  std::optional<QColor> glow, std::optional<QColor> rim) {
  // The corners depend on the context at the tile's place in the tree, so they are looked up in a
  // builder. It runs after `frame` has returned, so it captures by copy.
  auto body = tk::make<tk::Builder>([=](tk::BuildContext& context) -> tk::ViewPtr {
    const auto radius = TileCorners::of(context, radiusBase(size));
    auto stack = tk::make<tk::Stack>(children, tk::Alignment::topLeft(), tk::StackFit::expand);
    // Surface and clip share one radius; with two, children could show past the rounded corners.
    // The children are stacked in list order, later ones on top.
    return tk::make<DashSurface>(radius, tk::argb(0xFF121214), glow, rim, width, tileHeight(size), std::nullopt,
                                 tk::make<tk::ClipRRect>(radius, stack));
  });
  return tk::make<tk::Semantics>(tk::make<tk::SizedBox>(width, tileHeight(size), body),
                                 tk::Semantics::Props{.label = spoken});
}

// ---- the running transfer ----

// The parts in their own styles, joined by " · " in the line's grey; runs
// of one style are drawn as one text.
tk::ViewPtr metaLine(const DownloadTransfer& transfer, tk::TextStyle style, bool compact) {
  // Colour and figures are set here whatever the caller passed, so the separators and plain parts
  // match at both text sizes.
  style.color = kGrey;
  style.tabularFigures = true;
  std::vector<tk::TextRuns::Run> runs;
  // Extends the last run when the style is equal. "42%" followed by " · " and the sizes makes two
  // runs, since the separator and the sizes share the base style.
  const auto append = [&runs](const QString& text, const tk::TextStyle& look) {
    if (!runs.empty() && runs.back().style == look) {
      runs.back().text += text;
    } else {
      runs.push_back({text, look});
    }
  };
  // Puts the separator before each part but the first, so callers needn't know which parts came
  // earlier.
  const auto add = [&](const QString& text, const tk::TextStyle& look) {
    if (!runs.empty()) append(" · ", style);
    append(text, look);
  };
  // 1.
  if (transfer.isPaused) {
    auto muted = style;
    muted.color = kMuted;
    add("Paused", muted);
  }
  const auto fraction = fractionOf(transfer);
  if (!fraction) {
    // 2.
    add(qs(transferVerb(transfer.operation)) + " · Unknown size", style);
  } else {
    // 3.
    if (!compact) {
      // The compact line leaves the percentage out because the primary tile already shows it
      // beside the name.
      auto percent = style;
      percent.weight = 600;
      percent.color = progressColor(transfer);
      add(percentText(*fraction) + "%", percent);
    }
    // 4.
    if (transfer.hasByteSizes() && transfer.totalUnits) {
      const auto total = *transfer.totalUnits;
      // A missing count is shown as 0 and one beyond the total as the total, so the line can't
      // read more than it has to transfer.
      const auto done = std::clamp<std::int64_t>(transfer.completedUnits.value_or(0), 0, total);
      add(compact ? compactBytes(done, total) : qs(formatByteSize(done)) + " of " + qs(formatByteSize(total)), style);
    }
  }
  // The runs can be empty: a compact line for a running transfer with a known share but no byte
  // sizes has no part to show.
  return tk::make<tk::TextRuns>(std::move(runs));
}

// Gives none, one or two buttons, pause or resume ahead of cancel. The caller has to measure the
// list with `buttonsWidth` to keep the text clear of it.
std::vector<tk::ViewPtr> transferButtons(const DownloadTransfer& transfer, double diameter,
                                         const DashboardActionsPtr& actions) {
  std::vector<tk::ViewPtr> buttons;
  // The callbacks outlive this call, so they hold a copy of the id and not a reference into
  // `transfer`.
  const std::string id = transfer.id;
  if (transfer.isPausable) {
    // The press acts on the state that the button was showing when built, so the action agrees
    // with its glyph and label.
    const bool paused = transfer.isPaused;
    auto toggle = [id, paused, actions] {
      if (paused) DownloadControl::resume(id);
      else DownloadControl::pause(id);
      actions->startAutoCollapse();
    };
    const auto look = paused ? RoundButton::Look{kBlue, tk::argb(0xFF6FCFF9), tk::argb(0xFF04141D), std::nullopt}
                             : RoundButton::Look{kDarkFill, kDarkHover, Qt::white, std::nullopt};
    // Pause and resume share one key, so the toggle keeps its hover state and its fill fades from
    // one look to the other.
    buttons.push_back(tk::make<RoundButton>(diameter, paused ? "play_arrow" : "pause",
                                            paused ? "Resume download" : "Pause download", toggle, look,
                                            tk::Key("dashboard-tile-pause-resume")));
  }
  if (transfer.isCancellable) {
    auto cancel = [id, actions] {
      DownloadControl::cancel(id);
      actions->startAutoCollapse();
    };
    // Rests in the same dark look as pause and turns reddish under the pointer through the tint.
    buttons.push_back(tk::make<RoundButton>(diameter, "close", "Cancel download", cancel,
                                            RoundButton::Look{kDarkFill, kDarkHover, Qt::white, tk::argb(0xFFFF5E57)},
                                            tk::Key("dashboard-tile-cancel")));
  }
  return buttons;
}

double buttonsWidth(std::size_t count, double diameter, double spacing) {
  // Two buttons of 30 with a spacing of 6 take 66. Zero is handled apart because `count` is
  // unsigned and `count - 1` would wrap round.
  return count == 0 ? 0 : count * diameter + (count - 1) * spacing;
}

// Gaps go between buttons and not at the ends, which is what `buttonsWidth` counts. The row takes
// its least width so that it can be anchored from the right.
tk::ViewPtr buttonRow(std::vector<tk::ViewPtr> buttons, double spacing) {
  std::vector<tk::ViewPtr> children;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) children.push_back(gap(spacing));
    children.push_back(buttons[i]);
  }
  return tk::make<tk::Row>(std::move(children), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center,
                           tk::MainAxisSize::min);
}

// Lays out a running transfer by fixed offsets for each tile size. The text's left offset is edge
// plus icon plus `toText`: 12 + 42 + 10 = 64 on full, 10 + 28 + 8 = 46 on primary, 10 + 18 + 8 =
// 36 on secondary.
tk::ViewPtr inProgressTile(const DownloadTransfer& transfer, TileSize size, double width,
                           const DashboardActionsPtr& actions) {
  const auto fraction = fractionOf(transfer);
  const QString verb = qs(transferVerb(transfer.operation));
  QString spoken = verb + " " + qs(transfer.name);
  if (transfer.isPaused) spoken += ", paused";
  if (fraction) spoken += ", " + percentText(*fraction) + " percent";
  spoken += ".";

  const double diameter = size == TileSize::secondary ? 28 : 30;
  const double spacing = size == TileSize::secondary ? 4 : 6;
  auto buttons = transferButtons(transfer, diameter, actions);
  // Measured here, before the switch moves the buttons away.
  const double rowWidth = buttonsWidth(buttons.size(), diameter, spacing);
  const double edge = size == TileSize::full ? 12 : 10;
  const double toText = size == TileSize::full ? 10 : 8;
  // Where the text must stop. A full tile with two buttons keeps 12 + 66 + 10 = 88 free on the
  // right; without buttons the text runs to the edge inset of 12.
  const double textRight = buttons.empty() ? edge : edge + rowWidth + toText;
  // `left` serves as the inset on both sides, so the bar spans the tile evenly.
  const auto bar = [&](double left, double top, double thickness) {
    return at(left, top, left, thickness,
              tk::make<DownloadBar>(fraction, thickness, barColor(transfer.isPaused), transfer.isPaused,
                                    tk::Key("dashboard-tile-bar")),
              "bar");
  };
  // The tail after the name. The secondary tile has no meta line, so there "Paused" takes the
  // place of the percentage; the primary tile passes false because its meta line says it. Null
  // means no tail, as for an unknown share.
  const auto suffix = [&](bool showPaused) -> tk::ViewPtr {
    if (showPaused && transfer.isPaused) return oneLine(" · Paused", tk::TextStyle{.size = 12, .weight = 600, .color = kMuted});
    if (!fraction) return nullptr;
    auto style = nameStyle();
    style.color = progressColor(transfer);
    style.tabularFigures = true;
    return tk::Text::singleLine(" · " + percentText(*fraction) + "%", style);
  };
  const auto nameRow = [&](bool showPaused) {
    // The name is the flexible part and gives way first, so a long one is shortened while the tail
    // stays whole.
    std::vector<tk::ViewPtr> children{tk::make<tk::Flexible>(oneLine(qs(transfer.name), nameStyle()))};
    if (auto tail = suffix(showPaused)) children.push_back(tail);
    return row(std::move(children));
  };

  // The buttons come and go ahead of the bar: both are keyed, so the bar
  // keeps its sweep.
  std::vector<tk::ViewPtr> children;
  switch (size) {
    case TileSize::full:
      children.push_back(at(12, 16, std::nullopt, std::nullopt, fileIcon(transfer.name, transfer.operation, 42)));
      children.push_back(at(64, 20, textRight, std::nullopt, oneLine(qs(transfer.name), nameLarge())));
      children.push_back(at(64, 40, textRight, std::nullopt, metaLine(transfer, smallStyle(), false)));
      // The 30 pixel buttons start at 22 and the 42 pixel icon at 16, so both are centred on 37.
      if (!buttons.empty()) children.push_back(fromRight(22, 12, buttonRow(std::move(buttons), spacing), "buttons"));
      children.push_back(bar(12, 78, 4));
      break;
    case TileSize::primary:
      children.push_back(at(10, 8, std::nullopt, std::nullopt, fileIcon(transfer.name, transfer.operation, 28)));
      children.push_back(at(46, 7, textRight, std::nullopt, nameRow(false)));
      children.push_back(at(46, 25, textRight, std::nullopt, metaLine(transfer, detailStyle(), true)));
      if (!buttons.empty()) children.push_back(fromRight(9, 10, buttonRow(std::move(buttons), spacing), "buttons"));
      children.push_back(bar(10, 45, 3));
      break;
    case TileSize::secondary:
      children.push_back(at(10, 8, std::nullopt, std::nullopt, fileIcon(transfer.name, transfer.operation, 18)));
      // The row is 34 high and so centred on 17, like the icon at 8 + 9 and the buttons at 3 + 14.
      // It ends one pixel above the bar.
      children.push_back(at(36, 0, textRight, 34.0, nameRow(true)));
      if (!buttons.empty()) children.push_back(fromRight(3, 10, buttonRow(std::move(buttons), spacing), "buttons"));
      children.push_back(bar(10, 35, 2));
      break;
  }
  return frame(width, size, std::move(children), spoken, std::nullopt, std::nullopt);
}

// ---- the finished transfer ----

class FinderButton final : public tk::StatelessView {
 public:
  // The size is given by the tile, which has already kept that width free beside its text.
  FinderButton(double width, double height, std::function<void()> onTap)
      : width(width), height(height), onTap(std::move(onTap)) {}
  tk::ViewPtr build(tk::BuildContext&) const override {
    const auto radius = tk::BorderRadius::all(height / 2);
    // The capsule's width is fixed, so the label shrinks if it would not fit.
    auto label = tk::make<tk::Padding>(tk::EdgeInsets::symmetric(6, 0),
                                       tk::make<tk::ScaleDownBox>(tk::Text::singleLine("Show in Finder", smallStyle())));
    auto capsule = tk::make<tk::Container>(tk::Container::Props{
        .width = width,
        .height = height,
        .decoration = tk::BoxDecoration{.color = tk::argb(0x1FFFFFFF),
                                        .border = tk::Border{.color = tk::argb(0x29FFFFFF), .width = 1},
                                        .borderRadius = radius},
        .child = tk::make<tk::Center>(label)});
    auto pressable = tk::make<PressFeedback>(
        tk::make<tk::GestureDetector>(capsule, onTap, tk::HitTestBehavior::opaque), radius, 0.96);
    // The inner text is excluded so that the label is spoken once. The tap is repeated here so
    // that assistive tools can trigger the button without a pointer.
    return tk::makeKeyed<tk::Semantics>(
        "dashboard-tile-show-in-finder",
        tk::make<tk::MouseRegion>(pressable, Qt::PointingHandCursor),
        tk::Semantics::Props{.label = "Show in Finder", .excludeSemantics = true, .button = true, .onTap = onTap});
  }
  double width;
  double height;
  std::function<void()> onTap;
};

// Paints the share of the hold that is left, shrinking towards the left edge as the share goes
// from 1 to 0.
class HoldBarPainter final : public tk::CustomPainter {
 public:
  explicit HoldBarPainter(double left) : left_(left) {}
  void paint(QPainter& painter, QSizeF size) const override {
    painter.fillRect(QRectF(0, 0, size.width() * left_, size.height()), kGreen);
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const HoldBarPainter&>(old).left_ != left_;
  }

 private:
  double left_;
};

class DoneTile final : public tk::StatefulView {
 public:
  DoneTile(std::shared_ptr<const DownloadDoneTask> task, TileSize size, double width, DashboardActionsPtr actions)
      : task(std::move(task)), size(size), width(width), actions(std::move(actions)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  std::shared_ptr<const DownloadDoneTask> task;
  TileSize size;
  double width;
  DashboardActionsPtr actions;
};

class DoneTileState final : public tk::State<DoneTile> {
 public:
  // The hold begins when the state is made, so a tile that is removed and made again starts with a
  // full bar.
  void initState() override {
    hold_ = tk::AnimationController::create(kHold);
    // Each tick rebuilds the tile, as `build` reads the controller's value for the bar.
    hold_->addListener([this] { setState(); });
    hold_->forward();
  }
  void dispose() override {
    // A tile that goes from under the pointer gets no exit: without this the
    // shell would hold the finished download's removal for good.
    if (hovered_) view().actions->hoverDone(*view().task, false);
    hold_->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    const auto& done = v.task->done;
    const QString past = transferPastTense(done.operation);
    // Empty when the size isn't known; the spoken text and the detail then do without it.
    const std::optional<QString> sizeText =
        done.sizeBytes ? std::optional<QString>(qs(completedSizeText(*done.sizeBytes))) : std::nullopt;
    QString spoken = past;
    if (sizeText) spoken += " · " + *sizeText;
    spoken += ". " + qs(done.name) + ".";
    QString detail = past;
    // The narrow tile has room for one fact, so the size wins over the past tense. The larger
    // sizes take the detail line, and both fall back to the past tense.
    if (v.size == TileSize::secondary) {
      if (sizeText) detail = *sizeText;
    } else if (auto line = completedDetailLine(done.fileKind, done.sizeBytes)) {
      detail = qs(*line);
    }

    const bool full = v.size == TileSize::full;
    const double edge = full ? 12 : 10;
    const double finderWidth = full ? 104 : 96;
    // Room for the button is kept only when there is a path to reveal. A full tile then leaves 12
    // + 104 + 8 = 124 on the right.
    const double textRight = done.path ? edge + finderWidth + 8 : edge;
    std::vector<tk::ViewPtr> children;
    const auto check = [](double size) { return tk::make<CheckPop>(size, kGreen, Qt::white); };
    switch (v.size) {
      case TileSize::full:
        children.push_back(at(12, 21, std::nullopt, std::nullopt, check(32)));
        children.push_back(at(56, 20, textRight, std::nullopt, oneLine(qs(done.name), nameLarge())));
        children.push_back(at(56, 40, textRight, std::nullopt, oneLine(detail, detailStyle())));
        break;
      case TileSize::primary:
        children.push_back(at(10, 13, std::nullopt, std::nullopt, check(26)));
        children.push_back(at(44, 7, textRight, std::nullopt, oneLine(qs(done.name), nameStyle())));
        children.push_back(at(44, 25, textRight, std::nullopt, oneLine(detail, detailStyle())));
        break;
      case TileSize::secondary: {
        auto style = smallStyle();
        style.color = kGrey;
        style.tabularFigures = true;
        children.push_back(at(10, 7, std::nullopt, std::nullopt, check(20)));
        children.push_back(at(36, 0, textRight, 36.0,
                              row({tk::make<tk::Flexible>(oneLine(qs(done.name), nameStyle())),
                                   tk::make<tk::ConstrainedBox>(tk::BoxConstraints{.maxWidth = 76},
                                                                oneLine(" · " + detail, style))})));
        break;
      }
    }
    if (done.path) {
      // Centres the button on the tile's check mark where the sizes allow: on full 22 + 15 and 21
      // + 16 both give 37, on primary 12 + 14 and 13 + 13 both give 26.
      const double top = full ? 22 : v.size == TileSize::primary ? 12 : 4;
      children.push_back(
          fromRight(top, edge, tk::make<FinderButton>(finderWidth, full ? 30 : 28, [this] { reveal(); }), "finder"));
    }
    const double thickness = v.size == TileSize::secondary ? 2 : 3;
    // Pinned to the bottom edge over the full width and added last, so it lies above the other
    // children. It ignores the pointer, so the bar can't catch presses meant for what is under it.
    children.push_back(tk::makeKeyed<tk::Positioned>(
        "hold", tk::Positioned::Edges{.left = 0.0, .right = 0.0, .bottom = 0.0, .height = thickness},
        tk::makeKeyed<tk::IgnorePointer>(
            "dashboard-tile-hold",
            tk::make<tk::CustomPaint>(std::make_shared<HoldBarPainter>(1 - hold_->value()), tk::SizedBox::expand()))));
    auto tile = frame(v.width, v.size, std::move(children), spoken, kGreen, withAlpha(kGreen, 0.3));
    // The region wraps the whole tile, so moving between the text and the button doesn't count as
    // leaving.
    return tk::make<tk::MouseRegion>(
        tile, [this](const tk::PointerDetails&) { hover(true); }, [this](const tk::PointerDetails&) { hover(false); });
  }

 private:
  void hover(bool hovering) {
    // Remembered for `dispose`, which has to report the end of a hover that gets no exit event.
    hovered_ = hovering;
    if (hovering) {
      hold_->stop();
    } else if (hold_->value() < 1) {
      // The bar goes on from where it stopped and doesn't start over: a pointer that came after 2
      // seconds leaves 3 to run. A bar that has run out is left alone.
      hold_->forward();
    }
    // The actions object hears of both enter and leave, and the calls have to pair up or the
    // download's removal stays held.
    view().actions->hoverDone(*view().task, hovering);
  }
  void reveal() {
    // Both are copied first, since the calls below may lead to this state's view being replaced or
    // removed. The dismissal comes last, when the path has been used.
    const auto task = view().task;
    const auto actions = view().actions;
    if (task->done.path) DownloadControl::reveal(*task->done.path);
    actions->startAutoCollapse();
    actions->dismissDone(*task);
  }

  std::shared_ptr<tk::AnimationController> hold_;
  bool hovered_{false};
};

std::unique_ptr<tk::StateBase> DoneTile::createState() const { return std::make_unique<DoneTileState>(); }

// One row of ring, name, pause glyph and percentage, where the name takes up the slack. The ring
// spins when the share is unknown, and then no percentage is shown.
tk::ViewPtr collapsedProgress(const DownloadTransfer& transfer, double width) {
  const auto fraction = fractionOf(transfer);
  const bool paused = transfer.isPaused;
  std::vector<tk::ViewPtr> children{
      tk::make<DownloadRing>(16, 2.2, fraction, paused), gap(8),
      tk::make<tk::Expanded>(oneLine(qs(transfer.name),
                                     tk::TextStyle{.size = 12, .weight = 600, .color = paused ? kGrey : QColor(Qt::white)}))};
  if (paused) {
    children.push_back(gap(6));
    children.push_back(tk::make<tk::Icon>("pause", 10, kGrey));
  }
  if (fraction) {
    children.push_back(gap(6));
    children.push_back(tk::Text::singleLine(percentText(*fraction) + "%",
                                            tk::TextStyle{.size = 12, .weight = 600, .color = progressColor(transfer),
                                                          .tabularFigures = true}));
  }
  // Pause wins over the percentage in the spoken state, although both are on screen. The children
  // are excluded from semantics, so this label is all that is read out.
  const QString state = paused ? QStringLiteral("paused")
                               : fraction ? percentText(*fraction) + " percent" : QStringLiteral("in progress");
  return tk::make<tk::Semantics>(tk::make<tk::SizedBox>(width, 41.0, row(std::move(children))),
                                 tk::Semantics::Props{.label = qs(transfer.name) + ", " + state + ".",
                                                      .excludeSemantics = true});
}

// Keeps the height and the text offset of `collapsedProgress`: a 16 pixel mark and a gap of 8 in a
// row of 41. The name therefore stays in place when a download finishes.
tk::ViewPtr collapsedDone(const std::string& name, double width) {
  auto content = row({tk::make<CheckPop>(16, kGreen, Qt::white), gap(8),
                      tk::make<tk::Expanded>(oneLine(qs(name), tk::TextStyle{.size = 12, .weight = 600, .color = Qt::white})),
                      gap(6), tk::Text::singleLine("Done", tk::TextStyle{.size = 11.5, .weight = 600, .color = kGreen})});
  return tk::make<tk::Semantics>(tk::make<tk::SizedBox>(width, 41.0, content),
                                 tk::Semantics::Props{.label = "Finished. " + qs(name) + ".", .excludeSemantics = true});
}

}  // namespace

QString transferPastTense(TransferOperation operation) {
  // There is no default case, so a compiler can warn when an operation is added without a word for
  // it. The return after the switch covers values outside the enum.
  switch (operation) {
    case TransferOperation::downloading:
    case TransferOperation::receiving: return "Downloaded";
    case TransferOperation::copying:
    case TransferOperation::duplicating: return "Copied";
    case TransferOperation::uploading: return "Uploaded";
    case TransferOperation::decompressing: return "Extracted";
    case TransferOperation::compressing: return "Compressed";
    case TransferOperation::other: return "Done";
  }
  return "Done";
}

// Both figures use the unit that suits the total, so the unit is written once. 1572864 of 10485760
// bytes becomes "1.5 of 10.0 MB".
QString compactBytes(std::int64_t done, std::int64_t total) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double shownDone = static_cast<double>(done);
  double shownTotal = static_cast<double>(total);
  int unit = 0;
  // The total alone decides when to stop, and both values are divided together to stay comparable.
  // The limit of 4 is the last index of `kUnits`, so larger totals stay in TB.
  while (shownTotal >= 1024 && unit < 4) {
    shownDone /= 1024;
    shownTotal /= 1024;
    ++unit;
  }
  // Whole bytes have no decimals, and from 100 up they are dropped to keep the text short: "125 of
  // 250 MB", but "12.5 of 25.0 MB".
  const int decimals = unit > 0 && shownTotal < 100 ? 1 : 0;
  return QString::number(shownDone, 'f', decimals) + " of " + QString::number(shownTotal, 'f', decimals) + " " +
         kUnits[unit];
}

tk::ViewPtr downloadTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions, double width) {
  if (const auto* running = runningOf(task)) return inProgressTile(running->transfer, size, width, actions);
  // The finished tile outlives this call and needs the task for its hover and dismiss calls, so it
  // takes shared ownership. The running tile can work from a borrowed pointer because its
  // callbacks copy the id.
  if (auto done = std::dynamic_pointer_cast<const DownloadDoneTask>(task)) {
    return tk::make<DoneTile>(done, size, width, actions);
  }
  return tk::make<tk::SizedBox>(width, tileHeight(size));
}

// For another kind of task `mark` stays null and the chip is drawn empty, so the row keeps its
// spacing. The radius of 12.5 is half the height and gives fully round ends.
tk::ViewPtr downloadChip(const DashboardTaskPtr& task) {
  tk::ViewPtr mark;
  if (const auto* running = runningOf(task)) {
    mark = tk::make<DownloadRing>(15, 2, fractionOf(running->transfer), running->transfer.isPaused);
  } else if (dynamic_cast<const DownloadDoneTask*>(task.get()) != nullptr) {
    mark = tk::make<CheckPop>(15, kGreen, Qt::white);
  }
  return tk::make<tk::Container>(tk::Container::Props{
      .width = 26.0,
      .height = 25.0,
      .decoration = tk::BoxDecoration{.color = tk::argb(0xFF1B1B1F), .borderRadius = tk::BorderRadius::all(12.5)},
      .child = mark ? tk::make<tk::Center>(mark) : nullptr});
}

tk::ViewPtr downloadCollapsedPrimary(const DashboardTaskPtr& task, double width) {
  if (const auto* running = runningOf(task)) return collapsedProgress(running->transfer, width);
  if (const auto* done = dynamic_cast<const DownloadDoneTask*>(task.get())) return collapsedDone(done->done.name, width);
  // The same 41 height as the filled lines, so the row doesn't change its height for a task it
  // can't draw.
  return tk::make<tk::SizedBox>(width, 41.0);
}

}  // namespace ui

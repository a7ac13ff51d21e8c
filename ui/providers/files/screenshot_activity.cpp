/*
 * Draws the screenshot card at any point between its small form (t = 0) and its large one (t = 1),
 * along with its drag, delete and hand-over states. buildScreenshotActivity gives one snapshot to
 * three builders, which all make the same morph view and differ in t alone. The view's state
 * compares each new snapshot with the previous one and starts controllers for arrival,
 * replacement, bin lid and exit; every tick then rebuilds the stack of layers from their values.
 * Sizes, fades and the check's timing come from pure functions of t or elapsed milliseconds. User
 * actions leave through ScreenshotControl, and the next snapshot shows their effect.
 */
#include "ui/providers/files/screenshot_activity.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/blur.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/path_metrics.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/semantics.h"
#include "toolkit/views/text.h"
#include "ui/providers/files/file_card_parts.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace file_cards;

const QColor kDeleteRed{0xFF, 0x5E, 0x57};
const QColor kDeleteFill{0x1F, 0x0A, 0x0B};
const QColor kDeleteBorder = QColor::fromRgba(0xEBFF453A);

// These times are used twice: as the controllers' durations and as the factors that turn a
// controller's 0..1 value back into milliseconds. Changing one therefore also moves the windows
// that are measured against it.
constexpr double kArriveMs = 340;
constexpr double kReplaceMs = 300;
constexpr double kLidMs = 220;
constexpr double kExitMs = 560;

tk::Duration ms(double v) { return tk::milliseconds(static_cast<std::int64_t>(v)); }
// Not clamped: a t outside 0..1 runs past `a` or `b`.
double lerp(double a, double b, double t) { return a + (b - a) * t; }
bool reduceMotion() { return tk::MotionSettings::reduceMotion(); }

// The bottom edge stays unset, so the height comes from `height` or from the child. Callers give
// either `right` or `width` and leave the other empty.
tk::ViewPtr placed(double left, double top, std::optional<double> right, std::optional<double> width,
                   std::optional<double> height, tk::ViewPtr child) {
  return tk::make<tk::Positioned>(tk::Positioned::Edges{left, top, right, {}, width, height}, std::move(child));
}

// Clamps the opacity, so callers may pass a product or an eased value as it is. A positive `dy`
// moves the child down.
tk::ViewPtr faded(double opacity, double dy, tk::ViewPtr child) {
  return tk::make<LayerOpacity>(clamp01(opacity), tk::Transform::translate(0, dy, std::move(child)));
}

// ---- Marks ----

class BinPainter final : public tk::CustomPainter {
 public:
  // `lid` is 0 for a closed bin and 1 for an open one. It is not clamped, so a value above 1 opens
  // the lid a little further.
  explicit BinPainter(double lid) : lid_(lid) {}
  void paint(QPainter& p, QSizeF size) const override {
    const double w = size.width();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDeleteRed, screenshotBinStroke(w), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Every length is a share of the width and the height is not read, so the mark needs a square
    // box, as bin() gives it.
    p.drawRoundedRect(QRectF(QPointF(0.24 * w, 0.36 * w), QPointF(0.76 * w, 0.9 * w)), 0.09 * w, 0.09 * w);
    const QPointF pivot(0.14 * w, 0.27 * w);
    // The body is already drawn, so these transforms move only the lid and its handle. The lid
    // rises by 0.06 of the width and turns about its left end, which takes the shift to the pivot,
    // the rotation and the shift back in this order. A negative angle turns counterclockwise in
    // Qt, so the right end goes up.
    p.translate(0, -0.06 * w * lid_);
    p.translate(pivot);
    p.rotate(-14 * lid_);
    p.translate(-pivot);
    p.drawLine(pivot, QPointF(0.86 * w, 0.27 * w));
    const QPointF handle[] = {{0.38 * w, 0.27 * w}, {0.38 * w, 0.16 * w}, {0.62 * w, 0.16 * w}, {0.62 * w, 0.27 * w}};
    p.drawPolyline(handle, 4);
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override { return static_cast<const BinPainter&>(old).lid_ != lid_; }

 private:
  double lid_;
};

tk::ViewPtr bin(double edge, double lid) {
  return tk::make<tk::SizedBox>(edge, edge, tk::make<tk::CustomPaint>(std::make_shared<BinPainter>(lid)));
}

class CheckPainter final : public tk::CustomPainter {
 public:
  explicit CheckPainter(double progress) : progress_(progress) {}
  void paint(QPainter& p, QSizeF size) const override {
    const double w = size.width(), h = size.height();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kSystemGreen);
    p.drawEllipse(QPointF(w / 2, h / 2), w / 2, w / 2);
    QPainterPath check;
    check.moveTo(0.28 * w, 0.52 * h);
    check.lineTo(0.43 * w, 0.67 * h);
    check.lineTo(0.73 * w, 0.35 * h);
    const tk::PathMetrics metrics(check);
    // The green disc is already drawn, so a progress of 0 leaves it bare, without even the round
    // cap of a stroke.
    if (progress_ <= 0) return;
    p.setPen(QPen(kWhite, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(metrics.extract(0, metrics.length() * clamp01(progress_)));
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const CheckPainter&>(old).progress_ != progress_;
  }

 private:
  double progress_;
};

// The scale sits inside the translation, so the lift is in unscaled units however small the check
// is.
tk::ViewPtr checkBeat(double elapsedMs, bool reduced) {
  const ScreenshotCheckBeat look = ScreenshotCheckBeat::at(elapsedMs, reduced);
  return tk::make<tk::Center>(tk::make<tk::Opacity>(
      look.opacity,
      tk::Transform::translate(0, look.lift,
                               tk::Transform::scale(look.scale, tk::make<tk::SizedBox>(
                                                                    30.0, 30.0,
                                                                    tk::make<tk::CustomPaint>(std::make_shared<CheckPainter>(look.drawn)))))));
}

class DashedSlotPainter final : public tk::CustomPainter {
 public:
  explicit DashedSlotPainter(double radius) : radius_(radius) {}
  void paint(QPainter& p, QSizeF size) const override {
    QPainterPath outline;
    // The outline is inset by 2.5 and its radius shrinks by the same amount, which keeps its
    // corners parallel to the card's: 24 becomes 21.5. The lower bound covers a radius smaller
    // than the inset.
    const double r = std::max(0.0, radius_ - 2.5);
    outline.addRoundedRect(QRectF(QPointF(), size).adjusted(2.5, 2.5, -2.5, -2.5), r, r);
    QColor color = kWhite;
    color.setAlphaF(0.32);
    p.setRenderHint(QPainter::Antialiasing);
    // The round caps of the 2 wide pen reach 1 beyond both ends of every piece, so the dashes look
    // longer and the gaps shorter than the pattern says.
    tk::strokePath(p, tk::PathMetrics(outline).dashes(5, 9), QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const DashedSlotPainter&>(old).radius_ != radius_;
  }

 private:
  double radius_;
};

// Holds two layouts, a centred line for the small card and an icon with two lines for the large
// one. At t = 0 and t = 1 only the fitting one is built. Between them both are in the stack, but
// the first has faded out at 0.5, where the second begins. `r` is the card's own corner radius.
tk::ViewPtr deleteFace(double t, double r, double lid) {
  const ScreenshotDeleteFaceLook look = ScreenshotDeleteFaceLook::at(t);
  const tk::TextStyle red{.size = 12.5, .weight = 600, .color = kDeleteRed};
  std::vector<tk::ViewPtr> contents;
  if (t < 1) {
    contents.push_back(tk::make<tk::Opacity>(
        look.pillOpacity,
        tk::make<tk::Center>(tk::make<tk::Row>(
            std::vector<tk::ViewPtr>{bin(16, lid), tk::make<tk::SizedBox>(6.0, std::nullopt),
                                     tk::make<tk::Flexible>(tk::make<tk::Text>("Release to delete", red, 1, true))},
            tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min))));
  }
  if (t > 0) {
    contents.push_back(tk::make<tk::Opacity>(
        look.cardOpacity,
        tk::make<tk::Padding>(
            tk::EdgeInsets::symmetric(18, 0),
            tk::make<tk::Row>(std::vector<tk::ViewPtr>{
                bin(38, lid), tk::make<tk::SizedBox>(12.0, std::nullopt),
                tk::make<tk::Expanded>(tk::make<tk::Column>(
                    std::vector<tk::ViewPtr>{
                        tk::make<tk::Text>("Release to delete", tk::TextStyle{.size = 13.5, .weight = 600, .color = kDeleteRed}, 1),
                        tk::make<tk::Text>("Drop the screenshot here to remove it",
                                           tk::TextStyle{.size = 11.5, .color = kDimWhite}, 1, true)},
                    tk::MainAxisAlignment::center, tk::CrossAxisAlignment::start, tk::MainAxisSize::min))}))));
  }
  // The inset of 1.5 is taken off the radius too, so the border follows the card's corner: a
  // radius of 20.5 becomes 19.
  return tk::make<tk::Padding>(
      tk::EdgeInsets::all(1.5),
      tk::make<tk::DecoratedBox>(
          tk::BoxDecoration{.color = kDeleteFill, .border = tk::Border{kDeleteBorder, 2}, .borderRadius = tk::BorderRadius::all(r - 1.5)},
          tk::make<tk::Stack>(std::move(contents), tk::Alignment::center(), tk::StackFit::expand)));
}

// ---- Show in Finder ----

// The Finder icon, shared by every button of the process (of one messenger).
struct FinderIconCache {
  std::uint64_t generation{0};
  // True from the moment a request starts, and it stays true once an image has come. An answer
  // without an image clears it.
  bool requested{false};
  std::shared_ptr<const QImage> icon;
};

// Compares the generation at every call, so a new messenger begins without an icon and with the
// request still to be made.
FinderIconCache& finderIconCache() {
  static FinderIconCache cache;
  if (cache.generation != uiMessengerGeneration()) cache = FinderIconCache{uiMessengerGeneration()};
  return cache;
}

class ShowInFinder final : public tk::StatefulView {
 public:
  std::unique_ptr<tk::StateBase> createState() const override;
};

class ShowInFinderState final : public tk::State<ShowInFinder> {
 public:
  void initState() override {
    FinderIconCache& cache = finderIconCache();
    // Another button has already asked. The answer goes into the shared cache, and this button
    // reads it from there at its next build.
    if (cache.requested) return;
    // Set before the request is made, so that an answer arriving at once can still clear it.
    cache.requested = true;
    ScreenshotControl::finderIcon().then(guardedAnswer());
  }

  // The timer's callback holds `this`, so it must not outlive the state.
  void dispose() override { doneTimer_.cancel(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const bool reduced = reduceMotion();
    // One number carries the look: -1 pressed, 0 at rest, 1 hovered. Pressing wins over hovering,
    // and the tween below glides between the values.
    const double level = pressed_ ? -1.0 : hovered_ ? 1.0 : 0.0;
    tk::ViewPtr content = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<tk::AnimatedSwitcher>(icon(), tk::milliseconds(160)), tk::make<tk::SizedBox>(6.0, std::nullopt),
            tk::make<tk::Text>("Show in Finder", tk::TextStyle{.size = 11.5, .weight = 500, .color = kWhite}, 1)},
        tk::MainAxisAlignment::center, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    tk::ViewPtr capsule = tk::make<tk::TweenAnimationBuilder<double>>(
        level, tk::milliseconds(120),
        [](tk::BuildContext&, const double& l, const tk::ViewPtr& child) -> tk::ViewPtr {
          // The grey is 30, 44 and 58 for the levels -1, 0 and 1.
          const int grey = static_cast<int>(std::lround(44 + 14 * l));
          // Only hovering brightens the border: its alpha is 36 at rest and when pressed, and 56
          // when hovered.
          const int border = static_cast<int>(std::lround(255 * (0.14 + 0.08 * std::max(l, 0.0))));
          return tk::make<tk::ConstrainedBox>(
              tk::BoxConstraints{114, tk::kInfinity, 28, tk::kInfinity},
              tk::make<tk::DecoratedBox>(
                  tk::BoxDecoration{.color = QColor(grey, grey, grey + 2),
                                    .border = tk::Border{QColor(255, 255, 255, border), 0.5},
                                    .borderRadius = tk::BorderRadius::all(14)},
                  tk::make<tk::Padding>(tk::EdgeInsets::symmetric(12, 6), tk::make<tk::Center>(child))));
        },
        smoothCurve(), content);
    // With reduced motion the button keeps its size and a press shows by colour alone.
    const double scale = pressed_ && !reduced ? 0.96 : 1.0;
    tk::ViewPtr pressable = tk::make<tk::AnimatedScale>(scale, pressed_ ? tk::milliseconds(75) : tk::milliseconds(140),
                                                        capsule, pressed_ ? smoothCurve() : backOutCurve());
    auto setPressed = [this](bool p) { setState([this, p] { pressed_ = p; }); };
    tk::GestureDetector::Gestures gestures;
    gestures.onTapDown = [setPressed](const tk::PointerDetails&) { setPressed(true); };
    gestures.onTapUp = [setPressed](const tk::PointerDetails&) { setPressed(false); };
    // A press that becomes a drag ends here and not in onTapUp. Without this the button would stay
    // pressed.
    gestures.onTapCancel = [setPressed] { setPressed(false); };
    gestures.onTap = [this] { tap(); };
    // Taken here and dropped, so a drag that starts on the button never drags the screenshot.
    gestures.onPanStart = [](const tk::PointerDetails&) {};
    // The label replaces the semantics of the row inside, so the text is not announced twice.
    // Activating it through accessibility takes the same path as a click.
    return tk::make<tk::Semantics>(
        tk::make<tk::MouseRegion>(tk::make<tk::GestureDetector>(pressable, std::move(gestures)),
                                  [this](const tk::PointerDetails&) { setState([this] { hovered_ = true; }); },
                                  [this](const tk::PointerDetails&) { setState([this] { hovered_ = false; }); },
                                  tk::PointerCallback{}, Qt::PointingHandCursor),
        tk::Semantics::Props{.label = "Show in Finder", .excludeSemantics = true, .button = true, .onTap = [this] { tap(); }});
  }

 private:
  // The cache learns the answer even when this button has gone meanwhile;
  // only the redraw needs the button.
  std::function<void(const tk::Result<std::optional<tk::Bytes>>&)> guardedAnswer() {
    auto redraw = guard_.guard([this] { setState([] {}); });
    // This callback may run after the state is gone, so it must not use `this`: it captures only
    // the guarded redraw and reaches the cache through the free function.
    return [redraw](const tk::Result<std::optional<tk::Bytes>>& r) mutable {
      FinderIconCache& cache = finderIconCache();
      // r.ok() has to be tested before r.value() is read. A failed reply and one without bytes
      // both give null without decoding.
      std::shared_ptr<const QImage> image = r.ok() && r.value() ? decodedImage(*r.value()) : nullptr;
      if (!image) {
        // Nothing: the next button to appear asks again.
        cache.requested = false;
        return;
      }
      cache.icon = std::move(image);
      redraw();
    };
  }

  // The keys let the switcher see a change: the check and the folder are both a Center and would
  // otherwise count as the same view. The check comes first, so it covers the Finder icon for as
  // long as `done_` is set.
  tk::ViewPtr icon() const {
    if (done_) return tk::makeKeyed<tk::Center>(tk::Key("done"), glyph("check", 13, kSystemGreen));
    if (auto image = finderIconCache().icon) return tk::makeKeyed<tk::Image>(tk::Key("finder"), image, 15.0, 15.0);
    return tk::makeKeyed<tk::Center>(tk::Key("folder"), glyph("folder_open", 13, kDimWhite));
  }

  // The check appears at once, without waiting for an answer to the reveal, and gives way to the
  // icon after 600 ms.
  void tap() {
    ScreenshotControl::reveal();
    setState([this] { done_ = true; });
    doneTimer_ = tk::Timer::singleShot(tk::milliseconds(600), [this] {
      if (mounted()) setState([this] { done_ = false; });
    });
  }

  bool hovered_{false};
  bool pressed_{false};
  bool done_{false};
  tk::Timer doneTimer_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> ShowInFinder::createState() const { return std::make_unique<ShowInFinderState>(); }

// ---- The face ----

using Entrance = std::function<tk::ViewPtr(tk::ViewPtr child, double start, double ms, double dy, double scaleFrom,
                                           const tk::CurvePtr& curve)>;

class MorphThumb final : public tk::StatelessView {
 public:
  // `image` is null without a thumbnail; `pixels` is the screenshot's size.
  MorphThumb(std::shared_ptr<const QImage> image, QSizeF pixels, QSizeF size, double t)
      : image(std::move(image)), pixels(pixels), size(size), t(t) {}
  tk::ViewPtr build(tk::BuildContext&) const override {
    // The frame around the picture grows from 0 to 4 as the card opens, so the 24 by 24 thumbnail
    // is all picture and the 120 by 80 one leaves 112 by 72 for it.
    const double p = 4 * t;
    const QSizeF inner(std::max(0.0, size.width() - 2 * p), std::max(0.0, size.height() - 2 * p));
    // The outer radius of 12 less the frame keeps both corners parallel, from 12 down to 8. The
    // cap at half the shorter side holds for small boxes: at t = 0 the 24 wide picture becomes a
    // circle.
    const double clip = std::min(12 - 4 * t, std::min(inner.width(), inner.height()) / 2);
    tk::ViewPtr picture;
    if (image) {
      const QSizeF drawn = screenshotThumbnailSize(static_cast<std::int64_t>(pixels.width()),
                                                   static_cast<std::int64_t>(pixels.height()), inner, t);
      // The picture can be larger than the space inside the frame, so it needs the overflow box,
      // and the rounded clip below cuts it. Filling does not distort it when the pixel size is
      // known, because `drawn` then has the same ratio.
      picture = tk::OverflowBox::exactly(drawn, tk::make<tk::Image>(image, drawn.width(), drawn.height(), tk::BoxFit::fill));
    } else {
      picture = tk::make<tk::Center>(glyph("image", 12 + 10 * t, kDimWhite));
    }
    const int shade = static_cast<int>(std::lround(22 - 8 * t));
    return tk::make<tk::DecoratedBox>(
        tk::BoxDecoration{.color = QColor(shade, shade, shade + 2),
                          .border = tk::Border{QColor(255, 255, 255, static_cast<int>(std::lround(255 * (0.12 - 0.06 * t)))), 1},
                          .borderRadius = tk::BorderRadius::all(12)},
        tk::make<tk::Padding>(tk::EdgeInsets::all(p),
                              tk::make<tk::ClipRRect>(tk::BorderRadius::all(std::max(0.0, clip)), picture)));
  }
  std::shared_ptr<const QImage> image;
  QSizeF pixels;
  QSizeF size;
  double t;
};

// Lays out one snapshot at fixed positions that depend on t. `in` wraps every part with its own
// entrance delay; the outgoing face passes none and shows all its parts at once.
tk::ViewPtr face(const ScreenshotSnapshot& s, double t, double width, const Entrance& in) {
  auto enter = [&in](tk::ViewPtr child, double start, double ms = 220, double dy = -4, double scaleFrom = 1,
                     const tk::CurvePtr& curve = smoothCurve()) {
    // An empty std::function must not be called, since that throws, so the child is then returned
    // as it is.
    return in ? in(std::move(child), start, ms, dy, scaleFrom, curve) : child;
  };
  std::vector<tk::ViewPtr> parts;
  // 1.
  const QRectF thumb(QPointF(lerp(8.5, 18, t), lerp(8.5, 28, t)), QPointF(lerp(32.5, 138, t), lerp(32.5, 108, t)));
  // The box grows from 24 by 24 at (8.5, 8.5) to 120 by 80 at (18, 28). screenshotThumbnailInner
  // repeats these sizes, so change both together.
  parts.push_back(placed(thumb.left(), thumb.top(), {}, thumb.width(), thumb.height(),
                         enter(tk::make<MorphThumb>(s.thumbnailPng ? decodedImage(*s.thumbnailPng) : nullptr,
                                                    QSizeF(static_cast<double>(s.width), static_cast<double>(s.height)),
                                                    thumb.size(), t), 25, 220, -6, 0.76, backOutCurve())));
  // 2.
  const double left = 42.5 + 109.5 * t;
  const tk::TextStyle titleStyle{.size = 12.5 + 1.5 * t, .weight = 600, .color = kWhite, .letterSpacing = -0.1 - 0.05 * t};
  // The title takes what is left of the width after a right margin of 27 to 26: 253 - 42.5 - 27 =
  // 183.5 in the small card and 360 - 152 - 26 = 182 in the large one. The bound keeps the width
  // from going negative on a narrower card.
  parts.push_back(placed(left, 11 + 15 * t, {}, std::max(0.0, width - left - (27 - t)), 15 + 3 * t,
                         enter(tk::make<tk::Align>(tk::Alignment::centerLeft(),
                                                   tk::make<tk::Text>(qs(s.shortName()), titleStyle, 1, true)),
                               65)));
  // 3.-5.
  if (t > 0.3) {
    // The lower lines and the button come in one after another as the card opens and are not built
    // before their own threshold. At t = 0.5 this line is at 0.57, the next at 0.29, and the
    // button is still missing.
    const double w1 = window(t, 0.3, 0.65);
    const QString meta = s.isDragging ? QString("Dragging\u2026") : qs(s.dimensions()) + " · PNG";
    parts.push_back(placed(152, 48, 12.0, {}, {},
                           enter(faded(w1, -5 * (1 - w1),
                                       tk::make<tk::Text>(meta, tk::TextStyle{.size = 11.5, .weight = 500, .color = kDimWhite, .height = 1.3, .tabularFigures = true}, 1, true)),
                                 95)));
  }
  if (t > 0.4) {
    const double w2 = window(t, 0.4, 0.75);
    parts.push_back(placed(152, 66, 12.0, {}, {},
                           enter(faded(w2, -5 * (1 - w2),
                                       tk::make<tk::Text>("Drag it into any app", tk::TextStyle{.size = 11, .color = kFaintWhite, .height = 1.3}, 1, true)),
                                 120)));
  }
  if (t > 0.5) {
    // The button ignores the pointer until this reaches 0.6, which is at t = 0.74, so a half-faded
    // button cannot be pressed.
    const double w3 = window(t, 0.5, 0.9);
    parts.push_back(placed(152, 86, 0.0, {}, {},
                           enter(tk::make<tk::IgnorePointer>(
                                     faded(w3, -5 * (1 - w3), tk::make<tk::ScaleDownBox>(tk::make<ShowInFinder>(), tk::Alignment::centerLeft())),
                                     w3 < 0.6),
                                 145)));
  }
  return tk::make<tk::Stack>(std::move(parts), tk::Alignment::topLeft(), tk::StackFit::expand);
}

// ---- The morph ----

class ScreenshotMorph final : public tk::StatefulView {
 public:
  ScreenshotMorph(ScreenshotSnapshot snapshot, double t) : snapshot(std::move(snapshot)), t(t) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  ScreenshotSnapshot snapshot;
  double t;
};

// The lid stands open only while letting go would delete. Once an exit has begun, startExit takes
// over the lid.
bool binOpen(const ScreenshotSnapshot& s) { return s.pendingDelete && s.exit == ScreenshotExit::none; }

class ScreenshotMorphState final : public tk::State<ScreenshotMorph> {
 public:
  void initState() override {
    arrive_ = tk::AnimationController::create(ms(kArriveMs));
    replace_ = tk::AnimationController::create(ms(kReplaceMs));
    lid_ = tk::AnimationController::create(ms(kLidMs));
    exit_ = tk::AnimationController::create(ms(kExitMs));
    // Takes raw pointers, so the controllers must exist first. They are also declared before
    // `ticks_` and are therefore destroyed after it.
    ticks_ = std::make_shared<tk::MergedListenable>(std::vector<tk::Listenable*>{arrive_.get(), replace_.get(), lid_.get(), exit_.get()});
    // Drops the outgoing snapshot when its fade is over, which removes that layer from the stack.
    replace_->addStatusListener(guard_.guard([this](tk::AnimationStatus status) {
      if (status == tk::AnimationStatus::completed && mounted()) setState([this] { replaced_.reset(); });
    }));
    arrive_->forward();
    const ScreenshotSnapshot& s = view().snapshot;
    if (binOpen(s)) lid_->forward();
    // A state can begin with a snapshot that is already leaving. The lid is opened first, because
    // startExit animates it from its present position down to 0.
    if (s.exit == ScreenshotExit::deleted) lid_->setValue(1.0);
    if (s.exit != ScreenshotExit::none) startExit(s.exit);
  }

  // Compares the snapshots field by field, so an update that changes nothing relevant starts no
  // animation. Replacement, lid and exit are tested independently.
  void didUpdateView(const ScreenshotMorph& oldView) override {
    const ScreenshotSnapshot& old = oldView.snapshot;
    const ScreenshotSnapshot& next = view().snapshot;
    const bool reduced = reduceMotion();
    // 1. Replacement.
    if (old.name != next.name && old.exit == ScreenshotExit::none && next.exit == ScreenshotExit::none && !old.pendingDelete) {
      // Reached only when neither snapshot is leaving and the old one was not over the bin, so its
      // normal face was showing. The copy keeps that face drawable while the new one enters from
      // the start. Another replacement meanwhile overwrites the copy and begins again.
      replaced_ = old;
      arrive_->forward(0.0);
      replace_->forward(0.0);
    }
    // 2. Lid.
    if (binOpen(next) && !binOpen(old)) {
      lid_->animateTo(1.0, ms(reduced ? 140 : 220), backOutCurve());
    } else if (!binOpen(next) && binOpen(old) && next.exit == ScreenshotExit::none) {
      // Closes the lid when the drag leaves the bin again. During an exit this branch is skipped,
      // so it does not compete with the 90 ms closing in startExit.
      lid_->animateTo(0.0, ms(reduced ? 90 : 140), snapCurve());
    }
    // 3. Exit.
    if (next.exit != ScreenshotExit::none && old.exit == ScreenshotExit::none) startExit(next.exit);
  }

  void dispose() override {
    for (auto* c : {&arrive_, &replace_, &lid_, &exit_}) (*c)->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    // A tick rebuilds only what morph() returns. That reads the snapshot from view(), so it draws
    // the latest one.
    return tk::make<tk::AnimatedBuilder>(ticks_, [this](tk::BuildContext&, const tk::ViewPtr&) { return morph(); });
  }

 private:
  // Runs for a state created during an exit or when the exit changes from none, so further
  // snapshots of the same exit do not restart it.
  void startExit(ScreenshotExit exit) {
    exit_->forward(0.0);
    if (exit == ScreenshotExit::deleted) lid_->animateTo(0.0, ms(90), snapCurve());
  }

  tk::ViewPtr in(tk::ViewPtr child, double start, double duration, double dy, double scaleFrom, const tk::CurvePtr& curve) const {
    // All three returns nest the child in the same wrappers, fade, shift and scale, so views with
    // state, such as the Finder button, keep it when the arrival ends. A completed arrival shows
    // every part at rest, including the button, whose own window would run to 145 + 220 = 365 ms.
    if (arrive_->status() == tk::AnimationStatus::completed) return faded(1, 0, tk::Transform::scale(1, std::move(child)));
    const double s = arrive_->value() * kArriveMs;
    // With reduced motion all parts fade in together over the first 150 ms, with no shift, scale
    // or delay.
    if (reduceMotion()) return faded(window(s, 0, 150), 0, tk::Transform::scale(1, std::move(child)));
    // The part's own progress: the title starts at 65 ms and lasts 220, so it is half way at 175
    // ms.
    const double p = window(s, start, start + duration);
    // Parts that do not grow skip the curve. The thumbnail starts at 0.76 and, with the
    // overshooting curve, briefly passes full size.
    const double scale = scaleFrom == 1 ? 1.0 : scaleFrom + (1 - scaleFrom) * curve->transform(p);
    return faded(tk::Curves::easeOut->transform(p), dy * (1 - smoothCurve()->transform(p)),
                 tk::Transform::scale(scale, std::move(child)));
  }

  tk::ViewPtr morph() {
    const ScreenshotSnapshot& s = view().snapshot;
    const double t = clamp01(view().t);
    const ScreenshotGeometry g = ScreenshotGeometry::at(t);
    const bool reduced = reduceMotion();
    // Over the bin a drag no longer counts as one here: the dashed slot goes and the delete face
    // takes its place.
    const bool dragging = s.isDragging && !s.pendingDelete;
    const double exitMs = exit_->value() * kExitMs;
    std::vector<tk::ViewPtr> layers;
    // 1. The outgoing face.
    if (replaced_) {
      // The old face is gone after 130 of the 300 ms and leaves the rest to the new one. With
      // reduced motion it fades over the whole time and neither sinks nor shrinks.
      const double p = reduced ? replace_->value() : window(replace_->value() * kReplaceMs, 0, 130);
      const double e = snapCurve()->transform(p);
      layers.push_back(keyedFill("outgoing-face", tk::make<tk::IgnorePointer>(
          faded(1 - e, reduced ? 0 : 7 * e, tk::Transform::scale(reduced ? 1 : 1 - 0.06 * e, face(*replaced_, t, g.width, {}))))));
    }
    // 2. The face.
    const tk::Duration faceDuration = ms(reduced ? 140 : 200);
    // After a hand-over the face vanishes within 100 ms to make room for the check. In the other
    // states this factor stays 1.
    const double exitFade = s.exit == ScreenshotExit::draggedOut ? 1 - window(exitMs, 0, 100) : 1.0;
    Entrance entrance = [this](tk::ViewPtr child, double start, double d, double dy, double sf, const tk::CurvePtr& c) {
      return in(std::move(child), start, d, dy, sf, c);
    };
    // The outer opacity follows the exit directly, while the inner one eases between resting (1),
    // dragging (0.42) and over the bin (0). The two multiply.
    layers.push_back(keyedFill("face", tk::make<tk::Opacity>(
        exitFade, tk::make<tk::AnimatedOpacity>(
                      s.pendingDelete ? 0.0 : dragging ? 0.42 : 1.0, faceDuration,
                      tk::make<tk::AnimatedScale>(dragging && !reduced ? 0.94 : 1.0, faceDuration, face(s, t, g.width, entrance), smoothCurve()),
                      smoothCurve()))));
    // 3. The delete face.
    const double x = s.exit == ScreenshotExit::deleted ? snapCurve()->transform(window(exitMs / kExitMs * 340, 35, 185)) : 0.0;
    // `x` leaves 0 only in a deleted snapshot. The exit's progress is put on a scale of 340, so
    // the window 35..185 falls at about 58 to 305 ms of real time, before the 340 ms lifetime of a
    // deleted card ends. The outer opacity follows pendingDelete, so the shrinking shows in full
    // only if the snapshot keeps that flag.
    layers.push_back(keyedFill("delete-face", tk::make<tk::IgnorePointer>(tk::make<tk::AnimatedOpacity>(
        s.pendingDelete ? 1.0 : 0.0, ms(s.pendingDelete ? 180 : 120),
        tk::make<tk::Opacity>(1 - x, tk::Transform::scale(reduced ? 1 : 1 - 0.12 * x, deleteFace(t, g.radius, lid_->value())))))));
    // 4. The dashed slot.
    layers.push_back(keyedFill("slot", tk::make<tk::IgnorePointer>(tk::make<tk::AnimatedOpacity>(
        dragging ? 1.0 : 0.0, ms(120),
        tk::make<tk::RepaintBoundary>(tk::make<tk::CustomPaint>(std::make_shared<DashedSlotPainter>(g.radius)))))));
    // 5. The check beat.
    if (s.exit == ScreenshotExit::draggedOut) layers.push_back(keyedFill("check", tk::make<tk::IgnorePointer>(checkBeat(exitMs, reduced))));

    tk::GestureDetector::Gestures gestures;
    // Left unset while `dragging` holds or an exit runs, so a pan then starts no second drag-out.
    if (!dragging && s.exit == ScreenshotExit::none) gestures.onPanStart = [](const tk::PointerDetails&) { ScreenshotControl::startDragOut(); };
    // Opaque hit testing makes the gaps between the parts draggable too.
    tk::ViewPtr card = tk::make<tk::MouseRegion>(
        tk::make<tk::GestureDetector>(tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand),
                                      std::move(gestures), tk::HitTestBehavior::opaque),
        s.isDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    return tk::make<tk::Align>(tk::Alignment::topCenter(),
                               tk::make<tk::SizedBox>(g.width, g.height, tk::make<tk::Semantics>(card, tk::Semantics::Props{.label = label(s)})));
  }

  static QString label(const ScreenshotSnapshot& s) {
    // The exits are asked first, because a deleted snapshot may still carry pendingDelete and
    // would otherwise be announced as waiting for release.
    if (s.exit == ScreenshotExit::deleted) return "Screenshot deleted.";
    if (s.exit == ScreenshotExit::draggedOut) return "Screenshot handed over.";
    if (s.pendingDelete) return "Release to delete this screenshot.";
    return "Screenshot " + qs(s.shortName()) + ", " + qs(s.dimensions()) +
           ". Drag it into another app, or drop it back here to delete it.";
  }

  tk::AnimationControllerPtr arrive_, replace_, lid_, exit_;
  std::shared_ptr<tk::MergedListenable> ticks_;
  // The previous snapshot, present only from a replacement until `replace_` completes.
  std::optional<ScreenshotSnapshot> replaced_;
  tk::LifeGuard guard_;
};

std::unique_ptr<tk::StateBase> ScreenshotMorph::createState() const { return std::make_unique<ScreenshotMorphState>(); }

}  // namespace

Activity buildScreenshotActivity(ScreenshotSnapshot snapshot, tk::Duration lifetime) {
  Activity activity;
  activity.id = kScreenshotActivityId;
  activity.priority = ActivityPriority::screenshot;
  activity.expandable = true;
  activity.showsHoldCue = false;
  activity.holdCueStyle = HoldCueStyle::standard();
  // An exit lasts as long as its animation needs, whatever `lifetime` says. While the card is
  // dragged or over the bin neither value is assigned, so the given `lifetime` does not apply in
  // the middle of a drag.
  if (snapshot.exit == ScreenshotExit::deleted) {
    activity.lifetime = ms(340);
  } else if (snapshot.exit == ScreenshotExit::draggedOut) {
    activity.lifetime = ms(kExitMs);
  } else if (!snapshot.isDragging && !snapshot.pendingDelete) {
    activity.lifetime = lifetime;
  }
  // Every builder holds its own copy of the snapshot, since it runs after this function has
  // returned.
  activity.collapsedBuilder = [snapshot](tk::BuildContext&, LifecycleState) { return tk::make<ScreenshotMorph>(snapshot, 0.0); };
  activity.expandedBuilder = [snapshot](tk::BuildContext&, LifecycleState) { return tk::make<ScreenshotMorph>(snapshot, 1.0); };
  activity.morphBuilder = [snapshot](tk::BuildContext&, double t) { return tk::make<ScreenshotMorph>(snapshot, t); };
  return activity;
}

// From 253 by 41 with a radius of 20.5, half the height and thus a pill, to 360 by 136 with a
// radius of 24.
ScreenshotGeometry ScreenshotGeometry::at(double t) { return {253 + 107 * t, 41 + 95 * t, 20.5 + 3.5 * t}; }

// Follows the frame in MorphThumb: 24 by 24 at t = 0 and 112 by 72 at t = 1.
QSizeF screenshotThumbnailInner(double t) {
  const double p = 4 * t;
  return QSizeF(std::max(0.0, lerp(24, 120, t) - 2 * p), std::max(0.0, lerp(24, 80, t) - 2 * p));
}

QSizeF screenshotThumbnailSize(std::int64_t width, std::int64_t height, QSizeF inner, double t) {
  // Either size unknown: a plain landscape shape, never a zero or infinite one.
  const double a = width > 0 && height > 0 ? static_cast<double>(width) / static_cast<double>(height) : 1.5;
  const double w = inner.width(), h = inner.height();
  // Moves from covering the box to fitting inside it. A 3000 by 2000 picture has a ratio of 1.5:
  // at t = 0 in 24 by 24 the height is max(24, 16) = 24, drawn 36 by 24 and cropped; at t = 1 in
  // 112 by 72 it is min(72, 74.7) = 72, drawn 108 by 72 in full.
  const double g = lerp(std::max(h, w / a), std::min(h, w / a), clamp01(t));
  return QSizeF(a * g, g);
}

// The pill's content fades over the first half and the card's over the second, so at 0.5 both are
// 0 and the texts do not overlap.
ScreenshotDeleteFaceLook ScreenshotDeleteFaceLook::at(double t) {
  return {t < 1 ? 1 - window(t, 0, 0.5) : 0.0, t > 0 ? window(t, 0.5, 1) : 0.0};
}

// The lower bound keeps small bins readable: 16 would give 1.2 and gets 1.5, while 38 gives 2.85.
double screenshotBinStroke(double edge) { return std::max(1.5, 0.075 * edge); }

ScreenshotCheckBeat ScreenshotCheckBeat::at(double e, bool reduced) {
  ScreenshotCheckBeat b;
  // Reduced motion shows the finished check in place and only fades it: in by 140 ms, out from 420
  // to 560, the end of the exit.
  if (reduced) {
    const double s = window(e, 0, 140);
    const double f = window(e, 420, 560);
    b.scale = 1;
    b.drawn = 1;
    b.opacity = clamp01(s * (1 - f));
    b.lift = 0;
    return b;
  }
  // The curve overshoots, so the scale starts at 0.72 and goes slightly beyond 1 before it
  // settles.
  const double s = backOutCurve()->transform(window(e, 25, 215));
  const double f = window(e, 330, 460);
  b.scale = 0.72 + 0.28 * s;
  b.drawn = tk::Curves::easeOut->transform(window(e, 65, 225));
  // The product joins both fades: full from 100 to 330 ms and gone at 460, while the check rises
  // by 6. At 395 ms it is half faded and 3 up.
  b.opacity = clamp01(window(e, 25, 100) * (1 - f));
  b.lift = -6 * f;
  return b;
}

}  // namespace ui

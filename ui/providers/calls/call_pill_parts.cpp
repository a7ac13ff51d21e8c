/*
 * Draws the small parts of a call pill: text slots, a counting duration, a pulsing dot, an Open
 * button and the app's mark. The duration and the dot each own an animation controller that lives
 * exactly as long as their state. The button keeps only hover and press flags, and implicit tweens
 * follow them. The mark has no state and chooses between icon, brand and neutral tile on each
 * build. Reduced motion is asked for at the moment of use: the duration changes without rolling,
 * the dot stands still and the button dims instead of shrinking.
 */
#include "ui/providers/calls/call_pill_parts.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_cache.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/semantics.h"
#include "ui/providers/calls/call_marks.h"
#include "ui/providers/calls/call_motion.h"
#include "ui/providers/common/duration_format.h"

namespace ui {

namespace {

using namespace std::chrono_literals;

bool reduceMotion() { return tk::MotionSettings::reduceMotion(); }

// A view that moves on its own gets a layer of its own, so a frame in which
// only it changed repaints only it.
tk::ViewPtr repaintBoundary(tk::ViewPtr child, const char* key) {
  return tk::make<tk::RepaintBoundary>(std::move(child), tk::Key(key));
}

tk::TextStyle slotStyle(const CallText& slot, QColor color) {
  return tk::TextStyle{
      .size = slot.fontSize, .weight = slot.weight, .color = color, .letterSpacing = slot.letterSpacing, .height = 1.2};
}

}  // namespace

// ---- Slots and the tail ----

tk::ViewPtr callTextBox(const CallText& slot, const QString& text, QColor color, bool fill) {
  auto line = tk::make<tk::Text>(text, slotStyle(slot, color), 1, true);
  if (!fill) return line;
  return tk::make<tk::Align>(tk::Alignment::centerLeft(), line);
}

// A fixed length wins over a start and stands still; a start alone counts up. With neither, the
// box shows a length of zero.
tk::ViewPtr callDurationBox(const CallText& slot, std::optional<tk::Duration> fixed, std::optional<tk::WallTime> start,
                            QColor color) {
  return repaintBoundary(
      tk::make<tk::Align>(tk::Alignment::centerLeft(), tk::make<RollingDuration>(start, fixed, slotStyle(slot, color))),
      "call-duration");
}

// A null leading view leaves only the trailing one in the row, and leadingWidth is then unused.
// Otherwise leadingWidth sets the slot's width whatever the view itself measures.
tk::ViewPtr callCollapsedTail(tk::ViewPtr trailing, tk::ViewPtr leading, double leadingWidth) {
  std::vector<tk::ViewPtr> row;
  // Keyed: the dot comes and goes (a narrow row, an ended call) ahead of the
  // length, which keeps its state.
  if (leading) {
    row.push_back(tk::makeKeyed<tk::SizedBox>(
        "leading", leadingWidth, std::nullopt,
        tk::make<tk::Align>(tk::Alignment::centerLeft(), leading, std::nullopt, 1.0)));
  }
  row.push_back(std::move(trailing));
  auto line = tk::make<tk::Row>(std::move(row), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center,
                                tk::MainAxisSize::min);
  return tk::make<tk::Padding>(tk::EdgeInsets::only(0, 0, 0, 1),
                               tk::make<tk::Align>(tk::Alignment::centerRight(), line));
}

// ---- RollingDuration ----

namespace {

constexpr tk::Duration kRollDuration = 180ms;
// How far a character travels while it rolls, in either direction.
constexpr double kRollShift = 6.0;

// Shows text_ and replaces it when the clock gives a different one. A tick rolls the change from
// previous_ to text_ where it can, while a new view replaces the text at once. Outside a roll the
// whole text is a single line; during one it is a row of single characters.
class RollingDurationState final : public tk::State<RollingDuration> {
 public:
  void initState() override {
    roll_ = tk::AnimationController::create(kRollDuration);
    roll_->addStatusListener([this](tk::AnimationStatus status) {
      // Once the roll is over, the row of cells gives way to the plain line, so previous_ is no
      // longer read.
      if (status == tk::AnimationStatus::completed && mounted()) setState([this] { rolling_ = false; });
    });
    text_ = currentText();
    syncTimer();
  }

  void didUpdateView(const RollingDuration&) override {
    // 5. A new view shows its text plainly.
    const QString text = currentText();
    // A rebuild that leaves the text as it was does not disturb a running roll. If the text
    // differs, the roll is dropped, because previous_ no longer belongs to what is shown.
    if (text != text_) {
      roll_->stop();
      text_ = text;
      rolling_ = false;
    }
    // The new view may have gained a fixed length, as when a call ends, or lost one, so the timer
    // has to follow.
    syncTimer();
  }

  void dispose() override {
    // A tick can start roll_, so the timer is cancelled before the controller is disposed.
    timer_.cancel();
    roll_->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    tk::TextStyle style = view().style;
    // Digits of equal width keep the characters beside a changing one from shifting sideways.
    style.tabularFigures = true;
    if (!rolling_) return tk::Text::singleLine(text_, style);
    return tk::make<tk::AnimatedBuilder>(
        roll_, [this, style](tk::BuildContext&, const tk::ViewPtr&) { return rollingRow(style); });
  }

 private:
  bool counts() const { return view().start.has_value() && !view().fixed.has_value(); }

  tk::WallTime now() const { return view().clock ? view().clock() : tk::Scheduler::instance().now(); }

  // 2.
  QString currentText() const {
    tk::Duration length{0};
    if (view().fixed) {
      length = *view().fixed;
    } else if (view().start) {
      // A start later than this clock's now, such as one taken from a clock running ahead, shows
      // zero instead of a negative length.
      length = std::max(now() - *view().start, tk::Duration(0));
    }
    return QString::fromStdString(formatDuration(length));
  }

  // 3. The timer runs exactly while the view counts.
  void syncTimer() {
    if (!counts()) {
      timer_.cancel();
    } else if (!timer_.isActive()) {
      // A timer already running is kept, so rebuilds do not push the next tick back. Each tick
      // computes the length from the clock again, so late ticks do not add up to an error.
      timer_ = tk::Timer::periodic(1s, [this] {
        if (mounted()) updateAnimated();
      });
    }
  }

  // 4.
  void updateAnimated() {
    const QString text = currentText();
    if (text == text_) return;
    // Cells are paired by index, so only texts of equal length can roll. A change from 9:59 to
    // 10:00 goes from four characters to five and is shown at once.
    const bool roll = !reduceMotion() && text.size() == text_.size();
    setState([&] {
      previous_ = text_;
      text_ = text;
      rolling_ = roll;
    });
    // Starts from 0 even if the last roll was still under way. Both texts are already in place, so
    // the first frame has its pair.
    if (roll) roll_->forward(0.0);
  }

  // 7. Unchanged characters stand still; a changed one leaves upwards while
  //    the new one rises from below, each clipped to its cell.
  tk::ViewPtr rollingRow(const tk::TextStyle& style) const {
    // Milliseconds into the roll; the 180 has to match kRollDuration. The old character leaves
    // during 0 to 110 and the new one arrives during 20 to 180, so they overlap. At 90 ms the
    // inputs to the curves are about 0.82 for leaving and 0.44 for arriving.
    const double b = roll_->value() * 180.0;
    const double out = CallCurves::quickEase()->transform(std::clamp(b / 110.0, 0.0, 1.0));
    const double in = CallCurves::longEase()->transform(std::clamp((b - 20.0) / 160.0, 0.0, 1.0));
    std::vector<tk::ViewPtr> cells;
    for (qsizetype i = 0; i < text_.size(); ++i) {
      const QString now = text_.mid(i, 1);
      const QString before = i < previous_.size() ? previous_.mid(i, 1) : QString();
      if (now == before) {
        cells.push_back(tk::Text::singleLine(now, style));
        continue;
      }
      // At in = 0 the new character is 6 below its place and invisible; at 0.5 it is 3 below and
      // half opaque; at 1 it is in place.
      auto incoming = tk::Transform::translate(0, kRollShift * (1 - in),
                                               tk::make<tk::Opacity>(in, tk::Text::singleLine(now, style)));
      // Runs the other way: the old character ends 6 above its place and fully transparent.
      auto outgoing = tk::make<tk::Positioned>(
          tk::Positioned::Edges{.left = 0, .top = 0},
          tk::Transform::translate(0, -kRollShift * out,
                                   tk::make<tk::Opacity>(1 - out, tk::Text::singleLine(before, style))));
      cells.push_back(tk::make<tk::ClipRRect>(tk::BorderRadius{},
                                              tk::make<tk::Stack>(std::vector<tk::ViewPtr>{incoming, outgoing})));
    }
    return tk::make<tk::Row>(std::move(cells), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center,
                             tk::MainAxisSize::min);
  }

  tk::AnimationControllerPtr roll_;
  QString text_;
  QString previous_;
  // True only while previous_ and text_ have the same length and roll_ is moving from one to the
  // other.
  bool rolling_{false};
  tk::Timer timer_;
};

}  // namespace

std::unique_ptr<tk::StateBase> RollingDuration::createState() const { return std::make_unique<RollingDurationState>(); }

// ---- LiveDot ----

namespace {

// Both the top of the swing and the size of the dot's layer come from this value, so the dot
// cannot outgrow its layer when it is changed.
constexpr double kLargestScale = 1.1;

class LiveDotState final : public tk::State<LiveDot> {
 public:
  void initState() override { controller_ = tk::AnimationController::create(LiveDot::kSwing); }

  // The swing starts here and not in initState, which only creates the controller. A controller
  // already running is left alone, so the pulse keeps its phase when this runs again.
  void didChangeDependencies() override {
    if (reduceMotion()) {
      // The value is parked at 0, but build does not read it while motion is reduced: the dot is
      // drawn at full opacity and at its own size.
      controller_->stop();
      controller_->setValue(0.0);
    } else if (!controller_->isRunning()) {
      controller_->repeat(true);
    }
  }

  void dispose() override { controller_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const double size = view().size;
    auto disc = tk::make<tk::SizedBox>(size, size,
                                       tk::make<tk::DecoratedBox>(tk::BoxDecoration{.color = tk::argb(LiveDot::kColor),
                                                                                    .shape = tk::BoxShape::circle}));
    // The disc is built once outside the builder and captured, so a frame of the pulse only makes
    // new wrappers around it.
    auto pulsing = tk::make<tk::AnimatedBuilder>(controller_, [this, disc](tk::BuildContext&, const tk::ViewPtr&) {
      // A still dot stays in the same wrappers at their identity values.
      const bool still = reduceMotion();
      const double t = still ? 1.0 : CallCurves::evenEase()->transform(controller_->value());
      // Opacity and scale share one t: 0 gives 0.45 and 0.88, 0.5 gives 0.725 and 0.99, and 1
      // gives 1.0 and 1.1.
      const double opacity = still ? 1.0 : 0.45 + (1.0 - 0.45) * t;
      const double scale = still ? 1.0 : 0.88 + (kLargestScale - 0.88) * t;
      return tk::make<tk::Opacity>(opacity, tk::Transform::scale(scale, disc));
    });
    // The boundary cuts off what lies outside it: it leaves the swing's
    // largest scale room around the dot's own box.
    const QSizeF room(size * kLargestScale, size * kLargestScale);
    // The outer box keeps the dot's layout size, so the larger layer takes no space from its
    // neighbours. A dot of size 10 gets a layer of 11.
    return tk::make<tk::SizedBox>(
        size, size, tk::OverflowBox::exactly(room, repaintBoundary(tk::make<tk::Center>(pulsing), "live-dot")));
  }

 private:
  tk::AnimationControllerPtr controller_;
};

}  // namespace

std::unique_ptr<tk::StateBase> LiveDot::createState() const { return std::make_unique<LiveDotState>(); }

// ---- OpenCapsule ----

namespace {

constexpr double kCapsuleRadius = 12.15;
// The fill colours at rest, hovered and pressed. Pressed wins when the pointer is both over the
// capsule and down.
constexpr quint32 kCapsuleFill = 0xFF242428;
constexpr quint32 kCapsuleHovered = 0xFF323238;
constexpr quint32 kCapsulePressed = 0xFF1E1E22;
constexpr double kArrowSize = 11;
constexpr double kArrowLean = 0.13636 * kArrowSize;  // 1.5 px

// The capsule's rim: a hairline inside its edge, brighter at the top.
class RimPainter final : public tk::CustomPainter {
 public:
  explicit RimPainter(tk::BorderRadius radius) : radius_(radius) {}

  void paint(QPainter& painter, QSizeF size) const override {
    // Half a pixel in from each side, so a stroke 1 px wide centred on this path lies wholly
    // inside the box.
    const QRectF edge = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    // A box no more than 1 px wide or high has nothing left after the inset.
    if (edge.isEmpty()) return;
    QLinearGradient shade(edge.topLeft(), edge.bottomLeft());
    shade.setColorAt(0, tk::argb(0x24FFFFFF));
    shade.setColorAt(1, tk::argb(0x0AFFFFFF));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(shade), 1.0));
    // The corner radius shrinks by the same half pixel, from 12.15 to 11.65, to keep the rim
    // parallel to the capsule's edge.
    painter.drawPath(radius_.deflated(0.5).toPath(edge));
    painter.restore();
  }

  bool shouldRepaint(const tk::CustomPainter& oldPainter) const override {
    // The cast requires the old painter to be a RimPainter too. The colours are constants, so the
    // radius is all that can differ.
    return !(static_cast<const RimPainter&>(oldPainter).radius_ == radius_);
  }

 private:
  tk::BorderRadius radius_;
};

// Two flags drive the capsule: the pointer callbacks set them, and build turns them into targets
// for the fill, the arrow, the scale and the opacity. Each tween then moves to its target by
// itself, so this state needs no controller.
class OpenCapsuleState final : public tk::State<OpenCapsule> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const bool still = reduceMotion();
    const auto radius = tk::BorderRadius::all(kCapsuleRadius);
    // 2. The content: "Open" and the arrow, which leans out while hovered.
    auto arrow = tk::make<tk::TweenAnimationBuilder<double>>(
        hovered_ && !still ? 1.0 : 0.0, 120ms,
        [](tk::BuildContext&, const double& lean, const tk::ViewPtr& icon) {
          // Equal steps right and up, since negative y is up: 1.5 px each way at full lean. The
          // icon arrives as the builder's child and is not rebuilt per frame.
          return tk::Transform::translate(kArrowLean * lean, -kArrowLean * lean, icon);
        },
        CallCurves::longEase(), tk::make<tk::Icon>("north_east", kArrowSize, Qt::white));
    auto content = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{
            tk::make<tk::Text>(
                "Open",
                tk::TextStyle{.size = 12.5, .weight = 500, .color = Qt::white, .letterSpacing = -0.1, .height = 1.0},
                1),
            tk::make<tk::SizedBox>(6.0, std::nullopt), arrow},
        tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center, tk::MainAxisSize::min);
    // 1. and 3. The box and its rim.
    const quint32 fill = pressed_ ? kCapsulePressed : hovered_ ? kCapsuleHovered : kCapsuleFill;
    // The rim is stacked over the fill so that the fill cannot hide it, and it ignores the
    // pointer.
    auto box = tk::make<tk::SizedBox>(
        OpenCapsule::kWidth, OpenCapsule::kHeight,
        tk::make<tk::Stack>(
            std::vector<tk::ViewPtr>{
                tk::make<tk::AnimatedColorBox>(tk::argb(fill), 120ms, tk::make<tk::ScaleDownBox>(content),
                                               CallCurves::longEase(), radius),
                tk::Positioned::fill(tk::make<tk::IgnorePointer>(
                    tk::make<tk::CustomPaint>(std::make_shared<RimPainter>(radius), tk::SizedBox::expand())))},
            tk::Alignment::topLeft(), tk::StackFit::expand));
    // 4. Press feedback: a scale with motion, a dimming without.
    auto scaled = tk::make<tk::TweenAnimationBuilder<double>>(
        pressed_ && !still ? 0.96 : 1.0, pressed_ ? 75ms : 140ms,
        [](tk::BuildContext&, const double& s, const tk::ViewPtr& child) { return tk::Transform::scale(s, child); },
        pressed_ ? CallCurves::longEase() : CallCurves::overshoot(), box);
    // Only one kind of feedback acts at a time: with motion the scale goes to 0.96 and the opacity
    // stays 1, without it the scale stays 1 and the opacity goes to 0.84. Both wrappers stay in
    // the tree either way.
    auto dimmed = tk::make<tk::AnimatedOpacity>(pressed_ && still ? 0.84 : 1.0, 75ms, scaled);
    // 5. Input over the whole box.
    auto tappable =
        tk::make<tk::GestureDetector>(dimmed,
                                      tk::GestureDetector::Gestures{
                                          .onTapDown = [this](const tk::PointerDetails&) { setPressed(true); },
                                          .onTapUp = [this](const tk::PointerDetails&) { setPressed(false); },
                                          .onTap = [this] { tap(); },
                                          .onTapCancel = [this] { setPressed(false); },
                                      },
                                      tk::HitTestBehavior::opaque);
    // Leaving the capsule clears only the hover flag; the press flag waits for the tap to end or
    // be cancelled.
    auto hover = tk::make<tk::MouseRegion>(
        tappable, [this](const tk::PointerDetails&) { setHovered(true); },
        [this](const tk::PointerDetails&) { setHovered(false); }, tk::PointerCallback{}, Qt::PointingHandCursor);
    // 6. One button node, its label naming the app.
    return tk::make<tk::Semantics>(
        hover, tk::Semantics::Props{
                   .label = view().label, .excludeSemantics = true, .button = true, .onTap = [this] { tap(); }});
  }

 private:
  // Pointer taps and the semantics node both come through here, and a capsule without a callback
  // ignores them.
  void tap() {
    if (view().onTap) view().onTap();
  }
  void setPressed(bool pressed) {
    // An unchanged flag causes no rebuild, for example when a cancel follows a press already
    // released.
    if (pressed != pressed_) setState([&] { pressed_ = pressed; });
  }
  void setHovered(bool hovered) {
    if (hovered != hovered_) setState([&] { hovered_ = hovered; });
  }

  bool hovered_{false};
  bool pressed_{false};
};

}  // namespace

std::unique_ptr<tk::StateBase> OpenCapsule::createState() const { return std::make_unique<OpenCapsuleState>(); }

// ---- CallBrand ----

namespace {

// The key must be in lower case, because CallBrand::of lowers the name before it searches for the
// key.
struct BrandRow {
  const char* key;
  CallBrand brand;
};

CallBrand tile(quint32 color, const char* glyph, quint32 glyphColor = 0xFFFFFFFF) {
  return CallBrand{tk::argb(color), QString::fromLatin1(glyph), tk::argb(glyphColor), nullptr, std::nullopt};
}

// A tile with a logo as well. CallMarkSquircle draws the logo when there is one and then leaves
// the glyph unused.
CallBrand drawn(quint32 color, const char* glyph, quint32 glyphColor, CallBrand::Logo logo) {
  CallBrand brand = tile(color, glyph, glyphColor);
  brand.logo = std::move(logo);
  return brand;
}

const std::vector<BrandRow>& knownBrands() {
  // Built on first use and not changed afterwards, so the pointers CallBrand::of hands out into
  // these rows stay valid.
  static const std::vector<BrandRow> rows = [] {
    CallBrand zoom = drawn(0xFF0B5CFF, "videocam", 0xFFFFFFFF, [](double s) { return tk::make<ZoomWordmark>(s); });
    zoom.gradient = tk::Gradient::linear({tk::argb(0xFF2F7DFF), tk::argb(0xFF0B5CFF)}, tk::Alignment::topLeft(),
                                         tk::Alignment::bottomRight());
    // Order matters, because the first key found in the name wins. "Zoom Meetings" contains both
    // "zoom" and "meet", and is taken as zoom because that row comes first.
    return std::vector<BrandRow>{
        {"facetime", tile(0xFF30D158, "videocam")},
        {"whatsapp", tile(0xFF25D366, "phone")},
        {"zoom", zoom},
        {"teams", drawn(0xFFF7F7F8, "groups", 0xFF5059C9, [](double s) { return tk::make<TeamsLogo>(s); })},
        {"discord", tile(0xFF5865F2, "headset_mic")},
        {"slack", tile(0xFFF7F7F8, "tag", 0xFF611F69)},
        {"meet", drawn(0xFFF7F7F8, "videocam", 0xFF00832D, [](double s) { return tk::make<GoogleMeetLogo>(s); })},
        {"telegram", tile(0xFF229ED9, "send")},
        {"skype", tile(0xFF00AFF0, "phone")},
        {"webex", tile(0xFF07C160, "videocam")},
        {"signal", tile(0xFF3A76F0, "chat_bubble")},
    };
  }();
  return rows;
}

}  // namespace

// Finds a key anywhere in the name, in any letter case, so "Microsoft Teams" matches "teams". The
// result is borrowed from the table, and is null when no key occurs.
const CallBrand* CallBrand::of(const QString& name) {
  const QString lower = name.toLower();
  for (const BrandRow& row : knownBrands())
    if (lower.contains(QLatin1String(row.key))) return &row.brand;
  return nullptr;
}

// ---- CallMarkSquircle ----

namespace {

constexpr quint32 kNeutralTile = 0xFF2C2C2E;
constexpr quint32 kMarkOutline = 0x1FFFFFFF;
// The app's own icon is drawn larger than the mark: 47.2 wide for a mark of 40. The circular form
// cuts off what lies outside the circle.
constexpr double kIconScale = 1.18;

// A web call's icon bytes are its browser's: the mark shows the service.
bool isBrowser(const std::optional<std::string>& appId) {
  // These are prefixes, so an id that continues one of them, such as com.google.Chrome.canary,
  // counts as a browser too.
  static constexpr std::array<const char*, 8> kBrowsers{
      "com.brave.Browser", "com.google.Chrome",   "com.microsoft.edgemac", "company.thebrowser.Browser",
      "com.apple.Safari",  "org.mozilla.firefox", "com.vivaldi.Vivaldi",   "com.operasoftware.Opera"};
  // Without an id the caller is not taken for a browser, so its icon bytes are used.
  if (!appId) return false;
  return std::any_of(kBrowsers.begin(), kBrowsers.end(),
                     [&](const char* prefix) { return appId->starts_with(prefix); });
}

// Icon bytes are decoded once per distinct byte array, not on every rebuild
// of the views that show them; bytes that do not decode give nothing.
std::shared_ptr<const QImage> iconImage(const tk::Bytes& bytes) {
  // This QByteArray constructor copies the bytes, so the cache does not depend on the event
  // staying alive.
  return tk::ImageCache::instance().decode(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

// The mark's outline: a circle, or a square with continuous corners.
QPainterPath markShape(QSizeF size, bool circular) {
  const QRectF box(QPointF(0, 0), size);
  if (circular) {
    QPainterPath circle;
    circle.addEllipse(box);
    return circle;
  }
  // The corner radius follows the width, 11.2 for a mark of 40, so the shape looks the same at
  // each size.
  return tk::BorderRadius::continuousAll(0.28 * size.width()).toPath(box);
}

// The tile: the shape filled, and its 1 px outline just inside the edge.
class TilePainter final : public tk::CustomPainter {
 public:
  // One painter serves two layers, chosen by `outline`: false paints the fill below the content,
  // true paints only the border above it. In a single layer the content would cover the border.
  TilePainter(QColor color, std::optional<tk::Gradient> gradient, bool circular, bool outline)
      : color_(color), gradient_(std::move(gradient)), circular_(circular), outline_(outline) {}

  void paint(QPainter& painter, QSizeF size) const override {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!outline_) {
      tk::BoxDecoration fill{.color = color_, .gradient = gradient_};
      // The clip is intersected with the one already set, so painting stays inside the parent's
      // clip as well; the restore at the end takes it off again.
      painter.setClipPath(markShape(size, circular_), Qt::IntersectClip);
      fill.paint(painter, QRectF(QPointF(0, 0), size));
    } else {
      const QPainterPath shape = markShape(size, circular_);
      painter.setClipPath(shape, Qt::IntersectClip);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(tk::argb(kMarkOutline), 2.0));  // half of it falls outside the clip
      painter.drawPath(shape);
    }
    painter.restore();
  }

  bool shouldRepaint(const tk::CustomPainter& oldPainter) const override {
    const auto& old = static_cast<const TilePainter&>(oldPainter);
    return old.color_ != color_ || old.circular_ != circular_ || old.outline_ != outline_ ||
           old.gradient_.has_value() != gradient_.has_value();
  }

 private:
  QColor color_;
  std::optional<tk::Gradient> gradient_;
  bool circular_;
  bool outline_;
};

// Half the side as corner radius turns the square into a circle. The square form comes back
// unclipped, as TilePainter cuts only its own painting.
tk::ViewPtr clipped(tk::ViewPtr child, double size, bool circular) {
  if (!circular) return child;
  return tk::make<tk::ClipRRect>(tk::BorderRadius::all(size / 2), std::move(child));
}

}  // namespace

// Picks the first that applies: the app's decoded icon, the brand's logo, the brand's glyph, then
// a neutral phone or camera. Browser icons are passed over, so a web call shows the service named
// in appName.
tk::ViewPtr CallMarkSquircle::build(tk::BuildContext&) const {
  const double a = size;
  // 2.
  const QString app = QString::fromStdString(event.appName).trimmed();
  // A name that is empty or only spaces has no brand and leads to the neutral tile.
  const CallBrand* brand = app.isEmpty() ? nullptr : CallBrand::of(app);
  // 3. The app's own icon, when it decodes: nothing else is drawn.
  if (event.icon && !isBrowser(event.appId)) {
    // Bytes that do not decode fall through to the tile, so a broken icon still leaves a mark.
    if (auto image = iconImage(*event.icon)) {
      auto icon = tk::Transform::scale(kIconScale, tk::make<tk::Image>(image, a, a, tk::BoxFit::contain));
      return tk::make<tk::SizedBox>(a, a, clipped(icon, a, circular));
    }
  }
  // 4. The tile and its content.
  QColor color = tk::argb(kNeutralTile);
  std::optional<tk::Gradient> gradient;
  tk::ViewPtr content;
  if (!brand) {
    // For an unknown app, event.video decides the glyph. It takes half the side, 20 of 40, where a
    // brand's glyph takes 0.6, or 24.
    content = tk::make<tk::Icon>(event.video ? "videocam" : "phone", 0.5 * a, Qt::white);
  } else {
    color = brand->color;
    gradient = brand->gradient;
    if (brand->logo) {
      content = brand->logo(a);
      // A circle cuts off the corners of the square a logo is drawn for, so the logo shrinks to
      // 0.8, from 40 to 32.
      if (circular) content = tk::Transform::scale(0.8, content);
    } else {
      content = tk::make<tk::Icon>(brand->glyph, 0.6 * a, brand->glyphColor);
    }
  }
  // 5.
  auto layers = tk::make<tk::Stack>(
      std::vector<tk::ViewPtr>{
          tk::make<tk::CustomPaint>(std::make_shared<TilePainter>(color, gradient, circular, false),
                                    tk::SizedBox::expand()),
          tk::make<tk::Center>(content),
          tk::make<tk::CustomPaint>(std::make_shared<TilePainter>(color, gradient, circular, true),
                                    tk::SizedBox::expand())},
      tk::Alignment::center(), tk::StackFit::expand);
  // The fixed size gives the expanding layers their bounds, and the circular clip also covers the
  // content, which the painters do not cut.
  return tk::make<tk::SizedBox>(a, a, clipped(layers, a, circular));
}

}  // namespace ui

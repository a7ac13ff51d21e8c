/*
 * Implements three stateful views and the check mark that one of them draws. PressFeedback turns
 * pointer events into two flags and lets implicit animations follow them. CheckPop runs a single
 * controller, optionally after a timer, and derives both the badge's pop and the progress of its
 * DrawnCheck from that one clock. RollingText remembers which way its value last moved and hands
 * that direction to a switcher that slides the old and new lines.
 */
#include "ui/shell/surface/motion_widgets.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"

namespace ui {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// ---- PressFeedback ----

class PressFeedbackState final : public tk::State<PressFeedback> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& easeOut = tk::Curves::easeOut;
    // The highlight lies above the child in the stack, so it must ignore the pointer or it would
    // take the child's events. It stays in the tree at alpha 0 when not hovered, which gives the
    // colour animation something to fade from and to.
    auto highlight = tk::make<tk::IgnorePointer>(tk::make<tk::AnimatedColorBox>(
        QColor(255, 255, 255, hovered_ ? 26 : 0), tk::milliseconds(120), nullptr, easeOut, view().borderRadius));
    auto layered = tk::make<tk::Stack>(std::vector<tk::ViewPtr>{view().child, tk::Positioned::fill(highlight)});
    auto scaled = tk::make<tk::AnimatedScale>(pressed_ ? view().pressedScale : 1.0, tk::milliseconds(120), layered,
                                              easeOut, tk::milliseconds(80));
    // A cancelled pointer releases the press just as an up event does; otherwise the child would
    // stay shrunk when no up event follows.
    auto listener = tk::make<tk::Listener>(
        scaled, tk::Listener::Handlers{.onPointerDown = [this](const tk::PointerDetails&) { setPressed(true); },
                                       .onPointerMove = {},
                                       .onPointerUp = [this](const tk::PointerDetails&) { setPressed(false); },
                                       .onPointerCancel = [this](const tk::PointerDetails&) { setPressed(false); }});
    return tk::make<tk::MouseRegion>(
        listener, [this](const tk::PointerDetails&) { setHovered(true); },
        [this](const tk::PointerDetails&) { setHovered(false); });
  }

 private:
  void setPressed(bool pressed) {
    // Rebuilds only on a real change, so repeated events with the same state cost nothing.
    if (pressed != pressed_) setState([&] { pressed_ = pressed; });
  }
  void setHovered(bool hovered) {
    if (hovered != hovered_) setState([&] { hovered_ = hovered; });
  }

  bool hovered_{false};
  bool pressed_{false};
};

// ---- DrawnCheck ----

class DrawnCheckPainter final : public tk::CustomPainter {
 public:
  DrawnCheckPainter(double progress, QColor color, double size) : progress_(progress), color_(color), size_(size) {}

  void paint(QPainter& painter, QSizeF) const override {
    // A progress that is not finite counts as 0, because clamping alone would let NaN through to
    // the path.
    const double share = std::isfinite(progress_) ? clamp01(progress_) : 0.0;
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (share <= 0.0 || !(size_ > 0.0)) return;
    const double w = size_;
    const double h = size_;
    const QPointF points[] = {{0.24 * w, 0.53 * h}, {0.43 * w, 0.72 * h}, {0.77 * w, 0.33 * h}};
    const double first = QLineF(points[0], points[1]).length();
    const double second = QLineF(points[1], points[2]).length();
    // Length of stroke still to be laid out, spent on the short leg first and then on the long
    // one. With size 100 the legs are about 26.9 and 51.7; at progress 0.5, 39.3 is available, so
    // the first leg is complete and 12.4, about 24 %, of the second is drawn.
    double left = share * (first + second);

    QPainterPath path(points[0]);
    const double firstPart = std::min(left, first);
    path.lineTo(QLineF(points[0], points[1]).pointAt(first > 0 ? firstPart / first : 1.0));
    left -= firstPart;
    // The cap at 1 keeps rounding from pushing the tip past the last point.
    if (left > 0 && second > 0) path.lineTo(QLineF(points[1], points[2]).pointAt(std::min(left / second, 1.0)));

    QPen pen(color_, 0.12 * size_);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
  }

  bool shouldRepaint(const tk::CustomPainter& oldPainter) const override {
    const auto& old = static_cast<const DrawnCheckPainter&>(oldPainter);
    return old.progress_ != progress_ || old.color_ != color_ || old.size_ != size_;
  }

 private:
  double progress_;
  QColor color_;
  double size_;
};

// ---- CheckPop ----

constexpr double kCheckPopMs = 210.0;

// Its second control point lies above 1, so the curve overshoots before settling, which makes the
// badge swell slightly past full size.
const tk::CurvePtr& popCurve() {
  static const tk::CurvePtr curve = tk::cubic(0.175, 0.885, 0.32, 1.14);
  return curve;
}

class CheckPopState final : public tk::State<CheckPop> {
 public:
  // The animation is started only here, so a later change of `delay` on the view does not replay
  // the pop.
  void initState() override {
    controller_ = tk::AnimationController::create(tk::milliseconds(static_cast<std::int64_t>(kCheckPopMs)));
    if (view().delay <= tk::Duration(0)) {
      controller_->forward();
    } else {
      // The timer dies with the state, so it never fires after dispose().
      delay_ = tk::Timer::singleShot(view().delay, [this] { controller_->forward(); });
    }
  }

  void dispose() override {
    // Cancelled before the controller is disposed, since the timer's callback calls forward() on
    // it.
    delay_.cancel();
    controller_->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    return tk::make<tk::AnimatedBuilder>(controller_, [this](tk::BuildContext&, const tk::ViewPtr&) {
      // Elapsed milliseconds on the shared clock. The pop takes 0 to 190 and the check 40 to 210,
      // so at m = 125 the check is halfway through its time, before easing, while the badge is
      // still settling.
      const double m = controller_->value() * kCheckPopMs;
      const double pop = popCurve()->transform(clamp01(m / 190.0));
      const double draw = tk::Curves::easeOutCubic->transform(clamp01((m - 40.0) / 170.0));
      // Read from the state at each tick rather than captured, so new colours or a new size apply
      // in the middle of the animation.
      const CheckPop& v = view();
      auto disc = tk::make<tk::SizedBox>(
          v.size, v.size,
          tk::make<tk::DecoratedBox>(
              tk::BoxDecoration{.color = v.fill,
                                .gradient = std::nullopt,
                                .border = v.border,
                                .borderRadius = {},
                                .shape = tk::BoxShape::circle},
              tk::make<tk::Center>(tk::make<DrawnCheck>(draw, v.checkColor, 0.62 * v.size))));
      // Opacity needs the clamp because `pop` can exceed 1; the scale uses it raw to keep the
      // overshoot. It runs from 0.72 at pop 0 to 1 at pop 1, and a pop of 1.03 gives about 1.01.
      return tk::make<tk::Opacity>(clamp01(pop), tk::Transform::scale(0.72 + 0.28 * pop, disc));
    });
  }

 private:
  tk::AnimationControllerPtr controller_;
  tk::Timer delay_;
};

// ---- RollingText ----

constexpr auto kRollDuration = tk::milliseconds(180);

class RollingTextState final : public tk::State<RollingText> {
 public:
  void didUpdateView(const RollingText& oldView) override {
    // An equal value leaves the direction alone, so a change of text only still has a way to roll.
    if (view().value != oldView.value) direction_ = view().value > oldView.value ? 1 : -1;
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    // The text is its own key, which lets the switcher tell a new line from the same one rebuilt.
    auto line = tk::makeKeyed<tk::Text>(tk::Key(view().text), view().text, view().style, 1);
    auto switcher = tk::make<tk::AnimatedSwitcher>(
        line, kRollDuration,
        [direction = direction_](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation,
                                 bool isIncoming) -> tk::ViewPtr {
          const double a = animation->value();
          // Opposite signs make both lines travel the same way. When the value rises, the new line
          // starts 4 points below and moves to 0, while the old one, its animation running back to
          // 0, leaves to 4 points above.
          const double s = isIncoming ? direction : -direction;
          return tk::Transform::translate(0.0, s * 4.0 * (1.0 - a), tk::make<tk::Opacity>(clamp01(a), child));
        },
        [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) -> tk::ViewPtr {
          // The current line goes last so that it is painted over those leaving; the left
          // alignment keeps lines of different widths on a common left edge.
          std::vector<tk::ViewPtr> children = previous;
          if (current) children.push_back(current);
          return tk::make<tk::Stack>(std::move(children), tk::Alignment::centerLeft());
        });
    switcher->switchInCurve = tk::Curves::easeOutCubic;
    switcher->switchOutCurve = tk::Curves::easeOutCubic;
    return switcher;
  }

 private:
  int direction_{1};
};

}  // namespace

tk::ViewPtr DrawnCheck::build(tk::BuildContext&) const {
  // A negative size is laid out as zero, and the painter, given the raw value, draws nothing for
  // it.
  return tk::make<tk::CustomPaint>(std::make_shared<DrawnCheckPainter>(progress, color, size), nullptr,
                                   QSizeF(std::max(size, 0.0), std::max(size, 0.0)));
}

std::unique_ptr<tk::StateBase> PressFeedback::createState() const {
  return std::make_unique<PressFeedbackState>();
}
std::unique_ptr<tk::StateBase> CheckPop::createState() const { return std::make_unique<CheckPopState>(); }
std::unique_ptr<tk::StateBase> RollingText::createState() const { return std::make_unique<RollingTextState>(); }

}  // namespace ui

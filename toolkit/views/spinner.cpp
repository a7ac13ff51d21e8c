/*
 * Draws an open ring whose angle follows a repeating animation controller. The state creates and
 * starts the controller before the first build, shares it with the painter and disposes it at the
 * end. The painter reads the controller's value at paint time, so the same painter draws every
 * frame.
 */
#include "toolkit/views/spinner.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"

namespace tk {

namespace {

constexpr Duration kTurn = std::chrono::seconds(1);
constexpr double kRingSweep = 270;  // degrees of the ring that are drawn

// Reads the turn from the controller as it paints: a tick repaints without
// a rebuild.
class SpinnerPainter final : public CustomPainter {
 public:
  SpinnerPainter(std::shared_ptr<AnimationController> turn, QColor color, double strokeWidth)
      : turn_(std::move(turn)), color_(color), strokeWidth_(strokeWidth) {}
  void paint(QPainter& painter, QSizeF size) const override {
    const double side = std::min(size.width(), size.height());
    const double inset = strokeWidth_ / 2;
    // The pen straddles the arc, so the ring is inset by half a stroke to stay inside the box. A
    // side of 16 with a stroke of 2 gives a ring 14 wide; a box no larger than the stroke draws
    // nothing.
    if (!(side > 2 * inset)) return;
    const QRectF ring(QPointF((size.width() - side) / 2 + inset, (size.height() - side) / 2 + inset),
                      QSizeF(side - 2 * inset, side - 2 * inset));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color_, strokeWidth_, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles anticlockwise in sixteenths of a degree; the ring turns clockwise.
    const double start = 90 - 360 * turn_->value();
    // At value 0 the arc starts at 90 degrees, the top; at 0.25 it starts at 0 degrees, the right.
    // The negative sweep runs clockwise from there.
    painter.drawArc(ring, int(start * 16), int(-kRingSweep * 16));
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto& o = static_cast<const SpinnerPainter&>(old);
    // Compares which controller is used, not its value: the turning itself is no reason to replace
    // the painting.
    return o.turn_ != turn_ || o.color_ != color_ || o.strokeWidth_ != strokeWidth_;
  }

 private:
  std::shared_ptr<AnimationController> turn_;
  QColor color_;
  double strokeWidth_;
};

class SpinnerState final : public State<Spinner> {
 public:
  void initState() override {
    turn_ = AnimationController::create(kTurn);
    (void)turn_->repeat();
  }
  void dispose() override { turn_->dispose(); }
  ViewPtr build(BuildContext&) override {
    const Spinner& v = view();
    return std::make_shared<SizedBox>(
        v.diameter, v.diameter,
        std::make_shared<RepaintBoundary>(std::make_shared<CustomPaint>(
            std::make_shared<SpinnerPainter>(turn_, v.color, v.strokeWidth), SizedBox::expand(), QSizeF(),
            turn_.get())));
  }

 private:
  std::shared_ptr<AnimationController> turn_;
};

}  // namespace

std::unique_ptr<StateBase> Spinner::createState() const { return std::make_unique<SpinnerState>(); }

}  // namespace tk

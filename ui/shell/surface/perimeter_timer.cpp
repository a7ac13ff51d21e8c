/*
 * Shows the time left as a stroke whose length is worked out afresh from the deadline and the
 * clock on each build, so no remaining time is stored that could drift. Three animation
 * controllers request those builds through setState(): one keeps them coming, one shapes the
 * entrance and one the refill. didUpdateView() decides whether a new deadline is worth a refill,
 * and build() blends the results into a painter that holds plain values for one frame.
 */
#include "ui/shell/surface/perimeter_timer.h"

#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "ui/shell/surface/perimeter_painting.h"

namespace ui {
namespace {

// A share of the full outline. Going from 0.50 to 0.60 animates, while 0.50 to 0.57 jumps straight
// to the new length.
constexpr double kRefillThreshold = 0.08;

class PerimeterPaint final : public tk::CustomPainter {
 public:
  explicit PerimeterPaint(PerimeterTimerPainter painter) : painter_(painter) {}
  void paint(QPainter& painter, QSizeF size) const override { painter_.paint(painter, size); }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    // The cast relies on the old painter being a PerimeterPaint too, which holds as build() passes
    // no other kind.
    return painter_.shouldRepaint(static_cast<const PerimeterPaint&>(old).painter_);
  }

 private:
  PerimeterTimerPainter painter_;
};

class PerimeterTimerState final : public tk::State<PerimeterTimer> {
 public:
  void initState() override {
    // The value of this controller is never read. It repeats for the sake of its listener, which
    // rebuilds the view so that the clock is read again.
    tick_ = tk::AnimationController::create(tk::seconds(1));
    appear_ = tk::AnimationController::create(tk::milliseconds(260));
    refill_ = tk::AnimationController::create(tk::milliseconds(200));
    for (const auto& c : {tick_, appear_, refill_}) c->addListener([this] { setState(); });
    (void)tick_->repeat();
    (void)appear_->forward();
  }

  void didUpdateView(const PerimeterTimer& old) override {
    if (!tk::MotionSettings::reduceMotion()) {
      // Both fractions use the current view's clock, so their difference comes from the changed
      // deadline or total rather than from time passing between updates.
      const double a = perimeterFraction(old.deadline, old.total, now()).fraction;
      const double b = perimeterFraction(view().deadline, view().total, now()).fraction;
      if (b - a > kRefillThreshold) {
        refillFrom_ = a;
        (void)refill_->forward(0.0);
      }
    }
    if (!tick_->isRunning()) (void)tick_->repeat();
  }

  void dispose() override {
    for (const auto& c : {tick_, appear_, refill_}) c->dispose();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const bool reduced = tk::MotionSettings::reduceMotion();
    // 1.
    const PerimeterFraction left = perimeterFraction(view().deadline, view().total, now());
    double f = left.fraction;
    double glow = 0;
    // 2. A restarted countdown flows back to its new length.
    if (refill_->isRunning()) {
      const double r = refill_->value();
      // The target is the live fraction, which keeps shrinking during the refill, so the stroke
      // meets the countdown without a jump. From 0.2 towards 1.0, an eased value of 0.5 draws 0.6.
      f = refillFrom_ + (f - refillFrom_) * tk::Curves::easeOutCubic->transform(r);
      glow = 1 - r;
    }
    // 3.
    const double appear = reduced ? 1.0 : tk::Curves::easeOut->transform(appear_->value());
    // 4.
    const PerimeterTimerPainter painter{f, static_cast<double>(left.leftMs) / 1000.0, appear, glow, reduced};
    // It ticks on its own: its own layer keeps the card around it from
    // repainting with it.
    return tk::make<tk::RepaintBoundary>(tk::make<tk::IgnorePointer>(
        tk::make<tk::CustomPaint>(std::make_shared<PerimeterPaint>(painter), tk::SizedBox::expand())));
  }

 private:
  tk::WallTime now() const { return view().now ? view().now() : tk::Scheduler::instance().now(); }

  tk::AnimationControllerPtr tick_;
  tk::AnimationControllerPtr appear_;
  tk::AnimationControllerPtr refill_;
  double refillFrom_{1.0};
};

}  // namespace

std::unique_ptr<tk::StateBase> PerimeterTimer::createState() const { return std::make_unique<PerimeterTimerState>(); }

}  // namespace ui

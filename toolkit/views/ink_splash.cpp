/*
 * A press is drawn as a growing, fading disc driven by two animation controllers. The grow
 * controller runs from 0 to 1 for the radius, and the fade controller from 0, opaque, to 1,
 * invisible. A press stores its origin and restarts both; the end of the press starts the fade.
 * The painter shares the controllers with the state and reads them while painting.
 */
#include "toolkit/views/ink_splash.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "toolkit/foundation/change_notifier.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/input_views.h"

namespace tk {

namespace {

// Draws the ink at the controllers' current values, so their ticks repaint
// without a rebuild.
class SplashPainter final : public CustomPainter {
 public:
  SplashPainter(QPointF origin, InkSplash::Shape shape, QColor color, AnimationControllerPtr grow,
                AnimationControllerPtr fade)
      : origin_(origin), shape_(std::move(shape)), color_(color), grow_(std::move(grow)), fade_(std::move(fade)) {}

  void paint(QPainter& painter, QSizeF size) const override {
    // Fade counts upwards, so opacity is its complement.
    const double opacity = 1.0 - fade_->value();
    if (grow_->value() <= 0 || opacity <= 0) return;
    // Far enough to reach the farthest corner from the press.
    double reach = 0;
    // In a 100x40 box pressed at (20, 10), the farthest corner is (100, 40), so reach is hypot(80,
    // 30), about 85.4.
    for (QPointF corner : {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()),
                           QPointF(size.width(), size.height())})
      reach = std::max(reach, std::hypot(corner.x() - origin_.x(), corner.y() - origin_.y()));
    const double radius = reach * Curves::easeOut->transform(grow_->value());
    QPainterPath clip;
    if (shape_) {
      clip = shape_(size);
    } else {
      clip.addRect(QRectF(QPointF(0, 0), size));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    // Multiplying keeps whatever opacity the painter already carries.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setBrush(color_);
    painter.drawEllipse(origin_, radius, radius);
    painter.restore();
  }

 private:
  QPointF origin_;
  InkSplash::Shape shape_;
  QColor color_;
  AnimationControllerPtr grow_, fade_;
};

class InkSplashState final : public State<InkSplash> {
 public:
  void initState() override {
    grow_ = AnimationController::create(view().props.duration);
    // Starting fully faded means no ink shows before the first press, and release() has nothing to
    // fade.
    fade_ = AnimationController::create(Options{.duration = view().props.duration, .value = 1.0});
    ticks_ = std::make_unique<MergedListenable>(std::vector<Listenable*>{grow_.get(), fade_.get()});
  }
  // The controllers outlive rebuilds, so a changed duration has to be passed on to them.
  void didUpdateView(const InkSplash&) override {
    grow_->setDuration(view().props.duration);
    fade_->setDuration(view().props.duration);
  }
  void dispose() override {
    grow_->dispose();
    fade_->dispose();
  }

  ViewPtr build(BuildContext&) override {
    const auto& p = view().props;
    // Origin, shape and colour are copied into each new painter, whereas the controllers are
    // shared and stay current without a build.
    auto painter = std::make_shared<SplashPainter>(origin_, p.shape, p.color, grow_, fade_);
    auto ink = make<CustomPaint>(painter, p.child, QSizeF(), ticks_.get());
    auto lift = [this](const PointerDetails&) { release(); };
    return make<Listener>(ink,
                          Listener::Handlers{.onPointerDown = [this](const PointerDetails& d) { press(d.localPosition); },
                                             .onPointerUp = lift,
                                             .onPointerCancel = lift},
                          HitTestBehavior::translucent);
  }

 private:
  using Options = AnimationController::Options;

  void press(QPointF at) {
    // The painter holds a copy of the origin, so moving it needs a rebuild.
    setState([&] { origin_ = at; });
    // Zero makes the ink opaque again and is the value release() requires before it starts a fade.
    fade_->setValue(0);
    grow_->forward(0.0);
  }
  // Only an unfaded ink starts to fade, so a second up or cancel cannot restart a fade under way.
  void release() {
    // The disc keeps growing while it fades, so a quick tap still fills the shape.
    if (fade_->value() <= 0 && !fade_->isRunning()) fade_->forward(0.0);
  }

  AnimationControllerPtr grow_, fade_;
  // Built from raw pointers to the controllers, and declared after them so that it is destroyed
  // first.
  std::unique_ptr<MergedListenable> ticks_;
  QPointF origin_;
};

}  // namespace

InkSplash::Shape InkSplash::roundedRect(BorderRadius radius) {
  return [radius](QSizeF size) { return radius.toPath(QRectF(QPointF(0, 0), size)); };
}

InkSplash::Shape InkSplash::circle() {
  return [](QSizeF size) {
    const double d = std::min(size.width(), size.height());
    QPainterPath path;
    // A 100x40 box gives d = 40 and a circle starting at x 30, y 0.
    path.addEllipse(QRectF((size.width() - d) / 2, (size.height() - d) / 2, d, d));
    return path;
  };
}

std::unique_ptr<StateBase> InkSplash::createState() const { return std::make_unique<InkSplashState>(); }

}  // namespace tk

/*
 * Animates a box from its present size to the size its child takes on. Layout drives it: the
 * render box lays out the child and hands the result to the shared SizeTrack, which sets a new
 * tween and restarts the controller when the size has changed. The controller's listener then
 * rebuilds the state, and later layouts read the size between the two ends from the track.
 */
#include "toolkit/motion/animated_size.h"

#include <QPainter>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/tween.h"
#include "toolkit/views/element.h"

namespace tk {

namespace {

// The size the box shows, shared by the state (which owns the clock) and
// the box (which learns the child's size only as it lays out).
struct SizeTrack {
  AnimationControllerPtr controller;
  CurvePtr curve;
  Tween<QSizeF> tween;
  bool measured{false};

  QSizeF current() const {
    const double t = controller->value();
    return tween.transform(curve ? curve->transform(t) : t);
  }
  // Heads for `childSize` from wherever the box stands.
  void follow(QSizeF childSize) {
    // The first size seen becomes both ends of the tween, so the box stands at it whatever the
    // clock says.
    if (!measured) {
      measured = true;
      tween = {childSize, childSize};
      return;
    }
    if (childSize == tween.end) return;
    // The present size has to be read before the clock goes back to 0. Halfway from width 100 to
    // 200 on a linear curve, a child that turns 50 wide gives a tween from 150 to 50.
    tween = {current(), childSize};
    controller->forward(0.0);
  }
};

class RenderAnimatedSize final : public RenderBox {
 public:
  std::shared_ptr<SizeTrack> track;
  Alignment alignment;

  void paint(QPainter& painter) const override {
    const RenderBox* c = child();
    if (!c) return;
    if (c->size().width() <= size().width() && c->size().height() <= size().height()) {
      paintChildren(painter);
      return;
    }
    painter.save();
    painter.setClipRect(bounds(), Qt::IntersectClip);
    paintChildren(painter);
    painter.restore();
  }

 protected:
  QSizeF performLayout(const BoxConstraints& c) override {
    RenderBox* ch = child();
    if (!ch) return c.smallest();
    ch->layout(c);
    track->follow(ch->size());
    const QSizeF size = c.constrain(track->current());
    ch->setOffset(alignment.inscribe(size, ch->size()));
    return size;
  }
};

class AnimatedSizeBox final : public SingleChildRenderObjectView {
 public:
  AnimatedSizeBox(std::shared_ptr<SizeTrack> track, Alignment alignment, ViewPtr child)
      : SingleChildRenderObjectView(std::move(child)), track(std::move(track)), alignment(alignment) {}
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderAnimatedSize>(); }
  void updateRenderBox(RenderBox& box) const override {
    auto& b = static_cast<RenderAnimatedSize&>(box);
    // A new box has no track, and layout dereferences it, so it must be set here first.
    b.track = track;
    b.alignment = alignment;
  }

  std::shared_ptr<SizeTrack> track;
  Alignment alignment;
};

class AnimatedSizeState final : public State<AnimatedSize> {
 public:
  void initState() override {
    track_->controller = AnimationController::create(view().duration);
    // Set before the listener is added, so this change does not call setState during initState.
    track_->controller->setValue(1.0);
    track_->controller->addListener([this] { setState(); });
    track_->curve = view().curve;
  }
  void didUpdateView(const AnimatedSize&) override {
    track_->controller->setDuration(view().duration);
    track_->curve = view().curve;
  }
  void dispose() override { track_->controller->dispose(); }
  ViewPtr build(BuildContext&) override { return make<AnimatedSizeBox>(track_, view().alignment, view().child); }

 private:
  std::shared_ptr<SizeTrack> track_{std::make_shared<SizeTrack>()};
};

}  // namespace

std::unique_ptr<StateBase> AnimatedSize::createState() const { return std::make_unique<AnimatedSizeState>(); }

}  // namespace tk

#pragma once

#include <functional>
#include <memory>

#include "toolkit/motion/implicit_animations.h"

namespace tk {

// An implicit animation of any value: the builder makes the view from a value
// that follows `target` over `duration` on `curve` (after `delay`), as the
// other implicit animations do. T is anything `lerp` interpolates (double,
// QColor, QPointF, QSizeF, QRectF) and compares with ==. The first build
// shows the target at once. `child` is handed to the builder unchanged, for a
// subtree that does not depend on the value.
template <typename T>
class TweenAnimationBuilder final : public StatefulView {
 public:
  using BuildFn = std::function<ViewPtr(BuildContext& context, const T& value, const ViewPtr& child)>;

  TweenAnimationBuilder(T target, Duration duration, BuildFn builder, CurvePtr curve = Curves::linear,
                        ViewPtr child = nullptr, Key key = {})
      : StatefulView(std::move(key)),
        target(std::move(target)),
        duration(duration),
        builder(std::move(builder)),
        curve(std::move(curve)),
        child(std::move(child)) {}
  std::unique_ptr<StateBase> createState() const override;

  T target;
  Duration duration;
  BuildFn builder;
  CurvePtr curve;
  ViewPtr child;
  Duration delay{0};
};

namespace detail {
template <typename T>
class TweenAnimationBuilderState final : public ImplicitAnimationState<TweenAnimationBuilder<T>, T> {
 public:
  ViewPtr build(BuildContext& context) override {
    const auto& v = this->view();
    return v.builder ? v.builder(context, this->current(), v.child) : v.child;
  }

 protected:
  T targetOf(const TweenAnimationBuilder<T>& v) const override { return v.target; }
};
}  // namespace detail

template <typename T>
std::unique_ptr<StateBase> TweenAnimationBuilder<T>::createState() const {
  return std::make_unique<detail::TweenAnimationBuilderState<T>>();
}

}  // namespace tk

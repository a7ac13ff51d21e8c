#pragma once

#include <functional>
#include <memory>

#include "toolkit/motion/animation.h"
#include "toolkit/views/listenable_builder.h"

namespace tk {

// Rebuilds `builder` on every tick of `animation`. Unlike ListenableBuilder it
// shares ownership of the animation, so the animation lives at least as long
// as this description, and its listener is removed while the description
// that named it still holds it (an animation made afresh in every build is
// safe). `child` is handed to the builder unchanged, for a subtree that does
// not depend on the animation.
class AnimatedBuilder final : public StatefulView {
 public:
  using BuildFn = ListenableBuilder::BuildFn;
  AnimatedBuilder(std::shared_ptr<Listenable> animation, BuildFn builder, ViewPtr child = nullptr, Key key = {})
      : StatefulView(std::move(key)), animation(std::move(animation)), builder(std::move(builder)), child(std::move(child)) {}
  std::unique_ptr<StateBase> createState() const override {
    return std::make_unique<ListenableState<AnimatedBuilder>>();
  }

  std::shared_ptr<Listenable> animation;
  BuildFn builder;
  ViewPtr child;

 private:
  template <typename V>
  friend class ListenableState;
  static Listenable* sourceOf(const AnimatedBuilder& view) { return view.animation.get(); }
  static ViewPtr buildWith(const AnimatedBuilder& view, BuildContext& context) {
    return view.builder ? view.builder(context, view.child) : view.child;
  }
};

}  // namespace tk

#pragma once

#include <functional>
#include <memory>

#include "toolkit/animation.h"
#include "toolkit/listenable_builder.h"

namespace tk {

// Rebuilds `builder` on every tick of `animation`. Unlike ListenableBuilder it
// shares ownership of the animation, so the animation lives at least as long
// as this description. `child` is handed to the builder unchanged, for a
// subtree that does not depend on the animation.
class AnimatedBuilder final : public StatelessView {
 public:
  using BuildFn = ListenableBuilder::BuildFn;
  AnimatedBuilder(std::shared_ptr<Listenable> animation, BuildFn builder, ViewPtr child = nullptr, Key key = {})
      : StatelessView(std::move(key)), animation(std::move(animation)), builder(std::move(builder)), child(std::move(child)) {}

  ViewPtr build(BuildContext&) const override { return make<ListenableBuilder>(animation.get(), builder, child); }

  std::shared_ptr<Listenable> animation;
  BuildFn builder;
  ViewPtr child;
};

}  // namespace tk

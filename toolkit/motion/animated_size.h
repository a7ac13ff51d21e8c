#pragma once

#include <memory>

#include "toolkit/motion/curves.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/geometry.h"
#include "toolkit/views/view.h"

namespace tk {

// Follows its child's size: when the child lays out at another size, this
// box grows or shrinks from the size it has to the new one over `duration` on
// `curve`, with the child placed by `alignment` and clipped to the box
// meanwhile. The first layout takes the child's size at once. The child is
// laid out with the constraints this box gets.
class AnimatedSize final : public StatefulView {
 public:
  AnimatedSize(ViewPtr child, Duration duration, Alignment alignment = Alignment::center(),
               CurvePtr curve = Curves::linear, Key key = {})
      : StatefulView(std::move(key)),
        child(std::move(child)),
        duration(duration),
        alignment(alignment),
        curve(std::move(curve)) {}
  std::unique_ptr<StateBase> createState() const override;

  ViewPtr child;
  Duration duration;
  Alignment alignment;
  CurvePtr curve;
};

}  // namespace tk

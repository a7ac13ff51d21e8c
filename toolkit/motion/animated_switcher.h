#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/motion/animation.h"
#include "toolkit/motion/curves.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"

namespace tk {

// Shows `child` and, when a child of another type or key replaces it, plays
// the old one out and the new one in at the same time. Each outgoing child
// stays alive (its state kept) until its own animation has run back to 0, so
// several rapid changes leave several children leaving at once. A child of
// the same type and key is updated in place, with no motion. The first child
// is shown at once, without an entrance.
//
// The transition builder receives a child, its animation (0 to 1 for the
// incoming child, running back from where it stood to 0 for an outgoing one)
// and whether the child is the incoming one, so an insertion and a removal
// may look different. It runs again on every tick of that animation, so it
// may read the animation's value directly. An incoming child's run starts
// `switchInDelay` after the change (it stands at 0 meanwhile) and an
// outgoing child's `switchOutDelay` after it (it stands where it was); a
// child still waiting to come in when it is replaced leaves at once. The layout
// builder arranges the current child over the outgoing ones (oldest first);
// by default they are stacked and centred.
class AnimatedSwitcher final : public StatefulView {
 public:
  using TransitionFn =
      std::function<ViewPtr(const ViewPtr& child, const AnimationPtr<double>& animation, bool isIncoming)>;
  using LayoutFn = std::function<ViewPtr(const ViewPtr& currentChild, const std::vector<ViewPtr>& previousChildren)>;

  AnimatedSwitcher(ViewPtr child, Duration duration, TransitionFn transitionBuilder = {}, LayoutFn layoutBuilder = {},
                   Key key = {});
  std::unique_ptr<StateBase> createState() const override;

  // A plain fade by the animation's value.
  static ViewPtr fadeTransition(const ViewPtr& child, const AnimationPtr<double>& animation, bool isIncoming);
  // The outgoing children and then the current one in a Stack, centred.
  static ViewPtr stackLayout(const ViewPtr& currentChild, const std::vector<ViewPtr>& previousChildren);

  ViewPtr child;  // may be null: only outgoing children are shown
  Duration duration;
  std::optional<Duration> reverseDuration;  // for outgoing children; `duration` when unset
  CurvePtr switchInCurve{Curves::linear};
  CurvePtr switchOutCurve{Curves::linear};
  Duration switchInDelay{0};
  Duration switchOutDelay{0};
  TransitionFn transitionBuilder;
  LayoutFn layoutBuilder;
};

}  // namespace tk

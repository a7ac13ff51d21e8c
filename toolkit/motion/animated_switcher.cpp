/*
 * Plays a replaced child out while its successor comes in, each on a controller of its own. The
 * state holds one current entry and a list of outgoing ones; a child that cannot update the
 * current one in place moves that entry to the list and reverses its controller. When that
 * controller reports dismissed, its status listener takes the entry off the list. Each build wraps
 * the entries in keyed transitions and hands them to the layout builder.
 */
#include "toolkit/motion/animated_switcher.h"

#include <algorithm>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/motion/tween.h"

namespace tk {

namespace {

// Gives a transition a key of its own, so each entry keeps its element (and
// the child's state) while entries come and go around it.
class EntrySubtree final : public StatelessView {
 public:
  EntrySubtree(Key key, ViewPtr child) : StatelessView(std::move(key)), child(std::move(child)) {}
  ViewPtr build(BuildContext&) const override { return child; }
  ViewPtr child;
};

class AnimatedSwitcherState final : public State<AnimatedSwitcher> {
 public:
  void initState() override { addEntryForNewChild(false); }

  void didUpdateView(const AnimatedSwitcher& oldView) override {
    const ViewPtr& next = view().child;
    const bool hasNewChild = next != nullptr;
    const bool hasOldChild = current_ != nullptr;
    // A change to or from null counts as a replacement too; with null on both sides nothing
    // happens.
    if (hasNewChild != hasOldChild || (hasNewChild && !View::canUpdate(*current_->child, *next))) {
      addEntryForNewChild(true);
    } else if (current_) {
      current_->child = next;
      current_->controller->setDuration(view().duration);
      current_->controller->setReverseDuration(view().reverseDuration);
    }
  }

  void dispose() override {
    // Disposing a controller also drops its status listener, which holds a bare pointer to this
    // state. A delay still pending finds its weak entry gone and does nothing.
    if (current_) current_->controller->dispose();
    for (auto& entry : outgoing_) entry->controller->dispose();
    current_.reset();
    outgoing_.clear();
  }

  ViewPtr build(BuildContext&) override {
    std::vector<ViewPtr> previous;
    previous.reserve(outgoing_.size());
    for (const auto& entry : outgoing_) previous.push_back(transitionFor(entry));
    const ViewPtr current = current_ ? transitionFor(current_) : nullptr;
    const auto& layout = view().layoutBuilder ? view().layoutBuilder : AnimatedSwitcher::stackLayout;
    return layout(current, previous);
  }

 private:
  struct Entry {
    std::int64_t id;
    ViewPtr child;
    AnimationControllerPtr controller;
    AnimationPtr<double> animation;
    bool incoming{true};
    Timer delay{};
  };

  void addEntryForNewChild(bool animate) {
    if (current_) {
      std::shared_ptr<Entry> leaving = std::move(current_);
      leaving->incoming = false;
      // An entrance still waiting would otherwise run forward later, against the exit.
      leaving->delay.cancel();
      // Never seen: nothing to play out (and a reverse from 0 reports no change).
      if (!leaving->controller->isDismissed()) {
        // Listed before the reverse starts, because a run of zero length reports dismissed within
        // the call and the listener must find the entry here to remove it.
        outgoing_.push_back(leaving);
        startAfter(view().switchOutDelay, leaving, [](AnimationController& c) { c.reverse(); });
      }
    }
    if (!view().child) return;
    auto controller = AnimationController::create(view().duration);
    controller->setReverseDuration(view().reverseDuration);
    auto entry = std::make_shared<Entry>(Entry{
        nextId_++, view().child, controller,
        CurvedAnimation::create(controller, view().switchInCurve, view().switchOutCurve), true});
    // The entry owns the controller and the controller owns this listener, so a strong reference
    // would keep all three alive in a ring.
    std::weak_ptr<Entry> weak = entry;
    controller->addStatusListener([this, weak](AnimationStatus status) {
      if (status != AnimationStatus::dismissed) return;
      if (auto e = weak.lock(); e && !e->incoming) removeOutgoing(e);
    });
    current_ = entry;
    if (animate) {
      startAfter(view().switchInDelay, entry, [](AnimationController& c) { c.forward(); });
    } else {
      // The status goes straight to completed, so a later replacement plays this child out instead
      // of dropping it as never seen.
      controller->setValue(1.0);
    }
  }

  void startAfter(Duration delay, const std::shared_ptr<Entry>& entry, void (*run)(AnimationController&)) {
    if (delay <= Duration(0)) {
      run(*entry->controller);
      return;
    }
    std::weak_ptr<Entry> weak = entry;
    // The timer is kept in the entry so that a replacement can cancel it.
    entry->delay = Timer::singleShot(delay, [weak, run] {
      if (auto e = weak.lock()) run(*e->controller);
    });
  }

  void removeOutgoing(const std::shared_ptr<Entry>& entry) {
    setState([&] { std::erase(outgoing_, entry); });
    // Not disposed here: this runs inside the controller's own notification.
    // The entry (and its controller) goes when the last reference does.
  }

  ViewPtr transitionFor(const std::shared_ptr<Entry>& entry) const {
    const auto& builder = view().transitionBuilder ? view().transitionBuilder : AnimatedSwitcher::fadeTransition;
    // The incoming flag is copied at build time, so a transition learns that its child is leaving
    // at the next build, not from the entry.
    auto transition = make<AnimatedBuilder>(
        entry->animation,
        [builder, child = entry->child, animation = entry->animation, incoming = entry->incoming](
            BuildContext&, const ViewPtr&) { return builder(child, animation, incoming); });
    return make<EntrySubtree>(Key(entry->id), std::move(transition));
  }

  std::shared_ptr<Entry> current_;
  std::vector<std::shared_ptr<Entry>> outgoing_;
  std::int64_t nextId_{1};
};

}  // namespace

AnimatedSwitcher::AnimatedSwitcher(ViewPtr child, Duration duration, TransitionFn transitionBuilder,
                                   LayoutFn layoutBuilder, Key key)
    : StatefulView(std::move(key)),
      child(std::move(child)),
      duration(duration),
      transitionBuilder(std::move(transitionBuilder)),
      layoutBuilder(std::move(layoutBuilder)) {}

std::unique_ptr<StateBase> AnimatedSwitcher::createState() const { return std::make_unique<AnimatedSwitcherState>(); }

ViewPtr AnimatedSwitcher::fadeTransition(const ViewPtr& child, const AnimationPtr<double>& animation, bool) {
  // A curve may overshoot; a value of 1.1 is held at an opacity of 1.
  return make<Opacity>(std::clamp(animation->value(), 0.0, 1.0), child);
}

ViewPtr AnimatedSwitcher::stackLayout(const ViewPtr& currentChild, const std::vector<ViewPtr>& previousChildren) {
  std::vector<ViewPtr> children = previousChildren;
  if (currentChild) children.push_back(currentChild);
  return make<Stack>(std::move(children), Alignment::center());
}

}  // namespace tk

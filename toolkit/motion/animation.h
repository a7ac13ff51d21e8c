#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "toolkit/foundation/change_notifier.h"

namespace tk {

enum class AnimationStatus {
  dismissed,  // stopped at the beginning (the lower bound)
  forward,    // running from the beginning towards the end
  reverse,    // running from the end towards the beginning
  completed,  // stopped at the end (the upper bound)
};

// A value of type T that changes over time, with a status. Value listeners
// (the Listenable's) run whenever the value changes (every frame while
// running); status listeners run when the status changes. Loop-thread only.
// Shared by pointer: views hold an AnimationPtr so an animation outlives every
// description that names it.
template <typename T>
class Animation : public Listenable {
 public:
  virtual T value() const = 0;
  virtual AnimationStatus status() const = 0;

  virtual ListenerId addStatusListener(std::function<void(AnimationStatus)> listener) = 0;
  virtual void removeStatusListener(ListenerId id) = 0;

  bool isDismissed() const { return status() == AnimationStatus::dismissed; }
  bool isCompleted() const { return status() == AnimationStatus::completed; }
  bool isAnimating() const {
    const auto s = status();
    return s == AnimationStatus::forward || s == AnimationStatus::reverse;
  }
};

template <typename T>
using AnimationPtr = std::shared_ptr<Animation<T>>;

// An animation that never changes: for a view that takes an animation when
// there is nothing to animate.
template <typename T>
class AlwaysStoppedAnimation final : public Animation<T> {
 public:
  explicit AlwaysStoppedAnimation(T value, AnimationStatus status = AnimationStatus::forward)
      : value_(std::move(value)), status_(status) {}

  T value() const override { return value_; }
  AnimationStatus status() const override { return status_; }
  ListenerId addListener(std::function<void()>) override { return 0; }
  void removeListener(ListenerId) override {}
  ListenerId addStatusListener(std::function<void(AnimationStatus)>) override { return 0; }
  void removeStatusListener(ListenerId) override {}

 private:
  T value_;
  AnimationStatus status_;
};

}  // namespace tk

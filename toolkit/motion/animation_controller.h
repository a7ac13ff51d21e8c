#pragma once

#include <memory>
#include <optional>

#include "toolkit/motion/animation.h"
#include "toolkit/motion/curves.h"
#include "toolkit/motion/spring.h"
#include "toolkit/foundation/future.h"
#include "toolkit/foundation/listener_list.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/scheduling/ticker.h"

namespace tk {

// Drives a double between a lower and an upper bound on the frame clock.
// forward() runs it to the upper bound over `duration`, reverse() back to the
// lower bound over `reverseDuration` (or `duration`); a run that starts part
// way takes the matching share of the time. The value is set on each frame
// from the frame's timestamp, so tests advance a ManualScheduler.
//
// Status: dismissed at the lower bound, completed at the upper bound, forward
// or reverse while running or stopped in between. Value listeners run after
// each change, then status listeners on a change of status.
//
// The run methods return a future that succeeds when the run reaches its
// target and fails ("cancelled") when it is stopped or replaced first.
// Loop-thread only; not copyable. Shared by pointer (see create()).
class AnimationController final : public Animation<double> {
 public:
  struct Options {
    Duration duration{0};
    std::optional<Duration> reverseDuration;
    std::optional<double> value;  // the lower bound when unset
    double lowerBound{0.0};
    double upperBound{1.0};
  };

  explicit AnimationController(Options options, TickerProvider& vsync = TickerProvider::standard());
  explicit AnimationController(Duration duration, TickerProvider& vsync = TickerProvider::standard());
  AnimationController(Duration duration, Duration reverseDuration, TickerProvider& vsync = TickerProvider::standard());
  ~AnimationController() override;
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  static std::shared_ptr<AnimationController> create(Options options,
                                                     TickerProvider& vsync = TickerProvider::standard());
  static std::shared_ptr<AnimationController> create(Duration duration,
                                                     TickerProvider& vsync = TickerProvider::standard());
  static std::shared_ptr<AnimationController> create(Duration duration, Duration reverseDuration,
                                                     TickerProvider& vsync = TickerProvider::standard());

  // Animation<double>
  double value() const override { return value_; }
  AnimationStatus status() const override { return status_; }
  ListenerId addListener(std::function<void()> listener) override;
  void removeListener(ListenerId id) override;
  ListenerId addStatusListener(std::function<void(AnimationStatus)> listener) override;
  void removeStatusListener(ListenerId id) override;

  // Stops any run and jumps to `value` (clamped to the bounds; NaN is ignored).
  void setValue(double value);
  void reset() { setValue(lowerBound_); }

  Duration duration() const { return duration_; }
  void setDuration(Duration d) { duration_ = d; }
  std::optional<Duration> reverseDuration() const { return reverseDuration_; }
  void setReverseDuration(std::optional<Duration> d) { reverseDuration_ = d; }
  double lowerBound() const { return lowerBound_; }
  double upperBound() const { return upperBound_; }
  bool isRunning() const;

  Future<void> forward(std::optional<double> from = std::nullopt);
  Future<void> reverse(std::optional<double> from = std::nullopt);
  // Runs towards `target` (clamped) as a forward run. Without a duration it
  // takes the share of `duration` that the distance is of the whole range.
  Future<void> animateTo(double target, std::optional<Duration> duration = std::nullopt,
                         CurvePtr curve = Curves::linear);
  // The same as a reverse run: the status is reverse while it runs and
  // dismissed when it arrives.
  Future<void> animateBack(double target, std::optional<Duration> duration = std::nullopt,
                           CurvePtr curve = Curves::linear);
  // Runs towards `target` (clamped) as `spring` released at the current value
  // with the current velocity, so a spring that takes over a running motion
  // carries its momentum on. The status is forward while it runs and
  // completed once the spring has settled on the target. The value is
  // clamped to the bounds: give a controller that should overshoot room.
  Future<void> animateWith(const Spring& spring, double target);
  // Units per second at the last frame of the current run; 0 while stopped.
  double velocity() const;
  // Runs from min to max (the bounds by default) over `period` (the duration
  // by default) without end; with `reverse` every other lap runs back. The
  // future never succeeds; it fails when the repetition is stopped.
  Future<void> repeat(bool reverse = false, std::optional<double> min = std::nullopt,
                      std::optional<double> max = std::nullopt, std::optional<Duration> period = std::nullopt);

  // Stops where it is; the status stays what it was (forward or reverse).
  void stop(bool canceled = true);
  // Stops and drops every listener; later calls do nothing.
  void dispose();
  bool isDisposed() const { return disposed_; }

 private:
  enum class Direction { forward, reverse };
  struct Simulation;

  Future<void> animateToInternal(double target, std::optional<Duration> duration, CurvePtr curve);
  Future<void> startSimulation(std::unique_ptr<Simulation> simulation);
  void tick(Duration elapsed);
  void setValueInternal(double value);
  void checkStatusChanged();
  double clampToBounds(double v) const;

  Duration duration_;
  std::optional<Duration> reverseDuration_;
  double lowerBound_;
  double upperBound_;
  double value_;
  AnimationStatus status_{AnimationStatus::dismissed};
  AnimationStatus lastReportedStatus_{AnimationStatus::dismissed};
  Direction direction_{Direction::forward};
  std::unique_ptr<Ticker> ticker_;
  std::unique_ptr<Simulation> simulation_;
  Duration simulationElapsed_{0};
  ListenerList<> listeners_;
  ListenerList<AnimationStatus> statusListeners_;
  bool disposed_{false};
  // Lets a tick notice that a listener destroyed the controller.
  LifeGuard lifeGuard_;
};

using AnimationControllerPtr = std::shared_ptr<AnimationController>;

}  // namespace tk

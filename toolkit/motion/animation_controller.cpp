/*
 * Moves a number between two bounds over time and reports changes of value and status. A run is a
 * simulation object that maps elapsed time to a value: an interpolation, a repeating lap or a
 * spring. The run methods stop the run in progress and, unless there is nothing left to cover,
 * hand a new simulation to startSimulation, which starts the ticker. On each tick the simulation
 * gives the value, then value listeners are told, and status listeners after them.
 */
#include "toolkit/motion/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace tk {

struct AnimationController::Simulation {
  virtual ~Simulation() = default;
  // The value `elapsed` after the run started; may change the direction.
  virtual double x(Duration elapsed, Direction& direction) const = 0;
  virtual bool isDone(Duration elapsed) const = 0;
  // Units per second `elapsed` after the run started.
  virtual double dx(Duration elapsed) const = 0;
};

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The whole must not be zero: an interpolation asks only while elapsed is below its duration, and
// repeat turns away periods of zero or less.
double fraction(Duration part, Duration whole) {
  return static_cast<double>(part.count()) / static_cast<double>(whole.count());
}

template <typename Base, typename Dir>
struct InterpolationSimulation final : Base {
  InterpolationSimulation(double begin, double end, Duration duration, CurvePtr curve)
      : begin(begin), end(end), duration(duration), curve(curve ? std::move(curve) : Curves::linear) {}

  double x(Duration elapsed, Dir&) const override {
    if (elapsed >= duration) return end;
    return lerp(begin, end, curve->transform(fraction(elapsed, duration)));
  }
  bool isDone(Duration elapsed) const override { return elapsed >= duration; }
  double dx(Duration elapsed) const override {
    if (elapsed >= duration) return 0.0;
    // The curve is known only by its values: a central difference over a millisecond.
    constexpr Duration kStep = std::chrono::microseconds(500);
    Dir unused{};
    // At either end of the run the window is cut to one side. Halfway through a linear run from 0
    // to 1 over 200 ms the samples are 0.4975 and 0.5025, a millisecond apart, which makes 5 units
    // per second.
    const Duration before = std::max(elapsed - kStep, Duration(0));
    const Duration after = std::min(elapsed + kStep, duration);
    if (after <= before) return 0.0;
    return (x(after, unused) - x(before, unused)) / (static_cast<double>((after - before).count()) / 1e6);
  }

  double begin;
  double end;
  Duration duration;
  CurvePtr curve;
};

template <typename Base, typename Dir>
struct RepeatingSimulation final : Base {
  RepeatingSimulation(double initial, double min, double max, bool reverse, Duration period)
      : min(min), max(max), reverse(reverse), period(period) {
    // Start the first lap where the value already is.
    const double share = max == min ? 0.0 : std::clamp((initial - min) / (max - min), 0.0, 1.0);
    // With bounds 0 and 1, a period of 1 s and a value of 0.25, the first lap begins 250 ms in.
    // Equal bounds take a share of 0, which avoids dividing by zero.
    offset = Duration(static_cast<std::int64_t>(share * static_cast<double>(period.count())));
  }

  double x(Duration elapsed, Dir& direction) const override {
    const Duration total = elapsed + offset;
    // Odd laps run back when reverse is set. With a period of 1 s and no offset, 1.25 s is lap 1
    // at a quarter, so a range of 0 to 1 gives 0.75 on the way down.
    const auto laps = total.count() / period.count();
    const double t = fraction(total % period, period);
    if (reverse && laps % 2 == 1) {
      direction = Dir::reverse;
      return lerp(max, min, t);
    }
    direction = Dir::forward;
    return lerp(min, max, t);
  }
  bool isDone(Duration) const override { return false; }
  double dx(Duration elapsed) const override {
    Dir direction{};
    (void)x(elapsed, direction);
    const double speed = (max - min) / (static_cast<double>(period.count()) / 1e6);
    return direction == Dir::reverse ? -speed : speed;
  }

  double min;
  double max;
  bool reverse;
  Duration period;
  Duration offset{0};
};

template <typename Base, typename Dir>
struct SpringSimulation final : Base {
  SpringSimulation(Spring spring, double start, double end, double velocity, double tolerance)
      : spring(spring), start(start), end(end), velocity(velocity), tolerance(tolerance) {}

  double x(Duration elapsed, Dir&) const override {
    if (isDone(elapsed)) return end;
    return spring.position(start, end, velocity, seconds(elapsed));
  }
  bool isDone(Duration elapsed) const override {
    const double t = seconds(elapsed);
    // Both tests are needed: a swinging spring passes the target at speed, and at its turning
    // points it stands still away from it.
    return std::abs(spring.position(start, end, velocity, t) - end) <= tolerance &&
           std::abs(spring.velocity(start, end, velocity, t)) <= tolerance * 10.0;
  }
  double dx(Duration elapsed) const override { return spring.velocity(start, end, velocity, seconds(elapsed)); }

  static double seconds(Duration d) { return static_cast<double>(d.count()) / 1e6; }

  Spring spring;
  double start;
  double end;
  double velocity;
  double tolerance;
};

}  // namespace

// An upper bound below the lower one is raised to it, so that clamping has a valid range. The
// starting status is recorded as already reported, and listeners hear only of changes from it.
AnimationController::AnimationController(Options options, TickerProvider& vsync)
    : duration_(options.duration),
      reverseDuration_(options.reverseDuration),
      lowerBound_(options.lowerBound),
      upperBound_(std::max(options.lowerBound, options.upperBound)),
      value_(options.lowerBound) {
  ticker_ = vsync.createTicker([this](Duration elapsed) { tick(elapsed); });
  setValueInternal(options.value.value_or(lowerBound_));
  lastReportedStatus_ = status_;
}

AnimationController::AnimationController(Duration duration, TickerProvider& vsync)
    : AnimationController(
          Options{.duration = duration, .reverseDuration = std::nullopt, .value = std::nullopt, .lowerBound = 0.0,
                  .upperBound = 1.0},
          vsync) {}

AnimationController::AnimationController(Duration duration, Duration reverseDuration, TickerProvider& vsync)
    : AnimationController(duration, vsync) {
  reverseDuration_ = reverseDuration;
}

AnimationController::~AnimationController() {
  // Stopping fails the run's future; nobody is left to hear value listeners.
  listeners_.clear();
  statusListeners_.clear();
  if (ticker_) ticker_->stop(true);
}

std::shared_ptr<AnimationController> AnimationController::create(Options options, TickerProvider& vsync) {
  return std::make_shared<AnimationController>(options, vsync);
}

std::shared_ptr<AnimationController> AnimationController::create(Duration duration, TickerProvider& vsync) {
  return std::make_shared<AnimationController>(duration, vsync);
}

std::shared_ptr<AnimationController> AnimationController::create(Duration duration, Duration reverseDuration,
                                                                 TickerProvider& vsync) {
  return std::make_shared<AnimationController>(duration, reverseDuration, vsync);
}

ListenerId AnimationController::addListener(std::function<void()> listener) {
  if (disposed_) return 0;
  return listeners_.add(std::move(listener));
}

void AnimationController::removeListener(ListenerId id) { listeners_.remove(id); }

ListenerId AnimationController::addStatusListener(std::function<void(AnimationStatus)> listener) {
  if (disposed_) return 0;
  return statusListeners_.add(std::move(listener));
}

void AnimationController::removeStatusListener(ListenerId id) { statusListeners_.remove(id); }

bool AnimationController::isRunning() const { return ticker_ && ticker_->isActive(); }

void AnimationController::setValue(double value) {
  if (disposed_ || std::isnan(value)) return;
  // Stopped first, or the next tick would overwrite the value. Listeners are told even when the
  // value is the same as before.
  stop();
  setValueInternal(value);
  listeners_.notify();
  checkStatusChanged();
}

Future<void> AnimationController::forward(std::optional<double> from) {
  if (disposed_) return Future<void>::failed(Error::other("disposed"));
  direction_ = Direction::forward;
  // The direction is already set, since a start value between the bounds takes its status from it:
  // forward(0.5) passes through as forward, whatever the direction of an earlier run.
  if (from) setValue(*from);
  return animateToInternal(upperBound_, std::nullopt, Curves::linear);
}

Future<void> AnimationController::reverse(std::optional<double> from) {
  if (disposed_) return Future<void>::failed(Error::other("disposed"));
  direction_ = Direction::reverse;
  if (from) setValue(*from);
  return animateToInternal(lowerBound_, std::nullopt, Curves::linear);
}

Future<void> AnimationController::animateTo(double target, std::optional<Duration> duration, CurvePtr curve) {
  if (disposed_) return Future<void>::failed(Error::other("disposed"));
  // The direction is fixed by the method, not by the target: going from 0.8 to 0.2 here reports
  // forward and then completed.
  direction_ = Direction::forward;
  return animateToInternal(target, duration, std::move(curve));
}

Future<void> AnimationController::animateBack(double target, std::optional<Duration> duration, CurvePtr curve) {
  if (disposed_) return Future<void>::failed(Error::other("disposed"));
  direction_ = Direction::reverse;
  return animateToInternal(target, duration, std::move(curve));
}

Future<void> AnimationController::animateToInternal(double target, std::optional<Duration> duration,
                                                    CurvePtr curve) {
  // NaN compares false with both bounds and would pass through the clamp, so the run stays where
  // it is instead.
  if (std::isnan(target)) target = value_;
  target = clampToBounds(target);
  Duration runLength{0};
  if (!duration) {
    const double range = upperBound_ - lowerBound_;
    // Without an explicit duration the time shrinks with the distance: from 0.75 to 1 on bounds 0
    // and 1, a duration of 200 ms leaves 50 ms. An explicit duration is used in full.
    const double remaining = range > 0.0 ? std::abs(target - value_) / range : 1.0;
    const Duration whole =
        direction_ == Direction::reverse && reverseDuration_ ? *reverseDuration_ : duration_;
    runLength = Duration(static_cast<std::int64_t>(std::llround(remaining * static_cast<double>(whole.count()))));
  } else if (target != value_) {
    runLength = std::max(*duration, Duration(0));
  }
  stop();
  if (runLength <= Duration(0) || target == value_) {
    if (value_ != target) {
      value_ = target;
      listeners_.notify();
    }
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    checkStatusChanged();
    return Future<void>::ready();
  }
  return startSimulation(
      std::make_unique<InterpolationSimulation<Simulation, Direction>>(value_, target, runLength, std::move(curve)));
}

Future<void> AnimationController::animateWith(const Spring& spring, double target) {
  if (disposed_) return Future<void>::failed(Error::other("disposed"));
  if (std::isnan(target)) target = value_;
  target = clampToBounds(target);
  // Read before stop, which drops the simulation and would make this 0; it lets a spring take over
  // the speed of a run in progress.
  const double carried = velocity();
  direction_ = Direction::forward;
  stop();
  // Settled means within a thousandth of the range, at a hundredth of it per second.
  const double range = upperBound_ - lowerBound_;
  const double tolerance = Spring::kSettleTolerance * (range > 0.0 ? range : 1.0);
  if (std::abs(target - value_) <= tolerance && std::abs(carried) <= tolerance * 10.0) {
    if (value_ != target) {
      value_ = target;
      listeners_.notify();
    }
    status_ = AnimationStatus::completed;
    checkStatusChanged();
    return Future<void>::ready();
  }
  return startSimulation(
      std::make_unique<SpringSimulation<Simulation, Direction>>(spring, value_, target, carried, tolerance));
}

double AnimationController::velocity() const {
  if (!simulation_ || !isRunning()) return 0.0;
  return simulation_->dx(simulationElapsed_);
}

Future<void> AnimationController::repeat(bool reverse, std::optional<double> min, std::optional<double> max,
                                         std::optional<Duration> period) {
  if (disposed_) return Future<void>::failed(Error::other("disposed"));
  const double lo = clampToBounds(min.value_or(lowerBound_));
  const double hi = std::max(lo, clampToBounds(max.value_or(upperBound_)));
  const Duration lap = period.value_or(duration_);
  // Checked before stop, so a refused call leaves the present run going. Laps divide by the
  // period.
  if (lap <= Duration(0)) return Future<void>::failed(Error::other("invalid_period", "repeat needs a period"));
  stop();
  return startSimulation(
      std::make_unique<RepeatingSimulation<Simulation, Direction>>(value_, lo, hi, reverse, lap));
}

Future<void> AnimationController::startSimulation(std::unique_ptr<Simulation> simulation) {
  simulation_ = std::move(simulation);
  simulationElapsed_ = Duration(0);
  // Asking for the value at time 0 also lets a repeating run set the direction, which the status
  // below is taken from.
  value_ = clampToBounds(simulation_->x(Duration(0), direction_));
  auto future = ticker_->start();
  status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  // The future is taken first because a status listener may start another run, and the caller
  // should get the future of this one.
  checkStatusChanged();
  return future;
}

void AnimationController::tick(Duration elapsed) {
  if (!simulation_) return;
  simulationElapsed_ = elapsed;
  // A spring's overshoot is cut at the bounds here while the simulation itself swings on.
  value_ = clampToBounds(simulation_->x(elapsed, direction_));
  if (simulation_->isDone(elapsed)) {
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    // Stopped before listeners are told, so a run that a listener starts is not stopped by this
    // one's end.
    stop(false);
  } else {
    status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  }
  // A value listener may drop the last reference to the controller; the handle is a local, so it
  // can be checked without touching members.
  const auto alive = lifeGuard_.handle();
  listeners_.notify();
  if (!alive.expired()) checkStatusChanged();
}

void AnimationController::stop(bool canceled) {
  // Value and status stay as they are: a run stopped midway still reports forward or reverse,
  // though isRunning is false.
  simulation_.reset();
  if (ticker_) ticker_->stop(canceled);
}

void AnimationController::dispose() {
  if (disposed_) return;
  stop();
  disposed_ = true;
  listeners_.clear();
  statusListeners_.clear();
}

void AnimationController::setValueInternal(double value) {
  value_ = clampToBounds(value);
  // Clamping returns the bound itself, so exact comparison works. With equal bounds the status is
  // dismissed, as the lower one is tested first.
  if (value_ == lowerBound_) {
    status_ = AnimationStatus::dismissed;
  } else if (value_ == upperBound_) {
    status_ = AnimationStatus::completed;
  } else {
    status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  }
}

void AnimationController::checkStatusChanged() {
  if (status_ == lastReportedStatus_) return;
  // Recorded before notifying, so a listener that changes the status again is compared with the
  // one it was just told.
  lastReportedStatus_ = status_;
  statusListeners_.notify(status_);
}

double AnimationController::clampToBounds(double v) const { return std::clamp(v, lowerBound_, upperBound_); }

}  // namespace tk

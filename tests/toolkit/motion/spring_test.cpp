/*
 * Checks the spring's formulas first and then the springs as they drive an AnimationController.
 * The formula tests compare position, velocity, settling time and derived constants with
 * independent calculations across the damping regimes. The controller tests start a run with
 * animateWith and step frames until it rests, looking at overshoot, duration and final state. A
 * damping fraction of 1 is critical: below it the spring swings past its target, from it upwards
 * it does not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "toolkit/frame_clock_fixture.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/spring.h"

namespace tk {
namespace {

// The divisor relies on Duration counting in microseconds.
double secondsOf(Duration d) { return static_cast<double>(d.count()) / 1e6; }

// The highest value a curve reaches, sampled finely.
double peakOf(const Curve& curve) {
  double peak = 0;
  for (int i = 0; i <= 2000; ++i) peak = std::max(peak, curve.transform(i / 2000.0));
  return peak;
}

TEST(SpringTest, StiffnessAndDampingFollowFromResponseAndFraction) {
  struct Row {
    double response, fraction;
  };
  for (const Row& row : {Row{0.28, 0.94}, Row{0.26, 0.82}, Row{0.24, 0.78}, Row{0.30, 0.92}, Row{0.42, 0.92},
                         Row{1.0, 1.0}, Row{0.5, 1.6}}) {
    SCOPED_TRACE(testing::Message() << row.response << " / " << row.fraction);
    const Spring spring(row.response, row.fraction);
    // With a mass of 1 the stiffness is the square of the angular frequency. A response of 1 s
    // gives about 39.48, and with a fraction of 1 a damping of 2 * 6.283 = 12.57.
    const double k = std::pow(2 * std::numbers::pi / row.response, 2);
    EXPECT_DOUBLE_EQ(spring.mass(), 1.0);
    EXPECT_DOUBLE_EQ(spring.stiffness(), k);
    EXPECT_DOUBLE_EQ(spring.damping(), 2 * row.fraction * std::sqrt(k));
  }
}

TEST(SpringTest, NonsenseParametersFallBackToAUsableSpring) {
  struct Row {
    double response, fraction, expectedResponse, expectedFraction;
  };
  // A response that is not finite and positive becomes 0.001, and a negative or infinite fraction
  // becomes 1. Each is replaced on its own, so the valid one of the pair is kept.
  for (const Row& row : {Row{0.0, 0.5, 0.001, 0.5}, Row{-1.0, 0.5, 0.001, 0.5}, Row{NAN, 0.5, 0.001, 0.5},
                         Row{0.3, -0.2, 0.3, 1.0}, Row{0.3, INFINITY, 0.3, 1.0}, Row{INFINITY, 1.0, 0.001, 1.0}}) {
    SCOPED_TRACE(testing::Message() << row.response << " / " << row.fraction);
    const Spring spring(row.response, row.fraction);
    EXPECT_DOUBLE_EQ(spring.response(), row.expectedResponse);
    EXPECT_DOUBLE_EQ(spring.dampingFraction(), row.expectedFraction);
    EXPECT_TRUE(std::isfinite(spring.position(0, 1, 0, 0.05)));
    EXPECT_GT(spring.settlingDuration(), Duration(0));
  }
}

TEST(SpringTest, PositionStartsAtReleaseWithItsVelocityAndEndsAtTheTarget) {
  // Each damping regime: underdamped, critical and overdamped.
  for (const double fraction : {0.3, 1.0, 2.5}) {
    SCOPED_TRACE(fraction);
    const Spring spring(0.4, fraction);
    // The arguments are start, target, initial velocity and time in seconds; at time 0 the first
    // and third must come back unchanged.
    EXPECT_NEAR(spring.position(-12, 0, 0, 0), -12, 1e-12);
    EXPECT_NEAR(spring.velocity(-12, 0, 35, 0), 35, 1e-9);
    // The velocity is the position's rate of change.
    const double h = 1e-6;
    // A central difference: the errors on both sides largely cancel, which leaves it close enough
    // to compare within 1e-4.
    const double numeric = (spring.position(-12, 0, 35, 0.1 + h) - spring.position(-12, 0, 35, 0.1 - h)) / (2 * h);
    EXPECT_NEAR(spring.velocity(-12, 0, 35, 0.1), numeric, 1e-4);
    EXPECT_NEAR(spring.position(-12, 0, 35, 30), 0, 1e-9);
  }
}

TEST(SpringTest, SettlingDurationIsWhenTheSpringStaysWithinTolerance) {
  for (const double fraction : {0.5, 0.82, 0.94, 1.0, 1.5}) {
    SCOPED_TRACE(fraction);
    const Spring spring(0.3, fraction);
    const double settle = secondsOf(spring.settlingDuration());
    // From then on within the tolerance of the distance...
    for (double t = settle; t < settle + 1.0; t += 0.001) {
      // Samples a whole second, since an underdamped spring may swing back out after first coming
      // within the tolerance.
      ASSERT_LE(std::abs(spring.position(0, 1, 0, t) - 1), Spring::kSettleTolerance + 1e-12) << t;
    }
    // ...and not long before, still visibly under way.
    EXPECT_GT(std::abs(spring.position(0, 1, 0, settle * 0.5) - 1), Spring::kSettleTolerance);
  }
  // Stiffer springs settle sooner; a spring without damping is cut off.
  EXPECT_LT(Spring(0.2, 0.9).settlingDuration(), Spring(0.4, 0.9).settlingDuration());
  // A fraction of 0 is valid and is not replaced. Such a spring swings for ever, so its duration
  // is the fixed maximum.
  EXPECT_EQ(Spring(0.3, 0.0).settlingDuration(), Spring::kMaxSettlingDuration);
}

TEST(SpringTest, AsACurveItOvershootsOnlyBelowCriticalDamping) {
  struct Row {
    double fraction;
    bool overshoots;
  };
  for (const Row& row : {Row{0.5, true}, Row{0.78, true}, Row{0.94, true}, Row{1.0, false}, Row{1.3, false}}) {
    SCOPED_TRACE(row.fraction);
    const CurvePtr curve = Spring(0.26, row.fraction).curve();
    EXPECT_EQ(curve->transform(0), 0.0);
    EXPECT_EQ(curve->transform(1), 1.0);
    // The spring itself is only within its tolerance when the curve ends, whereas the curve gives
    // exactly 1 there. The last step must therefore be no larger than that tolerance.
    EXPECT_NEAR(curve->transform(0.9999), 1.0, Spring::kSettleTolerance + 1e-6);  // no visible jump at the end
    if (row.overshoots) {
      EXPECT_GT(peakOf(*curve), 1.0);
    } else {
      EXPECT_LE(peakOf(*curve), 1.0);
      // ...and it only ever moves towards the target.
      for (int i = 1; i <= 1000; ++i) ASSERT_GE(curve->transform(i / 1000.0), curve->transform((i - 1) / 1000.0));
    }
  }
}

// ---- A spring driving a controller ----

class SpringControllerTest : public FrameClockTest {
 protected:
  // A controller with room above 1, so an overshoot shows.
  AnimationControllerPtr roomy() {
    return AnimationController::create(
        AnimationController::Options{.duration = milliseconds(300), .value = 0.0, .lowerBound = -1.0, .upperBound = 2.0});
  }
  // Plays frames until the controller stops; returns the highest value seen.
  double runToRest(AnimationController& c) {
    double peak = c.value();
    // The limit of 2000 frames, or 16 s, ends the loop for a controller that never comes to rest,
    // so the test fails instead of hanging.
    for (int i = 0; i < 2000 && c.isRunning(); ++i) {
      advanceMs(8);
      peak = std::max(peak, c.value());
    }
    return peak;
  }
};

TEST_F(SpringControllerTest, CriticalDampingArrivesWithoutOvershootAndCompletes) {
  auto c = roomy();
  const Future<void> run = c->animateWith(Spring(0.3, 1.0), 1.0);
  EXPECT_EQ(c->status(), AnimationStatus::forward);
  EXPECT_LE(runToRest(*c), 1.0);
  EXPECT_EQ(c->value(), 1.0);
  EXPECT_EQ(c->status(), AnimationStatus::completed);
  ASSERT_TRUE(run.isComplete());
  EXPECT_TRUE(run.peek()->ok());
  EXPECT_FALSE(frameRequested());
}

TEST_F(SpringControllerTest, AnUnderdampedSpringOvershootsAndTakesAboutItsSettlingTime) {
  auto c = roomy();
  const Spring spring(0.3, 0.6);
  const MonoTime start = clock_.monotonicNow();
  c->animateWith(spring, 1.0);
  // A fraction of 0.6 overshoots by exp(-pi * 0.6 / 0.8), about 9 %, so 1.02 is passed clearly
  // even if no frame hits the peak.
  EXPECT_GT(runToRest(*c), 1.02);
  EXPECT_EQ(c->value(), 1.0);
  const Duration took = clock_.monotonicNow() - start;
  // The 40 ms leave room for several steps of 8 ms, as the end is noticed only on a frame.
  EXPECT_LE(took, spring.settlingDuration() + milliseconds(40));
  EXPECT_GE(took, spring.settlingDuration() / 3);
}

TEST_F(SpringControllerTest, ARetargetCarriesTheMomentumOn) {
  auto c = roomy();
  const Spring spring(0.4, 1.0);
  c->animateWith(spring, 1.0);
  advanceMs(100);
  const double before = c->value();
  const double speed = c->velocity();
  EXPECT_GT(speed, 0.5);
  // Sent back towards 0, a moving spring first goes on upwards a little.
  c->animateWith(spring, 0.0);
  advanceMs(16);
  // A critically damped spring starting from rest would move down at once, so a higher value shows
  // that the speed was carried over into the new run.
  EXPECT_GT(c->value(), before);
  runToRest(*c);
  EXPECT_EQ(c->value(), 0.0);
  // At rest the speed is exactly 0, so a later run does not inherit a remainder of it.
  EXPECT_EQ(c->velocity(), 0.0);
}

TEST_F(SpringControllerTest, TargetsAreClampedAndATargetAlreadyReachedCompletesAtOnce) {
  auto c = AnimationController::create(milliseconds(300));
  // The target of 5 lies above the upper bound, so the run goes to 1 and ends there.
  c->animateWith(Spring(0.3, 1.0), 5.0);
  runToRest(*c);
  EXPECT_EQ(c->value(), 1.0);
  EXPECT_TRUE(c->animateWith(Spring(0.3, 1.0), 1.0).isComplete());
  EXPECT_FALSE(c->isRunning());
  // A target that is not a number starts no run and leaves the value where it was.
  c->animateWith(Spring(0.3, 1.0), NAN);
  EXPECT_FALSE(c->isRunning());
  EXPECT_EQ(c->value(), 1.0);
}

}  // namespace
}  // namespace tk

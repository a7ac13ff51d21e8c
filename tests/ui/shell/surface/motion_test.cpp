/*
 * Checks the timing arithmetic of the card's expansion, and the spring curves, as plain functions
 * without views or a scheduler. The expansion functions take an animation status and a progress t,
 * which the tables mostly write as milliseconds over the length of the run: 340 forward, 280 in
 * reverse. Eased expectations come from the toolkit's own curves, so these tests fix the schedule
 * and not the shape of the easing.
 */
#include "ui/shell/surface/motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/motion/curves.h"
#include "ui/shell/surface/spring_curve.h"

namespace ui {
namespace {

using S = tk::AnimationStatus;
const auto& easeOutCubic = tk::Curves::easeOutCubic;

TEST(ExpansionStageTest, FollowsTheScheduleOnlyWhileExpanding) {
  struct Case {
    S status;
    double t;
    int durationMs;
    int delayMs;
    double expected;
  };
  // While expanding, a stage is eased over (t × 340 − delay) / duration, kept within 0 and 1. At
  // 210 ms with delay 100 and duration 220 that is 110 / 220 = 0.5. In the last case t = 0.5 is
  // 170 ms, which gives (170 − 70) / 240.
  const Case cases[] = {
      {S::dismissed, 0.0, 220, 100, 0.0},
      {S::completed, 1.0, 220, 100, 1.0},
      {S::reverse, 0.2, 220, 100, 1.0},  // staged content stays while collapsing
      {S::forward, 99.0 / 340, 220, 100, 0.0},
      {S::forward, 100.0 / 340, 220, 100, 0.0},
      {S::forward, 210.0 / 340, 220, 100, easeOutCubic->transform(0.5)},
      {S::forward, 320.0 / 340, 220, 100, 1.0},
      {S::forward, 0.5, 240, 70, easeOutCubic->transform(100.0 / 240)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "t = " << c.t);
    EXPECT_NEAR(OrbelMotion::expansionStage(c.status, c.t, c.durationMs, c.delayMs), c.expected, 1e-9);
  }
}

// Dividing by the duration has no meaning here, so the stage must jump from 0 to 1 around the 60
// ms delay.
TEST(ExpansionStageTest, AZeroDurationIsAStepAtTheDelay) {
  EXPECT_EQ(OrbelMotion::expansionStage(S::forward, 50.0 / 340, 0, 60), 0.0);
  EXPECT_EQ(OrbelMotion::expansionStage(S::forward, 70.0 / 340, 0, 60), 1.0);
}

TEST(ExpansionFadesTest, AtTheirInstants) {
  const auto easeIn = tk::Curves::easeIn;
  const auto easeOut = tk::Curves::easeOut;
  struct Case {
    S status;
    double t;
    ExpansionFades expected;
  };
  const double c04 = easeOutCubic->transform(0.4);
  const double e55 = easeOut->transform(55.0 / 110);
  const double rev_e = easeIn->transform(0.56);          // 56 ms into the collapse
  const double rev_c = easeOutCubic->transform(0.5);     // 190 ms into the collapse
  // In reverse t falls from 1, so 56 ms into the collapse is t = 1 − 56 / 280 = 0.8. At the end of
  // a run both shifts are 0, even for the hidden side: collapsedShift is -4 at forward 0.5 but 0
  // at forward 1.
  const Case cases[] = {
      {S::dismissed, 0.0, {1, 0, 0, 0}},
      {S::completed, 1.0, {0, 0, 1, 0}},
      {S::forward, 1.0, {0, 0, 1, 0}},
      {S::reverse, 0.0, {1, 0, 0, 0}},
      {S::forward, 0.5, {0, -4, c04, -5 * (1 - c04)}},  // 170 ms
      {S::forward, 55.0 / 340, {1 - e55, -4 * e55, 0, -5}},
      {S::reverse, 1.0 - 56.0 / 280, {0, 3, 1 - rev_e, -4 * rev_e}},
      {S::reverse, 1.0 - 190.0 / 280, {rev_c, 3 * (1 - rev_c), 0, -4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << static_cast<int>(c.status) << ", t = " << c.t);
    const auto f = OrbelMotion::expansionFades(c.status, c.t);
    EXPECT_NEAR(f.collapsedOpacity, c.expected.collapsedOpacity, 1e-9);
    EXPECT_NEAR(f.collapsedShift, c.expected.collapsedShift, 1e-9);
    EXPECT_NEAR(f.expandedOpacity, c.expected.expandedOpacity, 1e-9);
    EXPECT_NEAR(f.expandedShift, c.expected.expandedShift, 1e-9);
  }
}

TEST(SpringCurveTest, EndsAreExactEvenBeforeTheSpringRests) {
  for (const auto& curve : {SpringCurve::arrive(), SpringCurve::glide()}) {
    EXPECT_EQ(curve->transform(0.0), 0.0);
    EXPECT_EQ(curve->transform(1.0), 1.0);
    // The raw spring, read in seconds, is not at 1 here; the exact end belongs to transform.
    EXPECT_NE(curve->positionAt(0.3), 1.0);
  }
  EXPECT_EQ(SpringCurve::arrive(), SpringCurve::arrive());  // one shared preset
}

TEST(SpringCurveTest, ArriveOvershootsAndGlideBarelyDoes) {
  double arrivePeak = 0.0;
  double glidePeak = 0.0;
  for (double t = 0.01; t < 1.0; t += 0.01) {
    arrivePeak = std::max(arrivePeak, SpringCurve::arrive()->transform(t));
    glidePeak = std::max(glidePeak, SpringCurve::glide()->transform(t));
  }
  EXPECT_GT(arrivePeak, 1.01);
  EXPECT_LT(glidePeak, 1.001);
}

TEST(SpringCurveTest, EveryDampingRegimeStartsAtRestAndHeadsForOne) {
  // Under-, critically and overdamped springs of stiffness 100 (ω = 10).
  for (double damping : {5.0, 20.0, 60.0}) {
    SCOPED_TRACE(damping);
    // With ω = 10 critical damping is 2 × 10 = 20, so 5 swings past the target and 60 creeps up to
    // it. The 2 s duration makes transform(0.5) the position after 1 s.
    const SpringCurve spring(tk::seconds(2.0), damping, 100.0);
    EXPECT_NEAR(spring.positionAt(0.0), 0.0, 1e-12);
    // From rest the spring has moved about 100 × (1e-4)² / 2 = 5e-7 by now; a release speed of 1
    // would already give 1e-4 and fail.
    EXPECT_NEAR(spring.positionAt(1e-4), 0.0, 1e-5);  // zero velocity at release
    EXPECT_NEAR(spring.positionAt(10.0), 1.0, 1e-3);
    EXPECT_GT(spring.transform(0.5), 0.3);
  }
  // The critically damped closed form: 1 − e^(−ωτ)(1 + ωτ).
  EXPECT_NEAR(SpringCurve(tk::seconds(1.0), 20.0, 100.0).positionAt(0.1), 1 - std::exp(-1.0) * 2, 1e-12);
}

}  // namespace
}  // namespace ui

/*
 * Checks the easing curves as functions of a progress from 0 to 1: exact ends, clamped input and,
 * for cubic Béziers, the accuracy of the solver. Interval and FlippedCurve are checked against the
 * curve they wrap, so those tests hold whatever its exact shape.
 */
#include "toolkit/motion/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tk {
namespace {

struct NamedCurve {
  std::string name;
  CurvePtr curve;
};

// The tests of ends and of clamping loop over this list, so a new named curve is covered by them
// only once it is added here.
std::vector<NamedCurve> namedCurves() {
  return {{"linear", Curves::linear},
          {"decelerate", Curves::decelerate},
          {"ease", Curves::ease},
          {"easeIn", Curves::easeIn},
          {"easeOut", Curves::easeOut},
          {"easeInOut", Curves::easeInOut},
          {"easeInCubic", Curves::easeInCubic},
          {"easeOutCubic", Curves::easeOutCubic},
          {"easeInOutCubic", Curves::easeInOutCubic},
          {"easeOutBack", Curves::easeOutBack},
          {"fastOutSlowIn", Curves::fastOutSlowIn}};
}

TEST(CurvesTest, EveryNamedCurveMapsItsEndsExactly) {
  for (const auto& [name, curve] : namedCurves()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(curve->transform(0.0), 0.0);
    EXPECT_EQ(curve->transform(1.0), 1.0);
  }
}

TEST(CurvesTest, InputOutsideTheUnitRangeIsClamped) {
  // NaN fails every ordering comparison and would slip through a plain clamp, so it has a rule of
  // its own: it gives 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [name, curve] : namedCurves()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(curve->transform(-0.5), 0.0);
    EXPECT_EQ(curve->transform(1.5), 1.0);
    EXPECT_EQ(curve->transform(nan), 0.0);
  }
}

// Samples the Bézier curve by its parameter and checks that the solver finds
// the same point from x alone.
TEST(CubicTest, SolvesTheCurveToItsOwnPoints) {
  // The last cubic is the hard one: its x is 3s - 6s² + 4s³, whose slope is 0 at s = 0.5, where a
  // solver dividing by the slope gets no usable step.
  const std::vector<Cubic> cubics = {{0.42, 0.0, 1.0, 1.0},    {0.0, 0.0, 0.58, 1.0},  {0.42, 0.0, 0.58, 1.0},
                                     {0.215, 0.61, 0.355, 1.0}, {0.175, 0.885, 0.32, 1.275},
                                     {0.16, 1.0, 0.3, 1.0},     {0.32, 0.0, 0.2, 1.0},  {1.0, 0.0, 0.0, 1.0}};
  // One coordinate of a Bézier whose end points are 0 and 1, so the first term drops out. With a =
  // 0.42, b = 1 and s = 0.5 it gives 0.1575 + 0.375 + 0.125 = 0.6575.
  const auto coordinate = [](double a, double b, double s) {
    return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
  };
  for (const auto& c : cubics) {
    for (double s = 0.01; s < 1.0; s += 0.01) {
      const double x = coordinate(c.x1(), c.x2(), s);
      const double y = coordinate(c.y1(), c.y2(), s);
      ASSERT_NEAR(c.transform(x), y, 1e-7) << "cubic (" << c.x1() << ", " << c.y1() << ", " << c.x2() << ", "
                                           << c.y2() << ") at s = " << s;
    }
  }
}

TEST(CubicTest, KnownValues) {
  EXPECT_NEAR(Curves::easeInOut->transform(0.5), 0.5, 1e-9);
  EXPECT_LT(Curves::easeIn->transform(0.5), 0.5);
  EXPECT_GT(Curves::easeOut->transform(0.5), 0.5);
}

TEST(CubicTest, AnOvershootingCurveIsNotClamped) {
  double peak = 0.0;
  // Adding 0.01 repeatedly gathers rounding errors, so the loop may miss 1.0 itself; the end is
  // checked separately below.
  for (double t = 0.0; t <= 1.0; t += 0.01) peak = std::max(peak, Curves::easeOutBack->transform(t));
  EXPECT_GT(peak, 1.05);
  EXPECT_EQ(Curves::easeOutBack->transform(1.0), 1.0);
}

TEST(IntervalTest, StretchesItsCurveBetweenBeginAndEnd) {
  const Interval interval(0.25, 0.75, Curves::easeIn);
  EXPECT_EQ(interval.transform(0.1), 0.0);
  EXPECT_EQ(interval.transform(0.25), 0.0);
  // 0.5 lies halfway from 0.25 to 0.75, so the inner curve is asked for (0.5 - 0.25) / 0.5 = 0.5.
  EXPECT_DOUBLE_EQ(interval.transform(0.5), Curves::easeIn->transform(0.5));
  EXPECT_EQ(interval.transform(0.75), 1.0);
  EXPECT_EQ(interval.transform(0.9), 1.0);
}

TEST(IntervalTest, AnEmptyIntervalIsAStep) {
  // With begin equal to end there is no width to divide by; the result jumps to 1 at the point
  // itself, not after it.
  const Interval step(0.5, 0.5);
  EXPECT_EQ(step.transform(0.49), 0.0);
  EXPECT_EQ(step.transform(0.5), 1.0);
}

TEST(FlippedCurveTest, PlaysTheCurveBackwards) {
  const FlippedCurve flipped(Curves::easeIn);
  for (double t : {0.1, 0.3, 0.7, 0.9}) {
    // Flipping mirrors both time and value: at 0.1 the result is 1 - easeIn(0.9).
    EXPECT_NEAR(flipped.transform(t), 1.0 - Curves::easeIn->transform(1.0 - t), 1e-12);
  }
  EXPECT_EQ(flipped.transform(0.0), 0.0);
  EXPECT_EQ(flipped.transform(1.0), 1.0);
}

}  // namespace
}  // namespace tk

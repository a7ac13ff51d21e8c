/*
 * Interpolates between fixed pairs of values, then runs a controller through a curve, then
 * switches the reduce-motion setting. The controller tests move time with advanceMs() or jump with
 * setValue(), and compare the derived animation with what the controller reports. The setting is
 * reached through static calls, so its test puts it in a known state first and resets it at the
 * end.
 */
#include "toolkit/motion/tween.h"

#include <gtest/gtest.h>

#include "toolkit/frame_clock_fixture.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/motion_settings.h"

namespace tk {
namespace {

TEST(TweenTest, EndsAreExactAndTheMiddleIsLinear) {
  const Tween<double> d{10.0, 20.0};
  EXPECT_EQ(d.transform(0.0), 10.0);
  EXPECT_EQ(d.transform(1.0), 20.0);
  EXPECT_DOUBLE_EQ(d.transform(0.25), 12.5);
  EXPECT_DOUBLE_EQ(d.transform(1.5), 25.0);  // overshoot extrapolates

  const Tween<QPointF> p{{0, 0}, {10, -4}};
  EXPECT_EQ(p.transform(0.5), QPointF(5, -2));
  const Tween<QSizeF> s{{10, 10}, {20, 30}};
  EXPECT_EQ(s.transform(0.5), QSizeF(15, 20));
  // A rectangle blends position and size separately: the width goes from 10 to 30 and is 20
  // halfway, the height from 10 to 40 and is 25.
  const Tween<QRectF> r{{0, 0, 10, 10}, {10, 20, 30, 40}};
  EXPECT_EQ(r.transform(0.5), QRectF(5, 10, 20, 25));
}

TEST(TweenTest, ColoursBlendEveryChannelAndStayInRange) {
  const Tween<QColor> c{QColor(0, 0, 0, 0), QColor(255, 100, 50, 255)};
  // Halfway to 255 is 127.5, which rounds up to 128. At 1.3 the red and alpha channels would reach
  // 331.5 and are held at 255, while green and blue still overshoot to 130 and 65.
  EXPECT_EQ(c.transform(0.5), QColor(128, 50, 25, 128));
  EXPECT_EQ(c.transform(1.3), QColor(255, 130, 65, 255));
  EXPECT_EQ(c.transform(-0.5), QColor(0, 0, 0, 0));
}

class CurvedAnimationTest : public FrameClockTest {};

TEST_F(CurvedAnimationTest, UsesTheReverseCurveOnlyForARunThatStartedBackwards) {
  auto controller = AnimationController::create(milliseconds(100));
  const auto curved = CurvedAnimation::create(controller, Curves::easeIn, Curves::easeOut);
  controller->forward();
  advanceMs(50);
  EXPECT_DOUBLE_EQ(curved->value(), Curves::easeIn->transform(controller->value()));
  // 50 + 60 ms passes the 100 ms run, so the controller has stopped at its end and reverse()
  // starts a new run, which selects the reverse curve.
  advanceMs(60);
  controller->reverse();
  advanceMs(50);
  EXPECT_DOUBLE_EQ(curved->value(), Curves::easeOut->transform(controller->value()));
  // Turning round keeps the curve of the run until it stops at an end.
  controller->forward();
  EXPECT_DOUBLE_EQ(curved->value(), Curves::easeOut->transform(controller->value()));
  advanceMs(100);
  EXPECT_EQ(curved->value(), 1.0);
}

TEST_F(CurvedAnimationTest, TweenAnimationFollowsItsParentAndSharesItsListeners) {
  auto controller = AnimationController::create(milliseconds(100));
  const auto width = Tween<double>{100.0, 200.0}.animate(CurvedAnimation::create(controller, Curves::easeOut));
  int calls = 0;
  const auto id = width->addListener([&] { ++calls; });
  controller->setValue(1.0);
  EXPECT_EQ(width->value(), 200.0);
  EXPECT_EQ(width->status(), AnimationStatus::completed);
  width->removeListener(id);
  controller->setValue(0.0);
  EXPECT_EQ(calls, 1);
}

TEST(MotionSettingsTest, ListenersHearOnlyChanges) {
  MotionSettings::setReduceMotion(false);
  int calls = 0;
  const auto id = MotionSettings::addListener([&] { ++calls; });
  MotionSettings::setReduceMotion(false);
  MotionSettings::setReduceMotion(true);
  EXPECT_TRUE(MotionSettings::reduceMotion());
  MotionSettings::setReduceMotion(true);
  MotionSettings::setReduceMotion(false);
  // Two calls count: false to true, and true back to false. The calls that repeat the current
  // value are silent.
  EXPECT_EQ(calls, 2);
  MotionSettings::removeListener(id);
  MotionSettings::reset();
  EXPECT_FALSE(MotionSettings::reduceMotion());  // no desktop in tests
}

}  // namespace
}  // namespace tk

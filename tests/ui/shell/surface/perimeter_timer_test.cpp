/*
 * Checks the countdown stroke that runs around the pill, from its arithmetic down to its pixels.
 * The first tests cover the share of time left and the outline path, the painter tests draw into a
 * transparent image and read pixels back, and the last one drives the view on a test clock. The
 * expected coordinates follow from a 253 by 41 pill whose stroke centre line lies 3.5 points
 * inside its edge.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "ui/shell/surface/perimeter_painting.h"
#include "ui/shell/surface/perimeter_timer.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

const QSizeF kPill(253, 41);

QImage paintTimer(const PerimeterTimerPainter& painter, QSizeF size = kPill) {
  QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  painter.paint(p, size);
  return image;
}

double alphaAt(const QImage& image, QPointF point) { return qAlpha(image.pixel(point.toPoint())) / 255.0; }

// The stroke's width in column x near the bottom edge: its coverage over its peak opacity.
double strokeThickness(const QImage& image, int x) {
  // Starting at row 25 keeps the top stroke out. A 4-point stroke centred on 37.5 fills rows 36 to
  // 38 and half of 35 and 39, so sum over peak is 4 at any opacity.
  double sum = 0, peak = 0;
  for (int y = 25; y < image.height(); ++y) {
    sum += alphaAt(image, QPointF(x, y));
    peak = std::max(peak, alphaAt(image, QPointF(x, y)));
  }
  return peak > 0 ? sum / peak : 0;
}

TEST(PerimeterFraction, ShareOfTheTotalLeft) {
  const tk::WallTime now{std::chrono::seconds(1000)};
  struct Case {
    const char* name;
    std::optional<tk::WallTime> deadline;
    tk::Duration total;
    std::int64_t leftMs;
    double fraction;
  };
  // The time left is clamped between zero and the total, and a zero total counts as full, which
  // avoids a division by zero.
  const Case cases[] = {
      {"half left", now + 15s, 30s, 15000, 0.5},
      {"no deadline", std::nullopt, 30s, 30000, 1.0},
      {"past the deadline", now - 2s, 30s, 0, 0.0},
      {"more left than the total", now + 40s, 30s, 30000, 1.0},
      {"zero total", now + 5s, 0s, 0, 1.0},
  };
  for (const Case& c : cases) {
    auto f = perimeterFraction(c.deadline, c.total, now);
    EXPECT_EQ(f.leftMs, c.leftMs) << c.name;
    EXPECT_DOUBLE_EQ(f.fraction, c.fraction) << c.name;
  }
}

TEST(PerimeterOutline, RunsAroundTheInsetPillFromTheTopCentre) {
  // 253 by 41: corner radius 17 after the inset, so the straight sides vanish.
  const double quarter = 3.14159265358979 * 17 / 2;
  EXPECT_NEAR(perimeterOutlineLength(kPill), 2 * 106 + 212 + 4 * quarter, 1e-9);
  const QPainterPath outline = perimeterOutline(kPill);
  EXPECT_NEAR(outline.pointAtPercent(0).x(), 126.5, 1e-9);
  EXPECT_NEAR(outline.pointAtPercent(0).y(), 3.5, 1e-9);
  EXPECT_NEAR(outline.pointAtPercent(0.5).y(), 37.5, 0.05);
}

TEST(PerimeterTimerPainter, HalfTheTimeLeftDrawsTheBottomHalf) {
  const QImage image = paintTimer({0.5, 15.0, 1.0, 0.0, false});
  EXPECT_NEAR(alphaAt(image, {126.5, 37.5}), 0.34, 0.03) << "bottom centre";
  // This point lies on the middle of the corner arc: 12 right of and 12 below its centre (232.5,
  // 20.5) is about 17, the radius. Half the outline ends at y = 20.5, between the two corners.
  EXPECT_GT(alphaAt(image, {244.5, 32.5}), 0.2) << "lower right corner";
  EXPECT_EQ(alphaAt(image, {244.5, 8.5}), 0.0) << "upper right corner";
  EXPECT_EQ(alphaAt(image, {126.5, 3.5}), 0.0) << "top centre";
  EXPECT_NEAR(strokeThickness(image, 126), 4.0, 0.1);
}

TEST(PerimeterTimerPainter, UrgencyThickensBrightensAndGlowsUnlessMotionIsReduced) {
  const QImage urgent = paintTimer({0.05, 1.5, 1.0, 0.0, false});
  // Only a lower bound, because the glow may add to the stroke's own 0.62.
  EXPECT_GE(alphaAt(urgent, {126.5, 37.5}), 0.62 - 0.02);
  EXPECT_GT(alphaAt(urgent, {126.5, 31}), 0.0) << "glow above the stroke";

  const QImage still = paintTimer({0.05, 1.5, 1.0, 0.0, true});
  EXPECT_NEAR(alphaAt(still, {126.5, 37.5}), 0.62, 0.03);
  EXPECT_NEAR(strokeThickness(still, 126), 5.0, 0.1);
  EXPECT_EQ(alphaAt(still, {126.5, 31}), 0.0) << "no glow under reduced motion";
}

TEST(PerimeterTimerPainter, EdgeValues) {
  EXPECT_GT(alphaAt(paintTimer({1.0, 30.0, 1.0, 0.0, false}), {126.5, 3.5}), 0.3) << "the whole outline";
  EXPECT_EQ(alphaAt(paintTimer({0.0, 0.0, 1.0, 0.0, false}), {126.5, 37.5}), 0.0) << "nothing left";
  EXPECT_EQ(alphaAt(paintTimer({1.0, 30.0, 0.0, 0.0, false}), {126.5, 37.5}), 0.0) << "not yet appeared";
  EXPECT_NEAR(alphaAt(paintTimer({1.0, 30.0, 1.0, 1.0, false}), {126.5, 37.5}), 0.52, 0.03) << "refill brightening";
  const QImage empty = paintTimer({1.0, 30.0, 1.0, 0.0, false}, QSizeF(0, 0));
  EXPECT_TRUE(empty.isNull() || empty.size().isEmpty());
}

TEST(PerimeterTimerView, RestartedCountdownFlowsBackToItsNewLengthIn200ms) {
  tk::ViewTester tester;
  tk::MotionSettings::setReduceMotion(false);
  auto alpha = [&](QPointF p) { return tk::ViewTester::colorAt(tester.paint(), p).alphaF(); };
  // Near the top centre, where the two ends of a full stroke meet.
  const QPointF top(140, 3.5), bottom(126.5, 37.5);
  tester.pumpView(tk::make<PerimeterTimer>(tester.scheduler().now() + 10s, 30s), {253, 41});
  tester.pump(300ms);
  EXPECT_EQ(alpha(top), 0.0) << "a third left";
  EXPECT_NEAR(alpha(bottom), 0.34, 0.03);

  tester.pumpView(tk::make<PerimeterTimer>(tester.scheduler().now() + 30s, 30s), {253, 41});
  tester.pump(100ms);
  EXPECT_EQ(alpha(top), 0.0) << "still flowing back";
  EXPECT_GT(alpha(bottom), 0.38) << "brighter while it refills";
  tester.pump(150ms);
  // With 250 ms gone from 30 s the stroke is open by about 2.2 points on each side of x = 126.5,
  // so x = 140 is already covered.
  EXPECT_NEAR(alpha(top), 0.34, 0.03) << "the whole outline again";
  EXPECT_NEAR(alpha(bottom), 0.34, 0.03);
  tk::MotionSettings::reset();
}

}  // namespace
}  // namespace ui

/*
 * Paints strokes, blurred strokes and a blurred fill into small images and compares pixels. Plain
 * strokes are measured against QPainter's own stroke within a small tolerance, since the two may
 * round differently. Blurred strokes are compared with each other, to show that a kept result is
 * reused unchanged and that a changed input is noticed. The blurred fill is sampled at a few
 * points at known distances from its edge.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "toolkit/views/blur.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/image_probes.h"

namespace {

using tk::probes::largestDifference;

// The canvas measures 120 by 60 in logical units whatever the ratio; at ratio 2 it has 240 by 120
// pixels. The backdrop is opaque, so translucent paint shows as a change of colour.
QImage canvas(double ratio) {
  QImage image(QSize(120, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(10, 20, 30));
  return image;
}

// The shift is in logical units: 0.3 at ratio 2 moves the drawing by 0.6 of a pixel, which tests
// placement between pixels.
QImage paintOn(double ratio, QPointF shift, const std::function<void(QPainter&)>& paint) {
  QImage image = canvas(ratio);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(shift);
  paint(painter);
  return image;
}

QPainterPath arcAndLine() {
  QPainterPath path;
  path.moveTo(10, 40);
  path.lineTo(60, 40);
  // The circle has its centre at (60, 30) and a radius of 20. Starting at 270 degrees means its
  // lowest point, (60, 50), so Qt first joins (60, 40) to it with a line. The half turn then runs
  // through (80, 30) up to (60, 10).
  path.arcTo(QRectF(40, 10, 40, 40), 270, 180);
  path.lineTo(20, 10);
  return path;
}

struct StrokeCase {
  const char* name;
  QPen pen;
  double ratio;
  QPointF shift;
};

class StrokePathTest : public testing::TestWithParam<StrokeCase> {};

TEST_P(StrokePathTest, PaintsWhatQtsStrokePaints) {
  const StrokeCase& c = GetParam();
  // Both images share canvas, ratio, shift and pen, so any difference comes from the stroke
  // routine alone.
  const QImage expected = paintOn(c.ratio, c.shift, [&](QPainter& p) { p.strokePath(arcAndLine(), c.pen); });
  const QImage actual = paintOn(c.ratio, c.shift, [&](QPainter& p) { tk::strokePath(p, arcAndLine(), c.pen); });
  EXPECT_LE(largestDifference(actual, expected), 2);
}

// The layer behind translucent strokes is kept from call to call: a short
// stroke after a long one must show nothing of the long one.
TEST(StrokePathLayerTest, AShortStrokeAfterALongOneShowsOnlyItself) {
  const QPen pen(QColor(255, 255, 255, 158), 5, Qt::SolidLine, Qt::RoundCap);
  // The image is discarded; the call only leaves the long stroke behind in the layer.
  paintOn(2, {}, [&](QPainter& p) { tk::strokePath(p, arcAndLine(), pen); });
  QPainterPath shortLine;
  shortLine.moveTo(30, 20);
  shortLine.lineTo(50, 25);
  const QImage expected = paintOn(2, {0.5, 0}, [&](QPainter& p) { p.strokePath(shortLine, pen); });
  const QImage actual = paintOn(2, {0.5, 0}, [&](QPainter& p) { tk::strokePath(p, shortLine, pen); });
  EXPECT_LE(largestDifference(actual, expected), 2);
}

// The last argument turns the case names into test names. GoogleTest needs these to be unique and
// made of letters, digits or underscores, so a new case must not use spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(
    Pens, StrokePathTest,
    testing::Values(StrokeCase{"translucentRound", QPen(QColor(255, 255, 255, 158), 5, Qt::SolidLine, Qt::RoundCap), 1, {}},
                    StrokeCase{"translucentAtTwo", QPen(QColor(255, 200, 0, 100), 5, Qt::SolidLine, Qt::RoundCap), 2,
                               {0.3, 0.6}},
                    StrokeCase{"thinMiter", QPen(QColor(0, 255, 0, 60), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin),
                               1.5, {}},
                    StrokeCase{"dashed", QPen(QColor(255, 0, 0, 128), 3, Qt::DashLine), 2, {}},
                    StrokeCase{"opaque", QPen(Qt::white, 4), 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The blurred result is kept for the next frame; each of its inputs must
// still change what is painted.
struct GlowInputs {
  // These defaults are the baseline; a change case edits a copy, leaving the other inputs as they
  // are.
  QPainterPath path = arcAndLine();
  QPen pen{QColor(255, 255, 255, 120), 6, Qt::SolidLine, Qt::RoundCap};
  double sigma = 3;
  double ratio = 2;
  QPointF shift;
};

QImage glow(const GlowInputs& in) {
  return paintOn(in.ratio, in.shift, [&](QPainter& p) { tk::paintBlurredStroke(p, in.path, in.pen, in.sigma); });
}

struct ChangeCase {
  const char* name;
  std::function<void(GlowInputs&)> change;
};

class BlurredStrokeChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(BlurredStrokeChange, ShowsEveryChangeOfItsInputs) {
  const GlowInputs before;
  GlowInputs after;
  GetParam().change(after);
  const QImage first = glow(before);
  // Painting the same inputs twice must match exactly, while the changed inputs must differ by
  // more than 4. The final repeat, after the change, shows that the new result is the one now
  // kept.
  const QImage kept = glow(before);
  const QImage changed = glow(after);
  EXPECT_EQ(kept, first);
  EXPECT_GT(largestDifference(changed, first), 4);
  EXPECT_EQ(glow(after), changed);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BlurredStrokeChange,
    testing::Values(ChangeCase{"path", [](GlowInputs& in) { in.path.lineTo(20, 55); }},
                    ChangeCase{"colour", [](GlowInputs& in) { in.pen.setColor(QColor(255, 0, 0, 120)); }},
                    ChangeCase{"width", [](GlowInputs& in) { in.pen.setWidthF(12); }},
                    ChangeCase{"sigma", [](GlowInputs& in) { in.sigma = 6; }},
                    ChangeCase{"ratio", [](GlowInputs& in) { in.ratio = 1; }},
                    ChangeCase{"place", [](GlowInputs& in) { in.shift = QPointF(7.3, 3.2); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlurredFillTest, ASoftShadowFadesOutAroundItsShape) {
  QPainterPath box;
  box.addRect(40, 20, 40, 20);
  // The box spans 40 to 80 across and 20 to 40 down, and sigma is 4.
  const QImage image = paintOn(2, {}, [&](QPainter& p) { tk::paintBlurredFill(p, box, QColor(0, 0, 0, 200), 4); });
  QImage bare = canvas(2);
  // Measures how much darker the shadow made a point than the bare canvas. Blue is the backdrop's
  // brightest channel, 30, and so leaves black the most room to show.
  auto darkening = [&](QPointF at) {
    return tk::ViewTester::colorAt(bare, at).blue() - tk::ViewTester::colorAt(image, at).blue();
  };
  EXPECT_GT(darkening({60, 30}), darkening({40, 30}));  // centre over edge
  EXPECT_GT(darkening({37, 30}), 0);                    // beyond the shape's edge
  // This point lies 20 units left of the box, well beyond 3 * 4 = 12, so the canvas must be
  // untouched there.
  EXPECT_EQ(darkening({20, 30}), 0);                    // past three sigmas
}

}  // namespace

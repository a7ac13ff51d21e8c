/*
 * Checks painting helpers in two ways. The colour matrix, the continuous corner outline and the
 * dashes are called directly from tables of cases, while filters, masks, shadows, corner fills and
 * clips, and the spinner are mounted as small view trees, painted to an image and probed. Each
 * mounted test builds its own tester and follows one order: pump the view at a fixed size, paint
 * at a device ratio, then read pixels. Probe points are in view units, so they don't change with
 * the ratio, except where a loop reads device pixels itself. The spinner test also pumps time
 * forward between paints.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "toolkit/views/filter_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/path_metrics.h"
#include "toolkit/views/spinner.h"
#include "toolkit/testing/view_tester.h"

namespace {

using tk::make;
using V = std::vector<tk::ViewPtr>;

// Fixes the child to an exact rectangle inside a Stack, so the tests can work out probe points
// from the numbers they pass in.
tk::ViewPtr at(QRectF rect, tk::ViewPtr child) {
  return make<tk::Positioned>(
      tk::Positioned::Edges{.left = rect.left(), .top = rect.top(), .width = rect.width(), .height = rect.height()},
      std::move(child));
}

// ---- Colour matrix ----------------------------------------------------------

tk::ColorMatrix matrixOf(std::array<double, 20> m) { return tk::ColorMatrix{m}; }

// Each row yields one output channel (red, green, blue, alpha) from the four input channels plus
// an offset in the fifth column. The first three rows are equal, so the result is grey: pure red
// gives 0.3 × 255 = 76.5, expected as 77. The last row passes alpha through.
const tk::ColorMatrix kGrey = matrixOf({0.3, 0.59, 0.11, 0, 0,  //
                                        0.3, 0.59, 0.11, 0, 0,  //
                                        0.3, 0.59, 0.11, 0, 0,  //
                                        0, 0, 0, 1, 0});
const tk::ColorMatrix kHalfAlpha = matrixOf({1, 0, 0, 0, 0,  //
                                             0, 1, 0, 0, 0,  //
                                             0, 0, 1, 0, 0,  //
                                             0, 0, 0, 0.5, 0});
// The offset is on the 0 to 255 scale, so 255 drives red to full whatever the input was.
const tk::ColorMatrix kRedOffset = matrixOf({1, 0, 0, 0, 255,  //
                                             0, 1, 0, 0, 0,    //
                                             0, 0, 1, 0, 0,    //
                                             0, 0, 0, 1, 0});

struct MatrixCase {
  // Becomes the suffix of the test's name, so it must be unique within the table and hold only
  // letters, digits and underscores.
  const char* name;
  tk::ColorMatrix matrix;
  QRgb in;   // unpremultiplied, as a person would name the colour
  QRgb out;  // unpremultiplied
};

class ColorMatrixTest : public testing::TestWithParam<MatrixCase> {};

TEST_P(ColorMatrixTest, MapsAColourAsUnpremultipliedChannels) {
  const MatrixCase& c = GetParam();
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  // setPixel stores the value as given in this format, so the colour must be premultiplied first.
  // That rounds: 200 at alpha 77 is stored as 60 and reads back as about 199, hence the tolerance
  // of 2 below.
  image.setPixel(0, 0, qPremultiply(c.in));
  c.matrix.apply(image);
  const QRgb out = qUnpremultiply(image.pixel(0, 0));
  // Premultiplied bytes carry less precision at low alpha.
  EXPECT_NEAR(qRed(out), qRed(c.out), 2);
  EXPECT_NEAR(qGreen(out), qGreen(c.out), 2);
  EXPECT_NEAR(qBlue(out), qBlue(c.out), 2);
  // Alpha is stored as it is, not scaled by anything, so it has to match exactly.
  EXPECT_EQ(qAlpha(out), qAlpha(c.out));
}

// In the fully transparent case the red offset is still multiplied by an alpha of 0 when stored,
// so the pixel must stay empty rather than turn red.
INSTANTIATE_TEST_SUITE_P(
    Matrices, ColorMatrixTest,
    testing::Values(MatrixCase{"identityOpaque", tk::ColorMatrix::identity(), qRgba(200, 100, 50, 255), qRgba(200, 100, 50, 255)},
                    MatrixCase{"identityTranslucent", tk::ColorMatrix::identity(), qRgba(200, 100, 50, 77), qRgba(200, 100, 50, 77)},
                    MatrixCase{"greyTranslucent", kGrey, qRgba(255, 0, 0, 128), qRgba(77, 77, 77, 128)},
                    // Touching alpha: the colour stays, only the alpha halves.
                    MatrixCase{"halfAlpha", kHalfAlpha, qRgba(255, 0, 0, 128), qRgba(255, 0, 0, 64)},
                    // An offset adds to the colour, not to colour times alpha.
                    MatrixCase{"redOffset", kRedOffset, qRgba(0, 0, 255, 128), qRgba(255, 0, 255, 128)},
                    MatrixCase{"redOffsetTransparent", kRedOffset, qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// Three 20 × 20 squares that fill a 60 × 20 view: opaque red from x = 0, half transparent blue
// from 20, and green with rounded corners from 40. They cover an opaque, a translucent and an
// antialiased case for the filter.
tk::ViewPtr swatches() {
  return make<tk::Row>(V{make<tk::SizedBox>(20.0, 20.0, make<tk::ColoredBox>(QColor(255, 0, 0))),
                         make<tk::SizedBox>(20.0, 20.0, make<tk::ColoredBox>(QColor(0, 0, 255, 128))),
                         make<tk::SizedBox>(20.0, 20.0, make<tk::DecoratedBox>(tk::BoxDecoration{
                                                            .color = QColor(0, 200, 0), .borderRadius = tk::BorderRadius::all(7)}))},
                     tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start);
}

TEST(ColorFilteredTest, IdentityLeavesEveryPixelAndAMatrixChangesTheSubtree) {
  tk::ViewTester plain, identity, grey;
  plain.pumpView(swatches(), {60, 20});
  identity.pumpView(make<tk::ColorFiltered>(tk::ColorMatrix::identity(), swatches()), {60, 20});
  grey.pumpView(make<tk::ColorFiltered>(kGrey, swatches()), {60, 20});
  // Exact equality: filtering with the identity may not cost even a rounding step, including on
  // the translucent square and the rounded edge.
  EXPECT_EQ(identity.paint(2.0), plain.paint(2.0));
  const QImage greyed = grey.paint(2.0);
  const QColor red = tk::ViewTester::colorAt(greyed, {10, 10});
  EXPECT_EQ(red.red(), red.green());
  EXPECT_NEAR(red.red(), 77, 1);
  EXPECT_EQ(tk::ViewTester::colorAt(greyed, {30, 10}).alpha(), 128);  // alpha untouched
  // This point is (1, 1) within the green square. It lies about 8.5 from the corner's centre at
  // (7, 7), beyond the radius of 7, so nothing was painted there for the matrix to colour.
  EXPECT_EQ(tk::ViewTester::colorAt(greyed, {41, 1}).alpha(), 0);     // the rounded corner stays clear
}

// ---- Gradient mask ----------------------------------------------------------

TEST(GradientMaskTest, KeepsTheChildAsMuchAsTheGradientsAlpha) {
  tk::ViewTester tester;
  // Over a width of 100 the stops put the ramps at x = 0 to 20 and 80 to 100, with full alpha
  // between. At x = 10 the ramp is half way, 127.5, and at x = 0.25 it is about 3, which the
  // tolerance of 8 lets pass as 0.
  const tk::Gradient fade =
      tk::Gradient::linear({QColor(0, 0, 0, 0), Qt::black, Qt::black, QColor(0, 0, 0, 0)}, tk::Alignment::centerLeft(),
                           tk::Alignment::centerRight(), {0.0, 0.2, 0.8, 1.0});
  tester.pumpView(make<tk::GradientMask>(fade, make<tk::ColoredBox>(QColor(255, 255, 255))), {100, 10});
  const QImage image = tester.paint(2.0);
  struct Probe {
    double x;
    int alpha;
  };
  for (const Probe& p : {Probe{0.25, 0}, Probe{10, 128}, Probe{20, 255}, Probe{50, 255}, Probe{90, 128}, Probe{99.75, 0}}) {
    const QColor c = tk::ViewTester::colorAt(image, {p.x, 5});
    EXPECT_NEAR(c.alpha(), p.alpha, 8) << "at x = " << p.x;
    EXPECT_NEAR(c.red(), c.alpha(), 1) << "at x = " << p.x;  // white, premultiplied: only fainter
  }
}

// ---- Soft shadow ------------------------------------------------------------

TEST(BoxShadowTest, CastsABlurredShapeMovedGrownAndUnderTheBox) {
  tk::ViewTester tester;
  // The box spans x 30 to 70 and y 20 to 40. Growing it by 2 and moving it down by 6 puts the
  // shadow's shape at x 28 to 72 and y 24 to 48 before the blur of 8, and the probes below follow
  // from these edges.
  const tk::BoxDecoration card{.color = QColor(255, 255, 255),
                               .borderRadius = tk::BorderRadius::all(6),
                               .boxShadow = {tk::BoxShadow{QColor(0, 0, 0, 200), {0, 6}, 8, 2}}};
  tester.pumpView(make<tk::Stack>(V{at({30, 20, 40, 20}, make<tk::DecoratedBox>(card))}), {100, 70});
  const QImage image = tester.paint(2.0);
  auto alpha = [&](QPointF p) { return tk::ViewTester::colorAt(image, p).alpha(); };
  EXPECT_EQ(tk::ViewTester::colorAt(image, {50, 30}), QColor(255, 255, 255));  // the box over its shadow
  EXPECT_GT(alpha({50, 44}), alpha({50, 16}));  // moved down
  EXPECT_GT(alpha({50, 44}), 60);
  // One unit left of the shape's edge at 28, so only the blur can leave ink here.
  EXPECT_GT(alpha({27, 35}), 0);   // grown and blurred past the side
  // 18 below the shape's bottom edge at 48, more than twice the blur.
  EXPECT_EQ(alpha({50, 66}), 0);   // past the blur
  EXPECT_EQ(alpha({5, 5}), 0);
}

// ---- Continuous corners -----------------------------------------------------

struct CornerCase {
  const char* name;
  QRectF rect;
  double radius;
  QPointF point;
  // The two flags are the expected answers for the same point against the continuous outline and
  // against the quarter circle. A case with differing flags pins down where the two shapes part.
  bool inContinuous;
  bool inCircular;
};

class ContinuousCornerTest : public testing::TestWithParam<CornerCase> {};

TEST_P(ContinuousCornerTest, BendsOutOfTheEdgesEarlierThanAQuarterCircle) {
  const CornerCase& c = GetParam();
  EXPECT_EQ(tk::continuousRoundedRect(c.rect, c.radius).contains(c.point), c.inContinuous);
  EXPECT_EQ(tk::BorderRadius::all(c.radius).toPath(c.rect).contains(c.point), c.inCircular);
}

// With radius 20 the quarter circle at x = 18 is only about 0.10 below the top edge, so a point
// 0.24 down is inside it. On the diagonal, (4, 4) is about 22.6 from the centre at (20, 20) and so
// outside, while (7, 7) is about 18.4 away and inside. In the clamped cases two corners of 20
// would need 40 of a side that is 30 long.
INSTANTIATE_TEST_SUITE_P(
    Points, ContinuousCornerTest,
    testing::Values(
        CornerCase{"centre", {0, 0, 100, 60}, 20, {50, 30}, true, true},
        // Where the quarter circle has joined the top edge the continuous
        // corner is still bending.
        CornerCase{"topEdgeNearCorner", {0, 0, 100, 60}, 20, {18, 0.24}, false, true},
        CornerCase{"rightEdgeNearCorner", {0, 0, 100, 60}, 20, {99.76, 18}, false, true},
        CornerCase{"bottomLeftNearCorner", {0, 0, 100, 60}, 20, {0.24, 42}, false, true},
        CornerCase{"farAlongTheEdge", {0, 0, 100, 60}, 20, {50, 0.25}, true, true},
        // Both cut the corner itself about as deep.
        CornerCase{"cornerPoint", {0, 0, 100, 60}, 20, {4, 4}, false, false},
        CornerCase{"pastTheDiagonal", {0, 0, 100, 60}, 20, {7, 7}, true, true},
        // Too large a radius is clamped so the corners of a side still fit.
        CornerCase{"clampedCentreOfTop", {0, 0, 30, 30}, 20, {15, 0.25}, true, true},
        CornerCase{"clampedCorner", {0, 0, 30, 30}, 20, {1, 1}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The continuous corner fills a box and clips a child alike.
TEST(ContinuousCornerTest, FillsAndClipsWithTheContinuousOutline) {
  // Sums the alpha in a band 2 units deep along the top edge, from x = 8 to 32, as a measure of
  // how much the corner takes away. At x = 8 a quarter circle of radius 20 is still 4 below the
  // edge, so the band starts before its ink does and ends well past the bend.
  auto inkAlongTheTopEdge = [](tk::ViewPtr view) {
    tk::ViewTester tester;
    tester.pumpView(make<tk::Stack>(V{at({0, 0, 80, 80}, std::move(view))}), {80, 80});
    const QImage image = tester.paint(4.0);
    int ink = 0;
    for (int x = 8 * 4; x < 32 * 4; ++x)
      for (int y = 0; y < 2 * 4; ++y) ink += qAlpha(image.pixel(x, y));
    return ink;
  };
  const auto fill = [&](tk::BorderRadius r) {
    return inkAlongTheTopEdge(make<tk::DecoratedBox>(tk::BoxDecoration{.color = Qt::white, .borderRadius = r}));
  };
  const auto clip = [&](tk::BorderRadius r) {
    return inkAlongTheTopEdge(make<tk::ClipRRect>(r, make<tk::ColoredBox>(Qt::white)));
  };
  // The outline that bends earlier leaves less ink along the edge.
  EXPECT_LT(fill(tk::BorderRadius::continuousAll(20)), fill(tk::BorderRadius::all(20)));
  EXPECT_LT(clip(tk::BorderRadius::continuousAll(20)), clip(tk::BorderRadius::all(20)));
  const int filled = fill(tk::BorderRadius::continuousAll(20));
  // Filling and clipping may antialias the edge differently, so the sums need only agree within
  // half a percent.
  EXPECT_NEAR(clip(tk::BorderRadius::continuousAll(20)), filled, filled / 200);
}

// ---- Dashes -----------------------------------------------------------------

struct DashCase {
  const char* name;
  bool closedSquare;  // a 10 × 10 square (40 long), else a line 37 long
  // Dashes start at phase + k × period along the path's length, and each is cut to the part that
  // lies on the path.
  double dash, period, phase;
  int pieces;
  double inked;  // total length of the dashes
};

class DashesTest : public testing::TestWithParam<DashCase> {};

TEST_P(DashesTest, LaysALengthEveryPeriodFromThePhaseCutToThePath) {
  const DashCase& c = GetParam();
  QPainterPath path;
  if (c.closedSquare) {
    path.addRect(0, 0, 10, 10);
  } else {
    path.moveTo(0, 0);
    path.lineTo(37, 0);
  }
  const QPainterPath dashes = tk::PathMetrics(path).dashes(c.dash, c.period, c.phase);
  // Each dash is a subpath of its own, so the number of subpaths is the number of pieces.
  EXPECT_EQ(dashes.toSubpathPolygons().size(), c.pieces);
  EXPECT_NEAR(tk::PathMetrics(dashes).length(), c.inked, 1e-6);
}

// With phase -2 on the 40 long square the dashes cover 0–3, 8–13, 18–23, 28–33 and 38–40: five
// pieces, 20 in all, with the last and first not joined across the start. With phase 4 on the line
// of 37 the last dash is cut to 34–37, giving 15 + 3 = 18. A dash at least as long as the period
// leaves no gaps and gives one piece, while a zero dash or period gives an empty path.
INSTANTIATE_TEST_SUITE_P(
    Patterns, DashesTest,
    testing::Values(DashCase{"fromTheStart", true, 5, 10, 0, 4, 20},
                    DashCase{"phaseShifts", true, 5, 10, 3, 4, 20},
                    // A negative phase starts inside a dash; one crossing a corner stays one piece.
                    DashCase{"negativePhase", true, 5, 10, -2, 5, 20},
                    DashCase{"aWholePeriodOfPhaseIsNoChange", false, 5, 10, 10, 4, 20},
                    DashCase{"cutAtTheEnd", false, 5, 10, 4, 4, 18},
                    DashCase{"longDashCoversAll", false, 12, 10, 0, 1, 37},
                    DashCase{"noDash", false, 0, 10, 0, 0, 0},
                    DashCase{"noPeriod", false, 5, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Spinner ----------------------------------------------------------------

class Toggle final : public tk::StatefulView {
 public:
  std::unique_ptr<tk::StateBase> createState() const override;
};

class ToggleState final : public tk::State<Toggle> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    // The grey bar never changes, so it serves as the still part of the picture while the spinner
    // turns below it.
    return make<tk::Stack>(V{make<tk::SizedBox>(60.0, 10.0, make<tk::ColoredBox>(Qt::gray)),
                             at({20, 20, 20, 20}, showing ? tk::ViewPtr(make<tk::Spinner>(20, Qt::white, 3)) : tk::SizedBox::shrink())});
  }
  void hide() {
    setState([this] { showing = false; });
  }
  bool showing = true;
};

// Defined only here because make_unique needs ToggleState to be complete.
std::unique_ptr<tk::StateBase> Toggle::createState() const { return std::make_unique<ToggleState>(); }

TEST(SpinnerTest, TurnsInItsOwnLayerWhileShownAndThenStops) {
  tk::ViewTester tester;
  tester.pumpView(make<Toggle>(), {60, 60});
  const QImage first = tester.paint(2.0);
  // A spinner on show keeps asking for the next frame.
  EXPECT_TRUE(tester.hasScheduledFrame());
  tester.pump(tk::milliseconds(250));
  const QImage quarter = tester.paint(2.0);
  EXPECT_NE(first, quarter);  // the ring has turned
  EXPECT_EQ(tk::ViewTester::colorAt(quarter, {30, 5}), tk::ViewTester::colorAt(first, {30, 5}));
  // A frame of the spinner alone repaints its own rectangle only.
  tester.pump(tk::milliseconds(16));
  const QRectF damaged = tester.root().damagedRect();
  EXPECT_FALSE(damaged.isEmpty());
  // The spinner occupies 20 to 40 both ways, so this allows a margin of 2 on each side and still
  // excludes the grey bar, which ends at y = 10.
  EXPECT_TRUE(QRectF(18, 18, 24, 24).contains(damaged));
  tester.pump(tk::milliseconds(750));
  EXPECT_EQ(tester.paint(2.0), first);  // a whole turn later
  // Hiding has to come before settling: while the spinner is mounted it keeps scheduling frames,
  // so the tree would not come to rest.
  tester.stateOf<ToggleState>()->hide();
  EXPECT_TRUE(tester.pumpAndSettle());
}

}  // namespace

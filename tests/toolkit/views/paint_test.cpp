/*
 * Paints view trees and direct calls of the painting helpers into QImages and checks the pixels.
 * Simple cases probe single points or count ink; the stricter ones paint the same content twice by
 * different routes and compare: a rounded clip against a masked layer, a clipped repaint against a
 * whole paint, ink bands against a full layer draw. Point probes on painted views use logical
 * coordinates, while image sizes and raw pixel loops use device pixels, scaled by the device pixel
 * ratio. Image decoding, path measuring and stroke blurring are checked through their functions'
 * results.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "toolkit/views/blur.h"
#include "toolkit/foundation/change_notifier.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/path_metrics.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/image_probes.h"

namespace {

using tk::make;
using tk::probes::png;
using V = std::vector<tk::ViewPtr>;

// The root forces its size on its child; Align lifts that, so the box keeps w x h at the origin
// and points inside it equal points in the painted image.
tk::ViewPtr topLeft(double w, double h, tk::ViewPtr child) {
  return make<tk::Align>(tk::Alignment::topLeft(), make<tk::SizedBox>(w, h, std::move(child)));
}

int alphaAt(const QImage& image, QPointF p) { return tk::ViewTester::colorAt(image, p).alpha(); }

// Counts the pixels in `rect` (logical) darker than mid-grey and not transparent.
int inkIn(const QImage& image, QRectF rect, bool dark = true) {
  int count = 0;
  const double dpr = image.devicePixelRatio();
  // Scales the rectangle to device pixels, so {10, 10, 60, 25} at ratio 2 covers x 20 to 139 and y
  // 20 to 69, and counts grow with the square of the ratio. The rectangle must lie within the
  // image, as pixel() needs valid coordinates.
  for (int y = int(rect.top() * dpr); y < int(rect.bottom() * dpr); ++y)
    for (int x = int(rect.left() * dpr); x < int(rect.right() * dpr); ++x) {
      const QColor c = QColor::fromRgba(image.pixel(x, y));
      if (c.alpha() > 64 && (dark ? c.lightness() < 128 : c.lightness() >= 128)) ++count;
    }
  return count;
}

TEST(PaintTest, RoundedBlackBoxAtItsSizeAndDevicePixelRatio) {
  tk::ViewTester tester;
  tester.pumpView(topLeft(100, 40,
                          make<tk::DecoratedBox>(tk::BoxDecoration{.color = tk::argb(0xFF000000),
                                                                   .borderRadius = tk::BorderRadius::all(20)})),
                  {200, 100});
  const QImage image = tester.paint(2.0);
  EXPECT_EQ(image.size(), QSize(400, 200));
  EXPECT_EQ(tk::ViewTester::colorAt(image, {50, 20}), QColor(Qt::black));
  // The corner's arc has its centre at (20, 20), and (1, 1) is 19 * sqrt(2), about 26.9, away from
  // it: outside the radius of 20.
  EXPECT_EQ(alphaAt(image, {1, 1}), 0);      // a rounded corner
  EXPECT_EQ(alphaAt(image, {50, 1}), 255);   // the straight top edge
  EXPECT_EQ(alphaAt(image, {101, 20}), 0);   // right of the box
  EXPECT_EQ(alphaAt(image, {50, 41}), 0);    // below the box
}

TEST(PaintTest, ClipRRectCutsTheCornersOfItsChild) {
  tk::ViewTester tester;
  tester.pumpView(topLeft(80, 80, make<tk::ClipRRect>(tk::BorderRadius::all(24), make<tk::ColoredBox>(Qt::white))),
                  {100, 100});
  const QImage image = tester.paint(2.0);
  EXPECT_EQ(alphaAt(image, {2, 2}), 0);
  EXPECT_EQ(alphaAt(image, {78, 78}), 0);
  EXPECT_EQ(alphaAt(image, {40, 40}), 255);
  EXPECT_EQ(alphaAt(image, {40, 1}), 255);
  // Antialiased: some pixel along the arc is partly covered.
  bool partial = false;
  // Walks a shallow line out of the corner, which meets the arc near (11.6, 3.5). At ratio 2 each
  // step moves one device pixel across, so the samples come close to the edge.
  for (double t = 0; t < 24; t += 0.5) {
    const int a = alphaAt(image, {t, t * 0.3});
    partial = partial || (a > 0 && a < 255);
  }
  EXPECT_TRUE(partial);
}

// Fills a translucent square reaching 6 beyond each edge of its box.
class Overhang final : public tk::CustomPainter {
 public:
  void paint(QPainter& painter, QSizeF size) const override {
    // For a 60 x 40 box this covers 72 x 52. Being translucent, it also shows a pixel painted
    // twice, which would come out stronger.
    painter.fillRect(QRectF(QPointF(-6, -6), size + QSizeF(12, 12)), QColor(0, 0, 255, 160));
  }
};

// The largest difference of any channel of any premultiplied pixel: nearly
// transparent pixels differ wildly once unpremultiplied.
int largestPremultipliedDifference(const QImage& a, const QImage& b) {
  // One more than any channel difference can be, so images of different size or format fail the
  // caller's bound.
  if (a.size() != b.size() || a.format() != b.format()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      largest = std::max({largest, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                          std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
  }
  return largest;
}

struct CutCase {
  const char* name;
  double ratio;
  QPointF at;  // the clipped box's top-left
  QColor background;
  bool overhang;  // a child that paints beyond the box, else a box of translucent white
};

class ClipRRectCutTest : public testing::TestWithParam<CutCase> {};

// Painting onto an image, the clip cuts the child where it lands; that must
// give what cutting a layer of the child with the outline's coverage gives.
TEST_P(ClipRRectCutTest, GivesWhatAMaskedLayerGives) {
  const CutCase& c = GetParam();
  const QSizeF canvasSize(100, 70), box(60, 40);
  const tk::BorderRadius radius = tk::BorderRadius::all(14);
  auto child = [&]() -> tk::ViewPtr {
    if (c.overhang) return make<tk::CustomPaint>(std::make_shared<Overhang>());
    return make<tk::ColoredBox>(QColor(255, 255, 255, 200));
  };
  auto placed = [&](tk::ViewPtr view) -> tk::ViewPtr {
    return make<tk::Stack>(V{std::make_shared<tk::Positioned>(
        tk::Positioned::Edges{.left = c.at.x(), .top = c.at.y(), .width = box.width(), .height = box.height()},
        std::move(view))});
  };
  tk::ViewTester clipped;
  clipped.pumpView(placed(make<tk::ClipRRect>(radius, child())), canvasSize);
  tk::ViewTester bare;
  bare.pumpView(placed(child()), canvasSize);
  auto canvas = [&] {
    QImage image((canvasSize * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.ratio);
    image.fill(c.background);
    return image;
  };

  QImage actual = canvas();
  {
    QPainter painter(&actual);
    painter.setRenderHint(QPainter::Antialiasing, true);
    clipped.root().paint(painter);
  }
  QImage expected = canvas();
  {
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF place(c.at, box);
    // The outline uses the same logical coordinates as the painter; toLayer then maps it to the
    // layer's own pixels for the mask.
    const QPainterPath outline = radius.toPath(place);
    // The reference route: the unclipped view is painted into a layer over the box's place, the
    // layer's pixels are scaled by the outline's coverage, and the result is drawn onto the
    // canvas. For Overhang this also cuts what reaches past the box.
    tk::paintLayer(
        painter, place, [&](QPainter& p) { bare.root().paint(p); }, {},
        [&](QImage& layer, const QTransform& toLayer) { tk::CoverageMask(outline, toLayer, layer.size()).apply(layer); });
  }
  // The two routes round at different steps, so each channel may be off by 2 of 255.
  EXPECT_LE(largestPremultipliedDifference(actual, expected), 2);
  // The corners show the background, the middle the child.
  const QPointF corner = c.at + QPointF(box.width() - 1, 1);
  // The top right corner stays inside the image even for the box at (-10, 40), where the probe is
  // (49, 41). It lies 13 * sqrt(2), about 18.4, from the arc's centre, past the radius of 14.
  EXPECT_EQ(tk::ViewTester::colorAt(actual, corner), tk::ViewTester::colorAt(canvas(), {0, 0}));
  EXPECT_NE(tk::ViewTester::colorAt(actual, c.at + QPointF(30, 20)), tk::ViewTester::colorAt(canvas(), {0, 0}));
}

// The places vary how edges meet pixels: (10, 10) at ratio 2 is on whole pixels, while (10.25,
// 7.75) gives (20.5, 15.5), half a pixel off. The box at (-10, 40) runs past the left and bottom
// of the 100 x 70 canvas.
INSTANTIATE_TEST_SUITE_P(
    Places, ClipRRectCutTest,
    testing::Values(CutCase{"overTransparent", 2, {10, 10}, Qt::transparent, false},
                    CutCase{"overOpaqueAtFractions", 2, {10.25, 7.75}, QColor(200, 30, 30), false},
                    CutCase{"overhangOverTranslucent", 1.5, {12.5, 9.3}, QColor(20, 120, 40, 128), true},
                    CutCase{"overhangPastTheImage", 2, {-10, 40}, QColor(200, 200, 30), true},
                    CutCase{"overhangAtOne", 1, {20, 10}, QColor(0, 0, 0), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A window repaints only its damage: within that clip a rounded clip or a
// rounded box must give the pixels of a whole paint, and leave the rest as
// it was, whether the clip lies clear of the corners, over one, over the
// border, or across a straight edge at a fraction of a pixel.
TEST(RoundedShapeDamageTest, PaintingWithinADamagedRectGivesThePixelsOfAWholePaint) {
  const QSizeF canvasSize(100, 70);
  // At ratio 2 the box spans 20.5 to 140.5 across and 15.5 to 95.5 down, so its straight edges cut
  // through pixels as well.
  const QRectF place(10.25, 7.75, 60, 40);
  struct ShapeCase {
    const char* name;
    std::function<tk::ViewPtr()> view;
  };
  const std::vector<ShapeCase> shapes{
      {"clip",
       [] {
         return make<tk::ClipRRect>(tk::BorderRadius::all(14), make<tk::CustomPaint>(std::make_shared<Overhang>()));
       }},
      {"continuous clip",
       [] {
         return make<tk::ClipRRect>(tk::BorderRadius::continuousAll(12),
                                    make<tk::CustomPaint>(std::make_shared<Overhang>()));
       }},
      {"box with a border",
       [] {
         return make<tk::DecoratedBox>(tk::BoxDecoration{.color = QColor(30, 200, 90, 170),
                                                         .border = tk::Border{QColor(250, 250, 250, 200), 3},
                                                         .borderRadius = tk::BorderRadius::all(14)});
       }},
      {"opaque continuous box",
       [] {
         return make<tk::DecoratedBox>(
             tk::BoxDecoration{.color = QColor(20, 20, 20), .borderRadius = tk::BorderRadius::continuousAll(10)});
       }},
  };
  struct ClipCase {
    const char* name;
    QRect pixels;  // at ratio 2
  };
  // Read against the box at ratio 2, whose corner arcs reach 28 pixels for a radius of 14: the
  // corner clip covers x 16 to 39 and y 10 to 29, while the one beyond the box starts at (160,
  // 100), past even the overhang's right end at 152.5.
  const std::vector<ClipCase> clips{{"clear of the corners", QRect(60, 40, 40, 30)},
                                    {"over a corner", QRect(16, 10, 24, 20)},
                                    {"across the top edge", QRect(70, 10, 20, 12)},
                                    {"over the left border", QRect(22, 46, 8, 16)},
                                    {"along the left edge", QRect(20, 46, 6, 16)},
                                    {"beyond the box", QRect(160, 100, 20, 20)},
                                    {"everything", QRect(0, 0, 200, 140)}};
  for (const ShapeCase& shape : shapes) {
    for (const double ratio : {2.0, 1.5}) {
      tk::ViewTester tester;
      tester.pumpView(make<tk::Stack>(V{std::make_shared<tk::Positioned>(
                          tk::Positioned::Edges{.left = place.x(), .top = place.y(), .width = place.width(),
                                                .height = place.height()},
                          shape.view())}),
                      canvasSize);
      auto canvas = [&] {
        QImage image((canvasSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(200, 30, 30));
        return image;
      };
      auto paintWithin = [&](const std::optional<QRect>& pixels) {
        QImage image = canvas();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The painter works in logical units, so the pixel rectangle is divided by the ratio and
        // the clip falls back on whole device pixels.
        if (pixels) painter.setClipRect(QRectF(QPointF(pixels->topLeft()) / ratio, QSizeF(pixels->size()) / ratio));
        tester.root().paint(painter);
        return image;
      };
      const QImage whole = paintWithin(std::nullopt);
      for (const ClipCase& c : clips) {
        SCOPED_TRACE(testing::Message() << shape.name << ", " << c.name << ", ratio " << ratio);
        // The table is written for ratio 2; at 1.5 it shrinks by 0.75, so the 24 pixel wide corner
        // clip becomes 18. toRect rounds to whole pixels, and the same rectangle then serves the
        // clip and the expected copy.
        const double scale = ratio / 2;
        const QRect pixels = QRectF(QPointF(c.pixels.topLeft()) * scale, QSizeF(c.pixels.size()) * scale).toRect();
        QImage expected = canvas();
        // right() and bottom() are the last pixel inside a QRect, hence <=. Outside the rectangle
        // the canvas colour stays, so painting past the clip fails as well as painting wrongly
        // within it.
        for (int y = pixels.top(); y <= std::min(pixels.bottom(), expected.height() - 1); ++y)
          for (int x = pixels.left(); x <= std::min(pixels.right(), expected.width() - 1); ++x)
            expected.setPixel(x, y, whole.pixel(x, y));
        EXPECT_EQ(paintWithin(pixels), expected);
      }
    }
  }
}

TEST(PaintTest, TextIsDrawnWhereItIsLaidOut) {
  tk::ViewTester tester;
  tester.pumpView(make<tk::Padding>(tk::EdgeInsets::only(10, 10),
                                    make<tk::Align>(tk::Alignment::topLeft(),
                                                    make<tk::Text>("Hello", tk::TextStyle{.size = 20, .weight = 700}))),
                  {200, 60});
  const QImage image = tester.paint(2.0);
  EXPECT_GT(inkIn(image, {10, 10, 60, 25}), 50);
  EXPECT_EQ(inkIn(image, {120, 0, 80, 60}), 0);
  EXPECT_TRUE(tester.hasText("Hello"));
  EXPECT_EQ(tester.semanticsLabels(), std::vector<QString>{"Hello"});
}

TEST(PaintTest, OpacityTransformAndNothingAtZero) {
  tk::ViewTester tester;
  auto black = [] { return make<tk::ColoredBox>(Qt::black); };
  tester.pumpView(make<tk::Stack>(V{topLeft(20, 20, make<tk::Opacity>(0.5, black())),
                                    make<tk::Positioned>(tk::Positioned::Edges{.left = 30, .top = 0, .width = 20, .height = 20},
                                                         make<tk::Opacity>(0.0, black())),
                                    make<tk::Positioned>(tk::Positioned::Edges{.left = 60, .top = 0, .width = 20, .height = 20},
                                                         tk::Transform::scale(0.5, black()))}),
                  {100, 40});
  const QImage image = tester.paint(1.0);
  EXPECT_NEAR(alphaAt(image, {10, 10}), 128, 2);
  EXPECT_EQ(alphaAt(image, {40, 10}), 0);
  // Scaled by half about its centre (70, 10), the 20 wide box covers only x 65 to 75 and y 5 to
  // 15.
  EXPECT_EQ(alphaAt(image, {62, 2}), 0);     // scaled away from the corner
  EXPECT_EQ(alphaAt(image, {70, 10}), 255);  // still at the centre
}

TEST(PaintTest, DiscsGradientsAndBorders) {
  tk::ViewTester tester;
  tester.pumpView(
      make<tk::Row>(V{
          make<tk::SizedBox>(40, 40, make<tk::DecoratedBox>(tk::BoxDecoration{.color = QColor(Qt::red), .shape = tk::BoxShape::circle})),
          make<tk::SizedBox>(40, 40, make<tk::DecoratedBox>(tk::BoxDecoration{
                                         .gradient = tk::Gradient::linear({Qt::black, Qt::white})})),
          make<tk::SizedBox>(40, 40, make<tk::DecoratedBox>(tk::BoxDecoration{.border = tk::Border{Qt::blue, 2}})),
          make<tk::SizedBox>(40, 40, make<tk::DecoratedBox>(tk::BoxDecoration{
                                         .gradient = tk::Gradient::radial({Qt::white, Qt::black})})),
      }, tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start),
      {200, 40});
  const QImage image = tester.paint(1.0);
  EXPECT_EQ(tk::ViewTester::colorAt(image, {20, 20}), QColor(Qt::red));
  EXPECT_EQ(alphaAt(image, {2, 2}), 0);  // outside the disc
  // The four boxes stand at x 0, 40, 80 and 120. With no direction given, the linear gradient runs
  // from left to right: dark near 42, light near 78.
  EXPECT_LT(tk::ViewTester::colorAt(image, {42, 20}).lightness(), 30);
  EXPECT_GT(tk::ViewTester::colorAt(image, {78, 20}).lightness(), 225);
  EXPECT_EQ(tk::ViewTester::colorAt(image, {81, 20}), QColor(Qt::blue));  // inside the edge
  EXPECT_EQ(alphaAt(image, {100, 20}), 0);                               // stroke only
  EXPECT_GT(tk::ViewTester::colorAt(image, {140, 20}).lightness(), 225);
  EXPECT_LT(tk::ViewTester::colorAt(image, {121, 1}).lightness(), 60);
}

TEST(PaintTest, MaterialIconPaintsAGlyphAndAnUnknownNameNothing) {
  if (tk::materialIconFamily().isEmpty()) GTEST_SKIP() << "Material Icons font not installed";
  tk::ViewTester tester;
  EXPECT_EQ(tk::materialIconCodepoint("play_arrow"), std::optional<char32_t>(0xe037));
  EXPECT_FALSE(tk::materialIconCodepoint("no_such_icon").has_value());
  tester.pumpView(make<tk::Row>(V{make<tk::Icon>("play_arrow", 24, Qt::white), make<tk::Icon>("no_such_icon", 24, Qt::white)},
                                tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start),
                  {100, 24});
  const QImage image = tester.paint(2.0);
  EXPECT_GT(inkIn(image, {0, 0, 24, 24}, false), 40);
  EXPECT_EQ(inkIn(image, {24, 0, 24, 24}, false), 0);
  // A name without a glyph still takes its 24 x 24 place in the row.
  EXPECT_EQ(tester.rectOf(tester.findAllOfType<tk::Icon>().back()), QRectF(24, 0, 24, 24));
}

class CountingPainter final : public tk::CustomPainter {
 public:
  // Borrows the counter, since paint is const and cannot change a plain member; the integer must
  // live as long as paints may happen.
  explicit CountingPainter(int* paints) : paints(paints) {}
  void paint(QPainter& painter, QSizeF size) const override {
    ++*paints;
    painter.fillRect(QRectF(QPointF(), size), Qt::green);
  }
  int* paints;
};

TEST(PaintTest, CustomPaintDrawsAtItsSizeAndRepaintsOnItsListenable) {
  tk::ChangeNotifier ticks;  // borrowed by the view: outlives the tester
  tk::ViewTester tester;
  int paints = 0;
  int repaints = 0;
  // Attached before the first pump, so repaints during set-up may be counted too; the check below
  // therefore compares with a value taken just before the notification.
  tester.root().attach([&] { ++repaints; });
  tester.pumpView(make<tk::Align>(tk::Alignment::topLeft(),
                                  make<tk::CustomPaint>(std::make_shared<CountingPainter>(&paints), nullptr,
                                                        QSizeF(30, 10), &ticks)),
                  {100, 100});
  const QImage image = tester.paint(1.0);
  EXPECT_EQ(tk::ViewTester::colorAt(image, {29, 9}), QColor(Qt::green));
  EXPECT_EQ(alphaAt(image, {31, 5}), 0);
  const int before = repaints;
  // The notification must leave a frame pending, and once that is pumped there must be exactly one
  // more repaint and nothing left scheduled.
  ticks.notifyListeners();
  EXPECT_TRUE(tester.hasScheduledFrame());
  tester.pump();
  EXPECT_EQ(repaints, before + 1);
  EXPECT_FALSE(tester.hasScheduledFrame());
}

TEST(ImageTest, DecodesWithinLimitsAndRefusesTheRest) {
  tk::ViewTester tester;
  const QByteArray good = png(4, 3, QColor(255, 0, 0, 128));
  auto rgba = tk::decodeRgba(good);
  ASSERT_TRUE(rgba.has_value());
  EXPECT_EQ(rgba->width, 4);
  EXPECT_EQ(rgba->height, 3);
  // 4 x 3 pixels of 4 bytes, red first and alpha last. Colour is not multiplied by alpha: red
  // stays 255 at alpha 128.
  ASSERT_EQ(rgba->bytes.size(), 48u);
  EXPECT_EQ(rgba->bytes[0], 255);
  EXPECT_EQ(rgba->bytes[1], 0);
  EXPECT_EQ(rgba->bytes[3], 128);

  EXPECT_FALSE(tk::decodeImage(QByteArray()).has_value());
  EXPECT_FALSE(tk::decodeImage(QByteArray("not an image")).has_value());
  EXPECT_FALSE(tk::decodeImage(good.left(good.size() / 2)).has_value());
  // 100 * 100 = 10000 pixels against a limit of 2500; the next line sets the byte limit one below
  // the input's size.
  EXPECT_FALSE(tk::decodeImage(png(100, 100, Qt::red), {.maxPixels = 50 * 50}).has_value());
  EXPECT_FALSE(tk::decodeImage(good, {.maxBytes = good.size() - 1}).has_value());
}

TEST(ImageTest, PremultipliedExportScalesColourByAlpha) {
  const QByteArray halfRed = png(2, 1, QColor(255, 0, 0, 128));
  const auto premultiplied = tk::decodePremultipliedRgba(halfRed);
  ASSERT_TRUE(premultiplied.has_value());
  EXPECT_EQ(premultiplied->width, 2);
  ASSERT_EQ(premultiplied->bytes.size(), 8u);
  // Red becomes 255 * 128 / 255 = 128, whereas decodeRgba below gives 255 for the same bytes.
  EXPECT_EQ(premultiplied->bytes[0], 128);
  EXPECT_EQ(premultiplied->bytes[1], 0);
  EXPECT_EQ(premultiplied->bytes[3], 128);
  EXPECT_EQ(tk::decodeRgba(halfRed)->bytes[0], 255);
  EXPECT_FALSE(tk::decodePremultipliedRgba(QByteArray("not an image")).has_value());
  EXPECT_FALSE(tk::decodePremultipliedRgba(halfRed, {.maxPixels = 1}).has_value());
}

TEST(ImageTest, ImageViewCoversItsBoxAndBadBytesPaintNothing) {
  tk::ViewTester tester;
  tester.pumpView(make<tk::Row>(V{tk::Image::fromBytes(png(10, 20, Qt::red), 40.0, 40.0, tk::BoxFit::cover),
                                  tk::Image::fromBytes("garbage", 40.0, 40.0)},
                                tk::MainAxisAlignment::start, tk::CrossAxisAlignment::start),
                  {100, 40});
  const QImage image = tester.paint(1.0);
  // Cover scales 10 x 20 by 4 to 40 x 80 and crops, so (1, 1) is red; fitting the whole image in
  // would scale by 2 to 20 x 40 and leave half the box bare.
  EXPECT_EQ(tk::ViewTester::colorAt(image, {1, 1}), QColor(Qt::red));
  EXPECT_EQ(alphaAt(image, {60, 20}), 0);
}

TEST(PathMetricsTest, MeasuresAndExtractsAlongTheOutline) {
  QPainterPath square;
  square.addRect(0, 0, 10, 10);
  const tk::PathMetrics metrics(square);
  EXPECT_NEAR(metrics.length(), 40, 1e-9);
  // The outline starts at (0, 0) and runs along the top first: 10 to the corner, then 5 down the
  // right side.
  EXPECT_EQ(metrics.pointAt(15), QPointF(10, 5));
  const QPainterPath piece = metrics.extract(5, 15);
  EXPECT_NEAR(tk::PathMetrics(piece).length(), 10, 1e-9);
  EXPECT_EQ(piece.pointAtPercent(0), QPointF(5, 0));
  EXPECT_EQ(piece.pointAtPercent(1), QPointF(10, 5));
  // An empty range gives an empty path, and a range past the ends is cut to the outline: -5 to 100
  // yields its full length of 40.
  EXPECT_TRUE(metrics.extract(20, 20).isEmpty());
  EXPECT_NEAR(tk::PathMetrics(metrics.extract(-5, 100)).length(), 40, 1e-9);

  QPainterPath round;
  round.addRoundedRect(0, 0, 100, 40, 20, 20);  // a stadium: 2 * 60 + 2 * pi * 20
  EXPECT_NEAR(tk::PathMetrics(round).length(), 120 + 2 * M_PI * 20, 0.05);
}

TEST(BlurTest, BlurredStrokeSpreadsBeyondTheSharpStroke) {
  tk::ViewTester tester;
  QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    QPainterPath line;
    line.moveTo(10, 20);
    line.lineTo(90, 20);
    tk::paintBlurredStroke(painter, line, QPen(Qt::white, 2), 4);
  }
  // Samples at the stroke's middle, 4 below its sharp edge at y 21 and 17 below it, where the blur
  // has nearly faded out.
  const int centre = qAlpha(image.pixel(50, 20));
  const int near = qAlpha(image.pixel(50, 25));
  const int far = qAlpha(image.pixel(50, 38));
  EXPECT_GT(centre, near);
  EXPECT_GT(near, 0);  // the sharp stroke ends at y = 21
  EXPECT_LT(far, 8);
  EXPECT_LT(centre, 255);  // softened
}

}  // namespace

namespace {

// A layer-sized image with ink at a few places and nothing elsewhere.
QImage sparseLayer(QSize size, const std::vector<QRect>& inked) {
  // The rectangles are in device pixels: the layer keeps its default ratio of 1. The ink is
  // translucent, so drawing it twice would show.
  QImage layer(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  QPainter p(&layer);
  for (const QRect& r : inked) p.fillRect(r, QColor(30, 90, 200, 140));
  return layer;
}

}  // namespace

struct InkCase {
  const char* name;
  QSize size;
  std::vector<QRect> inked;
  // Decides whether skipping empty parts is allowed: under SourceOver a transparent pixel changes
  // nothing, under Source it replaces what is below.
  QPainter::CompositionMode mode;
};

class InkedBandsTest : public testing::TestWithParam<InkCase> {};

TEST_P(InkedBandsTest, DrawingOnlyTheInkedBandsLeavesTheSamePixels) {
  const InkCase& c = GetParam();
  const QImage layer = sparseLayer(c.size, c.inked);
  const std::vector<QRect> bands = tk::inkedBands(layer);
  // Every inked pixel lies in a band, no two bands overlap, none is taller
  // than a draw band, and the bands leave out some of the empty space.
  qint64 covered = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_TRUE(layer.rect().contains(bands[i]));
    EXPECT_LE(bands[i].height(), 48);
    covered += qint64(bands[i].width()) * bands[i].height();
    // Under SourceOver an overlap would blend the translucent ink twice.
    for (std::size_t j = i + 1; j < bands.size(); ++j) EXPECT_FALSE(bands[i].intersects(bands[j]));
  }
  for (int y = 0; y < layer.height(); ++y)
    for (int x = 0; x < layer.width(); ++x)
      if (layer.pixel(x, y) != 0) {
        ASSERT_TRUE(std::any_of(bands.begin(), bands.end(), [&](const QRect& b) { return b.contains(x, y); }))
            << x << "," << y;
      }
  if (c.inked.empty()) {
    EXPECT_TRUE(bands.empty());
  } else {
    EXPECT_LT(covered, qint64(c.size.width()) * c.size.height());
  }
  // Over a background with colour and holes, at a ratio of 2.
  auto background = [] {
    QImage image(300, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 300, 100), QColor(200, 180, 20));
    p.fillRect(QRect(0, 140, 300, 100), QColor(10, 120, 60, 100));
    // The fills are done before the ratio is set, so they are in plain pixels: rows 0 to 99
    // opaque, 100 to 139 empty, 140 to 239 translucent.
    p.end();
    image.setDevicePixelRatio(2.0);
    return image;
  };
  QImage whole = background(), inkedOnly = background();
  // The same draw twice, once without the bands and once with them; each painter ends with its
  // loop pass, before the images are compared.
  for (auto [image, only] : {std::pair{&whole, false}, std::pair{&inkedOnly, true}}) {
    QPainter p(image);
    p.setCompositionMode(c.mode);
    p.scale(1.3, 1.3);  // the draw ignores the painter's transform
    if (only) tk::drawLayerImage(p, {7, 5}, layer, bands);
    else tk::drawLayerImage(p, {7, 5}, layer);
  }
  EXPECT_EQ(whole, inkedOnly);
}

// The 110 high shape needs at least three bands of 48. In singlePixels the ink touches opposite
// corners of the 97 x 131 layer, so one bounding rectangle would cover it all and fail the check
// for left out space.
INSTANTIATE_TEST_SUITE_P(
    Layers, InkedBandsTest,
    testing::Values(
        InkCase{"blank", {120, 90}, {}, QPainter::CompositionMode_SourceOver},
        // A shape with a wide empty margin, like a box and its shadow's room.
        InkCase{"shapeInAMargin", {178, 178}, {{40, 36, 100, 110}}, QPainter::CompositionMode_SourceOver},
        // Two lines of text far apart on a card-wide layer, ragged edges.
        InkCase{"twoLines", {290, 200}, {{3, 5, 201, 17}, {33, 151, 97, 9}}, QPainter::CompositionMode_SourceOver},
        InkCase{"singlePixels", {97, 131}, {{0, 0, 1, 1}, {96, 130, 1, 1}, {50, 64, 1, 1}},
                QPainter::CompositionMode_SourceOver},
        // A transparent pixel clears what lies below here: all is drawn.
        InkCase{"underSource", {178, 178}, {{40, 36, 100, 110}}, QPainter::CompositionMode_Source}),
    [](const auto& info) { return std::string(info.param.name); });

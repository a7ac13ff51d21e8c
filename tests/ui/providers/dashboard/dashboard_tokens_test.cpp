/*
 * Paints a DashSurface and judges it by single pixels: its fill, padding, rounded corners,
 * hairline edge and corner glow. Both tests go through show(), which lays out one surface with an
 * optional glow and rim and returns the picture for at() to sample.
 */
#include "ui/providers/dashboard/dashboard_tokens.h"

#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"

namespace ui {
namespace {

const QColor kFill = QColor::fromRgba(0xFF121214);

class DashSurfaceTest : public ::testing::Test {
 protected:
  QImage show(std::optional<QColor> glow, std::optional<QColor> rim) {
    // The surface is 200 by 100 in a 240 by 120 window, which leaves empty pixels beside it to
    // prove its width.
    auto surface = tk::make<DashSurface>(tk::BorderRadius::all(18), kFill, glow, rim, 200.0, 100.0,
                                         tk::EdgeInsets::all(10), tk::make<tk::ColoredBox>(Qt::red));
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), surface), {240, 120});
    return tester_.paint(2.0);
  }
  static QColor at(const QImage& image, double x, double y) { return tk::ViewTester::colorAt(image, {x, y}); }

  tk::ViewTester tester_;
};

TEST_F(DashSurfaceTest, AFilledRoundedBoxPaddingItsChildUnderAShadedHairline) {
  const QImage image = show(std::nullopt, std::nullopt);
  EXPECT_EQ(at(image, 5, 50), kFill) << "the padding shows the fill";
  EXPECT_EQ(at(image, 100, 50), QColor(Qt::red)) << "the child inside the padding";
  EXPECT_EQ(at(image, 205, 50).alpha(), 0) << "200 wide";
  EXPECT_EQ(at(image, 1, 1).alpha(), 0) << "rounded corners";
  // Half a point in from the top and bottom edges lies on the hairline itself.
  const QColor top = at(image, 100, 0.5), bottom = at(image, 100, 99.5);
  EXPECT_GT(top.red(), kFill.red()) << "the hairline lightens the edge";
  EXPECT_GT(top.red(), bottom.red()) << "brighter at the top";
  EXPECT_GT(bottom.red(), kFill.red());
}

TEST_F(DashSurfaceTest, ARimColoursTheHairlineAndAGlowWarmsTheTopLeft) {
  const QImage image = show(QColor(0xFF, 0x9F, 0x0A), QColor(0, 0xFF, 0));
  const QColor edge = at(image, 100, 0.5);
  EXPECT_GT(edge.green(), 150);
  EXPECT_LT(edge.red(), 100);
  const QColor nearCorner = at(image, 12, 12), farCorner = at(image, 195, 50);
  // At 9 % a glow red of 255 over the fill's 18 adds about 21 at full strength, so 8 leaves room
  // for the fade.
  EXPECT_GT(nearCorner.red(), kFill.red() + 8) << "the glow at 9 % around the top-left corner";
  EXPECT_LE(std::abs(farCorner.red() - kFill.red()), 2) << "faded out across the box";
}

}  // namespace
}  // namespace ui

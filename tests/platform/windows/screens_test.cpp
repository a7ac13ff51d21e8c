/*
 * Checks the conversion between Qt's top-left coordinates and a bottom-left system whose origin is
 * the primary screen's lower left corner. The table cases run in both directions, so the two
 * functions must undo each other on them. The values of a screen are then checked on simulated
 * screens, and last on the ones Qt reports, where QScreen supplies the expected numbers.
 */
#include "platform/windows/screens.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/test_qt_app.h"

namespace platform {
namespace {

// Flipping a rectangle needs its height, because its origin moves from the upper to the lower
// edge: in the first case y is 600 - (10 + 32) = 558. A screen taller than the primary can land
// below zero, as in 982 - 1080 = -98.
struct ConversionCase {
  const char* name;
  QRectF primary;  // Qt's coordinates
  QRectF qtRect;
  QRectF bottomLeftRect;
};

TEST(ScreenCoordinatesTest, ConvertsBetweenTopLeftAndBottomLeft) {
  const ConversionCase cases[] = {
      {"panel under the top edge", QRectF(0, 0, 800, 600), QRectF(290, 10, 220, 32), QRectF(290, 558, 220, 32)},
      {"whole primary screen", QRectF(0, 0, 1512, 982), QRectF(0, 0, 1512, 982), QRectF(0, 0, 1512, 982)},
      {"screen right of the primary", QRectF(0, 0, 1512, 982), QRectF(1512, 0, 1920, 1080),
       QRectF(1512, -98, 1920, 1080)},
      {"screen above the primary", QRectF(0, 0, 1512, 982), QRectF(0, -1080, 1920, 1080), QRectF(0, 982, 1920, 1080)},
      {"primary not at Qt's origin", QRectF(100, 50, 800, 600), QRectF(100, 50, 800, 600), QRectF(0, 0, 800, 600)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toBottomLeft(c.qtRect, c.primary), c.bottomLeftRect);
    EXPECT_EQ(toTopLeft(c.bottomLeftRect, c.primary), c.qtRect);
  }
  // A point has no height to subtract, so Qt's y of 0 becomes the full 600.
  EXPECT_EQ(toBottomLeft(QPointF(10, 0), QRectF(0, 0, 800, 600)), QPointF(10, 600));
  EXPECT_EQ(toTopLeft(QPointF(10, 600), QRectF(0, 0, 800, 600)), QPointF(10, 0));
}

TEST(ScreenTest, MenuBarHeightIsTheStripAboveTheVisibleFrame) {
  const Screen notched = SimulatedScreens::makeScreen(1512, 982, 37, 32);
  EXPECT_DOUBLE_EQ(notched.top(), 982);
  EXPECT_DOUBLE_EQ(notched.menuBarHeight(), 37);
  EXPECT_DOUBLE_EQ(notched.safeAreaTop, 32);
  EXPECT_DOUBLE_EQ(SimulatedScreens::makeScreen(800, 600, 0).menuBarHeight(), 0);
}

TEST(SimulatedScreensTest, NotifiesEveryChangeUntilTheObserverIsCancelled) {
  SimulatedScreens screens;
  EXPECT_FALSE(screens.mainScreen());
  int changes = 0;
  auto observer = screens.observeParametersChanged([&] { ++changes; });
  // Two screens set in one call count as one change, and the first of them is the main screen.
  screens.setScreens({SimulatedScreens::makeScreen(1512, 982), SimulatedScreens::makeScreen(1920, 1080)});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(screens.mainScreen()->frame.width(), 1512);
  observer.cancel();
  screens.setScreens({});
  EXPECT_EQ(changes, 1);
}

TEST(QtScreensTest, ReportsTheRealScreensInBottomLeftCoordinates) {
  // The application has to exist before Qt can name a primary screen.
  testing_support::qtApp();
  QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_NE(primary, nullptr);
  QtScreens screens;
  const auto main = screens.mainScreen();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->frame, QRectF(QPointF(0, 0), QSizeF(primary->geometry().size())));
  // A Linux screen has no notch; its bars are what the available area leaves out.
  EXPECT_DOUBLE_EQ(main->safeAreaTop, 0);
  EXPECT_DOUBLE_EQ(main->menuBarHeight(),
                   primary->availableGeometry().top() - static_cast<double>(primary->geometry().top()));
  EXPECT_DOUBLE_EQ(main->backingScaleFactor, primary->devicePixelRatio());
  ASSERT_FALSE(screens.screens().empty());
  EXPECT_EQ(screens.screens().front(), *main);
}

}  // namespace
}  // namespace platform

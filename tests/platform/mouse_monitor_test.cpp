/*
 * Checks that a press is reported to global subscribers only when it lands outside the program's
 * windows. The injectable monitor learns what belongs to the program from a predicate, the Qt
 * monitor from the windows that are visible at that moment. Presses are injected in both tests, so
 * no real pointer is needed.
 */
#include "platform/mouse_monitor.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/screens.h"
#include "platform/test_qt_app.h"

namespace platform {
namespace {

TEST(InjectableMouseMonitorTest, ReportsLeftAndRightPressesOutsideTheProgramsWindows) {
  const QRectF ownWindow(100, 500, 200, 40);
  InjectableMouseMonitor monitor([&](QPointF p) { return ownWindow.contains(p); });
  int reported = 0;
  auto subscription = monitor.addGlobalPressMonitor([&] { ++reported; });

  struct Case {
    const char* name;
    QPointF point;
    MouseButton button;
    int expected;
  };
  const Case cases[] = {
      {"left on the desktop", {10, 10}, MouseButton::left, 1},
      {"right on the desktop", {10, 10}, MouseButton::right, 1},
      {"middle on the desktop", {10, 10}, MouseButton::other, 0},
      {"left on the program's window", {150, 520}, MouseButton::left, 0},
      {"right on the program's window", {150, 520}, MouseButton::right, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reported = 0;
    monitor.injectPress(c.point, c.button);
    EXPECT_EQ(reported, c.expected);
  }

  subscription.cancel();
  reported = 0;
  monitor.injectPress({10, 10});
  EXPECT_EQ(reported, 0);
}

TEST(QtMouseMonitorTest, PressesOnAVisibleWindowOfTheProgramAreItsOwn) {
  testing_support::qtApp();
  QWidget window;
  window.setWindowFlags(Qt::FramelessWindowHint);
  window.setGeometry(50, 60, 200, 100);
  window.show();
  QtMouseMonitor monitor;
  int reported = 0;
  auto subscription = monitor.addGlobalPressMonitor([&] { ++reported; });

  const QRectF primary = QtScreens::primaryGeometry();
  // Widgets are placed from the top left, while the monitor takes points from the bottom left,
  // hence the conversion. The window covers 50 to 250 across and 60 to 160 down, so (100, 100) is
  // inside and (400, 400) outside.
  monitor.injectPress(toBottomLeft(QPointF(100, 100), primary));
  EXPECT_EQ(reported, 0);
  monitor.injectPress(toBottomLeft(QPointF(400, 400), primary));
  EXPECT_EQ(reported, 1);
  window.hide();
  // The same point as the first press now counts, because a hidden window no longer claims it.
  monitor.injectPress(toBottomLeft(QPointF(100, 100), primary));
  EXPECT_EQ(reported, 2);
}

}  // namespace
}  // namespace platform

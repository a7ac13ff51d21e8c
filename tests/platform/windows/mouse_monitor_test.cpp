#include "platform/windows/mouse_monitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "platform/windows/screens.h"
#include "platform/test_qt_app.h"
#include "platform/xvfb.h"
#include "platform/windows/x11_press_feed.h"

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
  monitor.injectPress(toBottomLeft(QPointF(100, 100), primary));
  EXPECT_EQ(reported, 0);
  monitor.injectPress(toBottomLeft(QPointF(400, 400), primary));
  EXPECT_EQ(reported, 1);
  window.hide();
  monitor.injectPress(toBottomLeft(QPointF(100, 100), primary));
  EXPECT_EQ(reported, 2);
}

TEST(QtMouseMonitorTest, HearsNothingByItselfOffX11) {
  testing_support::qtApp();
  if (QGuiApplication::platformName() == QLatin1String("xcb")) GTEST_SKIP() << "runs off X11";
  QtMouseMonitor monitor;
  EXPECT_FALSE(monitor.hearsDisplayServer());
}

// The X11 feed is tested against a private X server: the test starts Xvfb and
// runs itself again on it, where the second run presses buttons through the
// server's test extension as a person would, on its own window and elsewhere.
constexpr const char* kX11ChildVariable = "MAROVELL_X11_PRESS_CHILD";

class PressCountingWindow final : public QWidget {
 public:
  int presses{0};

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

using testing_support::processEventsUntil;

void hearPressesOnX11() {
  ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
  PressCountingWindow window;
  window.setWindowFlags(Qt::FramelessWindowHint);
  window.setGeometry(50, 60, 200, 100);
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

  xcb_connection_t* server = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(server), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(server)).data->root;
  const auto moveTo = [&](std::int16_t x, std::int16_t y) {
    xcb_test_fake_input(server, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
  };
  const auto press = [&](std::uint8_t button) {
    xcb_test_fake_input(server, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(server, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(server);
  };

  // The feed tells left and right from middle presses and wheel steps.
  std::vector<MouseButton> heard;
  auto feed = X11PressFeed::start([&](MouseButton button) { heard.push_back(button); });
  ASSERT_NE(feed, nullptr);
  moveTo(400, 400);
  for (std::uint8_t button : {1, 3, 2, 4}) press(button);
  EXPECT_TRUE(processEventsUntil([&] { return heard.size() == 4; }));
  EXPECT_EQ(heard, (std::vector<MouseButton>{MouseButton::left, MouseButton::right, MouseButton::other,
                                              MouseButton::other}));
  feed.reset();

  // The monitor reports presses elsewhere, not those on the program's window.
  // The pointer is read when a press is heard, so each press is heard before
  // the pointer moves on.
  QtMouseMonitor monitor;
  ASSERT_TRUE(monitor.hearsDisplayServer());
  int reported = 0;
  auto subscription = monitor.addGlobalPressMonitor([&] { ++reported; });
  press(1);
  EXPECT_TRUE(processEventsUntil([&] { return reported == 1; }));
  moveTo(100, 100);
  press(1);
  // The window's own press arrives after the raw one.
  EXPECT_TRUE(processEventsUntil([&] { return window.presses == 1; }));
  EXPECT_EQ(reported, 1);
  moveTo(700, 500);
  press(3);
  EXPECT_TRUE(processEventsUntil([&] { return reported == 2; }));
  xcb_disconnect(server);
}

TEST(QtMouseMonitorOnX11Test, HearsPressesOnOtherProgramsWindows) {
  testing_support::onX11(kX11ChildVariable, hearPressesOnX11);
}

}  // namespace
}  // namespace platform

// A panel cut to its outline where nothing blends windows: the choice of
// mode, the mask following the outline, and what an X server without a
// compositing manager then shows.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <optional>
#include <string>
#include <xcb/xcb.h>

#include "platform/test_qt_app.h"
#include "platform/windows/compositor_presence.h"
#include "platform/windows/qt_panel_window.h"
#include "platform/windows/screens.h"
#include "platform/xvfb.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

using testing_support::processEventsUntil;

// A pill's outline: rounded to half its shorter side, at most 24.
QPainterPath pill(QSizeF size) {
  const double r = std::min(std::min(size.width(), size.height()) / 2, 24.0);
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), size), r, r);
  return path;
}

class WindowOutlineTest : public ::testing::Test {
 protected:
  WindowOutlineTest() { testing_support::qtApp(); }

  tk::ManualScheduler scheduler;
  std::shared_ptr<FixedCompositorPresence> presence = std::make_shared<FixedCompositorPresence>(false);
  QtPanelWindow panel{scheduler, presence};
};

TEST_F(WindowOutlineTest, WithoutACompositorTheMaskFollowsThePillFrameByFrame) {
  panel.setFrame(QRectF(600, 860, 220, 32));
  panel.setOutline(pill);
  ASSERT_FALSE(panel.widget().mask().isEmpty());
  panel.animateFrame(QRectF(540, 760, 360, 136), tk::milliseconds(400), CubicCurve{0.16f, 1.0f, 0.3f, 1.0f});
  for (int frame = 0; frame <= 5; ++frame) {
    SCOPED_TRACE(frame);
    if (frame > 0) scheduler.advance(tk::milliseconds(80));
    const QSize size = panel.widget().size();
    const QRegion mask = panel.widget().mask();
    const int r = static_cast<int>(std::min(std::min(size.width(), size.height()) / 2.0, 24.0));
    EXPECT_EQ(mask.boundingRect(), QRect(QPoint(0, 0), size));
    // The four corner pixels are cut, the middle of every edge is kept.
    for (const QPoint corner : {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                                QPoint(size.width() - 1, size.height() - 1)}) {
      EXPECT_FALSE(mask.contains(corner)) << corner.x() << ", " << corner.y();
    }
    for (const QPoint edge : {QPoint(size.width() / 2, 0), QPoint(0, size.height() / 2),
                              QPoint(size.width() / 2, size.height() - 1), QPoint(r, r)}) {
      EXPECT_TRUE(mask.contains(edge)) << edge.x() << ", " << edge.y();
    }
  }
  EXPECT_EQ(panel.widget().size(), QSize(360, 136));
}

TEST_F(WindowOutlineTest, TheMaskChangesOnlyWhenTheOutlineDoes) {
  panel.setFrame(QRectF(600, 860, 220, 32));
  panel.setOutline(pill);
  const int afterOutline = panel.maskUpdates();
  // Moving keeps the outline; so does asking again for the same one.
  panel.setFrame(QRectF(300, 500, 220, 32));
  panel.outlineChanged();
  EXPECT_EQ(panel.maskUpdates(), afterOutline);
  panel.setFrame(QRectF(300, 500, 230, 32));
  EXPECT_EQ(panel.maskUpdates(), afterOutline + 1);

  // An outline that moves inside the window, told of its own change.
  double top = 0;
  panel.setOutline([&top](QSizeF size) {
    QPainterPath path;
    path.addRoundedRect(QRectF(10, 10 + top, size.width() - 20, 20), 8, 8);
    return path;
  });
  const int beforeDrop = panel.maskUpdates();
  top = 6;
  panel.outlineChanged();
  EXPECT_EQ(panel.maskUpdates(), beforeDrop + 1);
  EXPECT_EQ(panel.widget().mask().boundingRect().top(), 16);
}

TEST_F(WindowOutlineTest, WithACompositorTheWindowStaysTranslucentAndFollowsItComingAndGoing) {
  presence->setCompositing(true);
  panel.configure(PanelConfiguration{});
  panel.setFrame(QRectF(600, 860, 220, 32));
  panel.setOutline(pill);
  EXPECT_TRUE(panel.widget().mask().isEmpty());
  EXPECT_TRUE(panel.widget().testAttribute(Qt::WA_TranslucentBackground));

  // The compositing manager quits, and later starts again.
  presence->setCompositing(false);
  EXPECT_EQ(panel.widget().mask().boundingRect(), QRect(0, 0, 220, 32));
  EXPECT_FALSE(panel.widget().mask().contains(QPoint(0, 31)));
  presence->setCompositing(true);
  EXPECT_TRUE(panel.widget().mask().isEmpty());
  EXPECT_TRUE(panel.widget().testAttribute(Qt::WA_TranslucentBackground));

  // Without an outline the whole frame shows either way.
  presence->setCompositing(false);
  panel.setOutline(nullptr);
  EXPECT_TRUE(panel.widget().mask().isEmpty());
}

// A compositing manager of the test's own: it owns the selection while it runs.
class FakeCompositingManager {
 public:
  FakeCompositingManager(const std::string& display, int screen) {
    xcb_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(xcb_) != 0) return;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
    window_ = xcb_generate_id(xcb_);
    xcb_create_window(xcb_, XCB_COPY_FROM_PARENT, window_, root->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        xcb_, xcb_intern_atom(xcb_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom == nullptr) return;
    xcb_set_selection_owner(xcb_, window_, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    xcb_flush(xcb_);
  }
  ~FakeCompositingManager() { quit(); }
  FakeCompositingManager(const FakeCompositingManager&) = delete;
  FakeCompositingManager& operator=(const FakeCompositingManager&) = delete;

  // The manager's connection closes, as when it quits or dies.
  void quit() {
    if (xcb_ != nullptr) xcb_disconnect(xcb_);
    xcb_ = nullptr;
  }

 private:
  xcb_connection_t* xcb_{nullptr};
  xcb_window_t window_{XCB_NONE};
};

TEST(X11CompositorPresenceTest, FollowsTheOwnerOfTheCompositingManagersSelection) {
  testing_support::qtApp();
  if (!testing_support::Xvfb::available()) GTEST_SKIP() << "needs Xvfb";
  testing_support::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

  // A manager already running when the presence starts is seen at once.
  std::optional<FakeCompositingManager> early;
  early.emplace(server.display(), 0);
  auto presence = X11CompositorPresence::connect(QString::fromStdString(server.display()), 0);
  ASSERT_NE(presence, nullptr);
  EXPECT_TRUE(presence->isCompositing());
  int changes = 0;
  auto subscription = presence->observe([&] { ++changes; });

  early->quit();
  EXPECT_TRUE(processEventsUntil([&] { return !presence->isCompositing(); }));
  EXPECT_EQ(changes, 1);

  // One that starts later, and goes.
  FakeCompositingManager later(server.display(), 0);
  EXPECT_TRUE(processEventsUntil([&] { return presence->isCompositing(); }));
  EXPECT_EQ(changes, 2);
  // A manager of another screen is none of this screen's.
  FakeCompositingManager otherScreen(server.display(), 1);
  later.quit();
  EXPECT_TRUE(processEventsUntil([&] { return !presence->isCompositing(); }));
  EXPECT_EQ(changes, 3);
}

// The pixels an X server without a compositing manager shows of a pill-shaped
// panel over a white root window: the corners are the root's.
constexpr const char* kX11ChildVariable = "MAROVELL_X11_OUTLINE_CHILD";

class BlackPill final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(pill(QSizeF(size())));
  }
};

// The colour of the root window's pixel at `at`, as the screen shows it.
std::optional<QRgb> screenPixel(xcb_connection_t* xcb, xcb_window_t root, QPoint at) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      xcb, xcb_get_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(at.x()),
                         static_cast<std::int16_t>(at.y()), 1, 1, ~0u),
      nullptr);
  if (image == nullptr) return std::nullopt;
  const std::uint8_t* bgrx = xcb_get_image_data(image);
  const QRgb colour = qRgb(bgrx[2], bgrx[1], bgrx[0]);
  std::free(image);
  return colour;
}

void showPillOnX11() {
  ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(xcb), 0);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
  const std::uint32_t white = screen->white_pixel;
  xcb_change_window_attributes(xcb, screen->root, XCB_CW_BACK_PIXEL, &white);
  xcb_clear_area(xcb, 0, screen->root, 0, 0, 0, 0);
  xcb_flush(xcb);

  tk::ManualScheduler scheduler;
  QtPanelWindow panel(scheduler);
  PanelConfiguration configuration;
  configuration.level = kStatusWindowLevel;
  configuration.collectionBehavior = collection_behavior::kCanJoinAllSpaces | collection_behavior::kIgnoresCycle;
  panel.configure(configuration);
  BlackPill content;
  panel.setContentView(&content);
  panel.setOutline(pill);
  const QRectF frame(290, 558, 220, 32);
  panel.setFrame(frame);
  panel.orderFront();
  ASSERT_TRUE(processEventsUntil([&] { return panel.widget().windowHandle()->isExposed(); }));
  const QRect onScreen = toTopLeft(frame, QtScreens::primaryGeometry()).toRect();
  const auto pixel = [&](QPoint at) { return screenPixel(xcb, screen->root, at); };
  const QPoint bottomLeft(onScreen.left() + 1, onScreen.bottom() - 1);
  const QPoint bottomRight(onScreen.right() - 1, onScreen.bottom() - 1);
  // Painted once the window has drawn its middle.
  ASSERT_TRUE(processEventsUntil([&] { return pixel(onScreen.center()) == qRgb(0, 0, 0); }));
  EXPECT_EQ(pixel(bottomLeft), qRgb(255, 255, 255));
  EXPECT_EQ(pixel(bottomRight), qRgb(255, 255, 255));
  EXPECT_EQ(pixel(QPoint(onScreen.left() + 1, onScreen.top() + 1)), qRgb(255, 255, 255));

  // Grown on the screen, as the pill opens into a card.
  const QRectF card(220, 460, 360, 136);
  panel.setFrame(card);
  const QRect cardOnScreen = toTopLeft(card, QtScreens::primaryGeometry()).toRect();
  ASSERT_TRUE(processEventsUntil([&] { return pixel(cardOnScreen.center()) == qRgb(0, 0, 0); }));
  EXPECT_EQ(pixel(QPoint(cardOnScreen.left() + 1, cardOnScreen.bottom() - 1)), qRgb(255, 255, 255));
  EXPECT_EQ(pixel(QPoint(cardOnScreen.right() - 1, cardOnScreen.top() + 1)), qRgb(255, 255, 255));
  panel.setFrame(frame);

  // A compositing manager takes over: the window is whole again, and blending
  // is the manager's work (this one does none, so the corners show black).
  {
    FakeCompositingManager manager(qEnvironmentVariable("DISPLAY").toStdString(), 0);
    EXPECT_TRUE(processEventsUntil([&] { return panel.widget().mask().isEmpty(); }));
  }
  EXPECT_TRUE(processEventsUntil([&] { return !panel.widget().mask().isEmpty(); })) << "and cut again once it quits";
  panel.setContentView(nullptr);
  xcb_disconnect(xcb);
}

TEST(WindowOutlineOnX11Test, APillWithoutACompositorShowsTheDesktopAtItsCorners) {
  testing_support::onX11(kX11ChildVariable, showPillOnX11);
}

}  // namespace
}  // namespace platform

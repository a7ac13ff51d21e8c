/*
 * Exercises a panel through the Qt widget and the native window behind it. Frames, policies and
 * settings go in through the panel, and the checks read them back from the widget's geometry and
 * flags or send it drag events directly. Animations run on the manual scheduler, so they move only
 * when a test advances it. Checks on the native window follow orderFront, because there is no such
 * window before the panel is shown.
 */
#include "platform/windows/qt_panel_window.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "platform/windows/screens.h"
#include "platform/test_qt_app.h"
#include "toolkit/testing/manual_scheduler.h"

namespace platform {
namespace {

// Gives the answers a test has set and counts the entries and drops that reach it. The answers are
// plain fields, so a test can change them between two events.
class RecordingDestination final : public DragDestination {
 public:
  DragOperation answer{DragOperation::copy};
  bool takesDrop{true};
  int entered{0};
  int dropped{0};

  DragOperation draggingEntered(const DraggingInfo&) override {
    ++entered;
    return answer;
  }
  DragOperation draggingUpdated(const DraggingInfo&) override { return answer; }
  bool performDragOperation(const DraggingInfo&) override {
    ++dropped;
    return takesDrop;
  }
};

class QtPanelWindowTest : public ::testing::Test {
 protected:
  QtPanelWindowTest() { testing_support::qtApp(); }

  PanelConfiguration statusPanel() const {
    PanelConfiguration c;
    c.level = kStatusWindowLevel;
    c.collectionBehavior = collection_behavior::kCanJoinAllSpaces | collection_behavior::kStationary |
                           collection_behavior::kIgnoresCycle | collection_behavior::kFullScreenAuxiliary;
    return c;
  }

  // The geometry Qt should report for a frame, turned over against the primary screen and rounded
  // to whole pixels. On a primary screen 800 high with its origin at 0, a frame at y = 558 and 32
  // high has its top edge 590 above the bottom, so 210 below the top.
  QRect qtGeometryOf(const QRectF& bottomLeft) const {
    return toTopLeft(bottomLeft, QtScreens::primaryGeometry()).toRect();
  }

  bool dragEnter(QMimeData& data) {
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts from a refusal, so acceptance can only come from the panel. sendEvent returns after
    // the handlers have run, which makes isAccepted the panel's answer.
    event.ignore();
    QCoreApplication::sendEvent(&panel.widget(), &event);
    return event.isAccepted();
  }

  tk::ManualScheduler scheduler;
  QtPanelWindow panel{scheduler};
};

TEST_F(QtPanelWindowTest, PlacesFramesGivenInBottomLeftCoordinates) {
  const QRectF frame(290, 558, 220, 32);
  panel.setFrame(frame);
  EXPECT_EQ(panel.frame(), frame);
  EXPECT_EQ(panel.widget().geometry(), qtGeometryOf(frame));

  // A frame far beyond any screen stops at the largest place Qt has.
  panel.setFrame(QRectF(1e300, 0, 220, 32));
  // 1e300 does not fit in an int, and converting such a double is undefined in C++, so the value
  // has to be bounded before it becomes a whole number.
  EXPECT_EQ(panel.widget().geometry().x(), QWIDGETSIZE_MAX);
}

TEST_F(QtPanelWindowTest, AnimatesTheRealWindowOnTheScheduler) {
  panel.setFrame(QRectF(100, 500, 200, 40));
  const QRectF target(300, 400, 360, 136);
  panel.animateFrame(target, tk::milliseconds(360), CubicCurve{0.16f, 1.0f, 0.3f, 1.0f});
  // At 100 of 360 ms the panel is on its way: wider than 200 but not yet at the target. The 300 ms
  // that follow make 400, past the end.
  scheduler.advance(tk::milliseconds(100));
  EXPECT_NE(panel.widget().geometry(), qtGeometryOf(target));
  EXPECT_GT(panel.frame().width(), 200);
  scheduler.advance(tk::milliseconds(300));
  EXPECT_EQ(panel.frame(), target);
  EXPECT_EQ(panel.widget().geometry(), qtGeometryOf(target));

  // Setting a frame at once stops a running animation.
  panel.animateFrame(QRectF(0, 0, 10, 10), tk::milliseconds(360), CubicCurve{});
  // If steps of the animation were still queued after this, the 500 ms below would carry the panel
  // off to the 10 by 10 frame.
  panel.setFrame(target);
  scheduler.advance(tk::milliseconds(500));
  EXPECT_EQ(panel.frame(), target);
}

TEST_F(QtPanelWindowTest, IsAFramelessPanelAboveOtherWindowsThatTakesNoFocus) {
  panel.configure(statusPanel());
  const Qt::WindowFlags flags = panel.widget().windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(flags.testFlag(Qt::Tool));
  EXPECT_TRUE(panel.widget().testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(panel.widget().testAttribute(Qt::WA_ShowWithoutActivating));

  // The number stays 0 until the panel is first shown.
  EXPECT_EQ(panel.windowNumber(), 0);
  panel.orderFront();
  EXPECT_TRUE(panel.isVisible());
  EXPECT_GT(panel.windowNumber(), 0);

  // Without a policy that allows it, the panel never becomes key.
  panel.makeKeyWindow();
  ASSERT_NE(panel.widget().windowHandle(), nullptr);
  EXPECT_TRUE(panel.widget().windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  bool interactive = true;
  panel.setKeyPolicy([&] { return interactive; });
  panel.makeKeyWindow();
  // Becoming key drops the no-focus flag from the native window and resigning puts it back, so the
  // panel can take focus only in between.
  EXPECT_FALSE(panel.widget().windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  panel.resignKeyWindow();
  EXPECT_TRUE(panel.widget().windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  // The policy refers to a local, and the panel, a member of the fixture, outlives this body. It
  // is removed before the local goes.
  panel.setKeyPolicy(nullptr);
}

TEST_F(QtPanelWindowTest, FadesTheWholeWindowAndLetsThePointerThroughInPlace) {
  panel.configure(statusPanel());
  // Both settings are made before the native window exists, so showing the panel has to carry them
  // over to it.
  panel.setIgnoresMouseEvents(true);
  panel.setAlpha(0);
  panel.orderFront();
  ASSERT_NE(panel.widget().windowHandle(), nullptr);
  EXPECT_TRUE(panel.widget().windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_EQ(panel.widget().windowOpacity(), 0);

  // Changing either keeps the window shown.
  panel.setIgnoresMouseEvents(false);
  panel.setAlpha(1);
  // QWidget::setWindowFlags hides a widget that is shown, so changing pointer input by that call
  // alone would fail here.
  EXPECT_TRUE(panel.isVisible());
  EXPECT_FALSE(panel.widget().windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_FALSE(panel.ignoresMouseEvents());
  EXPECT_EQ(panel.widget().windowOpacity(), 1);
  // A configuration that comes later keeps the pointer setting.
  panel.setIgnoresMouseEvents(true);
  panel.configure(statusPanel());
  EXPECT_TRUE(panel.widget().windowFlags().testFlag(Qt::WindowTransparentForInput));
  // Out-of-range alphas stay within 0...1.
  panel.setAlpha(std::nan(""));
  // NaN compares false with every number, so a clamp built on comparisons can let it through. It
  // has to come out as 0, while 3 is cut to 1.
  EXPECT_EQ(panel.alpha(), 0);
  panel.setAlpha(3);
  EXPECT_EQ(panel.alpha(), 1);
}

TEST_F(QtPanelWindowTest, KeepsItsContentViewWithoutOwningIt) {
  auto content = std::make_unique<QWidget>();
  panel.setContentView(content.get());
  EXPECT_EQ(panel.contentView(), content.get());
  EXPECT_EQ(content->parentWidget(), &panel.widget());
  // The content is a child of the panel's widget but still belongs to the caller. Once it is
  // deleted, the panel must answer null and not keep a dangling pointer.
  content.reset();
  EXPECT_EQ(panel.contentView(), nullptr);
}

TEST_F(QtPanelWindowTest, OnlyDragsOfRegisteredTypesReachTheDestination) {
  RecordingDestination destination;
  panel.setDragDestination(&destination);
  panel.registerForDraggedTypes({kStringType, kFileUrlType});
  EXPECT_TRUE(panel.widget().acceptDrops());

  QMimeData text;
  text.setText("hello");
  EXPECT_TRUE(dragEnter(text));
  EXPECT_EQ(destination.entered, 1);

  QMimeData image;
  image.setData("image/png", "\x89PNG");
  EXPECT_FALSE(dragEnter(image));
  // Still 1: the panel turns an unregistered type away without asking the destination.
  EXPECT_EQ(destination.entered, 1);

  // A registered type is not enough by itself; the destination's refusal must reach Qt as well.
  destination.answer = DragOperation::none;
  EXPECT_FALSE(dragEnter(text));

  // The drop is settled by performDragOperation, which returns takesDrop, so it is accepted
  // although answer is still none.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QCoreApplication::sendEvent(&panel.widget(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(destination.dropped, 1);
  // The destination is a local and the panel outlives it, so the panel's pointer is cleared first.
  panel.setDragDestination(nullptr);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(QtPanelWindowTest, BeginsNoDragOutWithoutContentOrAHeldButton) {
  QObject source;
  int ended = 0;
  DragOutHandlers handlers;
  handlers.ended = [&ended](DragOperation) { ++ended; };
  DragOutItem item;
  item.text = QStringLiteral("words");
  // No content view to drag from.
  EXPECT_FALSE(panel.beginDragOut(item, &source, handlers));
  // Content, but no pointer button is held: no event to drag with.
  QWidget content;
  panel.setContentView(&content);
  EXPECT_FALSE(panel.hasCurrentEvent());
  EXPECT_FALSE(panel.beginDragOut(item, &source, handlers));
  // Gives a queued call time to run: the false result already tells the caller, so a drag that
  // never began must not report an end as well.
  scheduler.advance(tk::seconds(1));
  EXPECT_EQ(ended, 0);
  // The content lives on the stack, so the panel lets go of it before this scope ends.
  panel.setContentView(nullptr);
}

}  // namespace
}  // namespace platform

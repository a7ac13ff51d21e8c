#include "toolkit/engine/root_view_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/engine/view_root.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/views/focus.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"

namespace tk {
namespace {

using namespace std::chrono_literals;

// A root of the test's own, shown by a widget in a window of the test's own:
// no engine and no UI layer. The root's view fills its left half with red at
// whatever size it is laid out, and records taps, hovers and keys.
class RootViewWidgetTest : public ::testing::Test {
 protected:
  RootViewWidgetTest() {
    auto halfRed = make<LayoutBuilder>([](BuildContext&, const BoxConstraints& c) -> ViewPtr {
      return make<Align>(Alignment::topLeft(),
                         make<SizedBox>(c.maxWidth / 2, c.maxHeight, make<ColoredBox>(QColor(Qt::red))));
    });
    auto record = [this](const char* what) { return [this, what](const PointerDetails&) { log.push_back(what); }; };
    ViewPtr view = make<GestureDetector>(halfRed, [this] { log.push_back("tap"); }, HitTestBehavior::opaque);
    view = make<MouseRegion>(view, record("enter"), record("exit"));
    view = make<Focus>(
        view, &focus_,
        [this](FocusNode&, const KeyEvent& key) {
          if (key.kind == KeyEvent::Kind::down) log.push_back("key " + std::to_string(key.key));
          return KeyEventResult::handled;
        },
        true);
    root_->setView(view);
    widget_->resize(100, 40);
    window_.resize(400, 100);
    window_.show();
    widget_->setRootView(root_);
    pump();
  }
  ~RootViewWidgetTest() override {
    delete widget_;
    root_.reset();
  }

  void pump() { scheduler_.advance(FrameScheduler::kFrameInterval); }
  void send(QEvent& event) { QCoreApplication::sendEvent(widget_, &event); }
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget_->mapToGlobal(at), button, held, Qt::NoModifier);
    send(event);
  }
  // Whether the painted widget is red at `x` (halfway down).
  bool redAt(double x) {
    const QImage image = widget_->grab().toImage();
    return image.pixelColor(int(x * image.devicePixelRatio()), image.height() / 2) == QColor(Qt::red);
  }

  // Frames start afresh for the test, before the root registers for them.
  struct FreshFrames {
    FreshFrames() { FrameScheduler::instance().reset(); }
    ~FreshFrames() { FrameScheduler::instance().reset(); }
  };

  ManualScheduler scheduler_;
  ScopedScheduler scoped_{scheduler_};
  FreshFrames frames_;
  FocusNode focus_{"root view widget test"};
  std::shared_ptr<ViewRoot> root_ = std::make_shared<ViewRoot>();
  QWidget window_;
  RootViewWidget* widget_ = new RootViewWidget(&window_);
  std::vector<std::string> log;
};

TEST_F(RootViewWidgetTest, GivesTheRootItsSizeAndRatioAndPaintsIt) {
  EXPECT_EQ(root_->size(), QSizeF(100, 40));
  EXPECT_EQ(root_->devicePixelRatio(), widget_->devicePixelRatioF());
  EXPECT_TRUE(redAt(45));
  EXPECT_FALSE(redAt(55));
}

// Qt paints a resized widget straight away, before the root's next frame: the
// painting already shows the content laid out at the new size.
TEST_F(RootViewWidgetTest, AResizedWidgetIsPaintedLaidOutAtItsNewSize) {
  const double widths[] = {300, 60, 253};
  for (double width : widths) {
    SCOPED_TRACE(width);
    widget_->resize(int(width), 41);
    EXPECT_EQ(root_->size(), QSizeF(width, 41));
    EXPECT_TRUE(redAt(width / 2 - 3)) << "the left half";
    EXPECT_FALSE(redAt(width / 2 + 3)) << "the right half";
  }
}

TEST_F(RootViewWidgetTest, ForwardsPointerHoverAndKeys) {
  mouse(QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::NoButton);
  mouse(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
  QEvent leave(QEvent::Leave);
  send(leave);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  send(key);
  pump();
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "tap", "exit", "key " + std::to_string(Qt::Key_Space)}));
}

TEST_F(RootViewWidgetTest, AReplacedRootNoLongerHearsInputAndNoRootShowsNothing) {
  widget_->setRootView(nullptr);
  EXPECT_FALSE(redAt(20));
  mouse(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
  pump();
  EXPECT_TRUE(log.empty());

  widget_->setRootView(root_);
  EXPECT_TRUE(redAt(20));
}

// A widget inside a window paints at its place in the window's image: a
// rounded clip cut where it lands keeps the window's own pixels around it.
TEST_F(RootViewWidgetTest, ARoundedClipLandsWhereTheWidgetSitsInItsWindow) {
  window_.setStyleSheet("background: white");
  root_->setView(make<ClipRRect>(BorderRadius::all(12), make<ColoredBox>(QColor(Qt::blue))));
  widget_->move(30, 20);
  pump();
  const QImage image = window_.grab().toImage();
  auto at = [&](double x, double y) {
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(int(x * dpr), int(y * dpr));
  };
  EXPECT_EQ(at(30 + 50, 20 + 20), QColor(Qt::blue)) << "the middle";
  EXPECT_EQ(at(30 + 1, 20 + 1), QColor(Qt::white)) << "a cut corner";
  EXPECT_EQ(at(30 + 99, 20 + 39), QColor(Qt::white)) << "the opposite corner";
  EXPECT_EQ(at(30 + 50, 20 + 1), QColor(Qt::blue)) << "the top edge";
  EXPECT_EQ(at(28, 20 + 20), QColor(Qt::white)) << "left of the widget";
}

}  // namespace
}  // namespace tk

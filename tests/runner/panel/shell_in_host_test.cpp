// The panel as the program runs it: the host on Qt's offscreen screen with the
// real UI layer loaded, driven by mouse events sent to the real view
// controller and by presses through the host's outside-press monitor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "runner/desktop_host.h"
#include "toolkit/engine/view_root.h"
#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"

namespace runner {
namespace {

using testing_support::DesktopHost;

const QSizeF kPill(253, 41);
const QSizeF kCard(360, 136);

// A frame the UI layer asks for, in the host's bottom-left coordinates:
// centred on the screen, its top edge a gap of 2 device pixels under the top
// inset (the notch, else the top bar; the offscreen screen has no notch).
QRectF hangingFrame(const platform::Screen& screen, QSizeF size) {
  const double scale = screen.backingScaleFactor > 0 ? screen.backingScaleFactor : 1;
  const double gap = std::round(2 * scale) / scale;
  const double inset = screen.safeAreaTop > 0 ? screen.safeAreaTop : screen.menuBarHeight();
  return QRectF(screen.frame.x() + (screen.frame.width() - size.width()) / 2,
                screen.top() - inset - gap - size.height(), size.width(), size.height());
}

void sendMouse(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&view, &event);
}

void hoverMiddle(QWidget& view) {
  sendMouse(view, QEvent::MouseMove, QRectF(view.rect()).center(), Qt::NoButton, Qt::NoButton);
}

void tapMiddle(QWidget& view) {
  const QPointF at = QRectF(view.rect()).center();
  sendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  sendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Every frame Qt paints in the panel's view controller: the window's size and
// the size the root's content is laid out at as the painting starts. Qt paints
// a resized window at once, before the UI layer's next frame; here each resize
// is followed by such a paint on the spot.
class PaintedFrames final : public QObject {
 public:
  // Sizes as "253x41", readable in a failure.
  struct Frame {
    std::string window, layout;
  };
  static std::string text(QSizeF size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
  }

  PaintedFrames() { QCoreApplication::instance()->installEventFilter(this); }
  ~PaintedFrames() override { QCoreApplication::instance()->removeEventFilter(this); }

  bool eventFilter(QObject* target, QEvent* event) override {
    auto* controller = dynamic_cast<tk::ViewController*>(target);
    if (!controller) return false;
    if (event->type() == QEvent::Resize) {
      static_cast<QObject*>(controller)->event(event);
      controller->repaint();
      return true;
    }
    if (event->type() != QEvent::Paint) return false;
    const auto* root = dynamic_cast<tk::ViewRoot*>(controller->engine().rootView().get());
    if (const tk::RenderBox* box = root ? root->renderRoot() : nullptr)
      frames.push_back({text(QSizeF(controller->size())), text(box->size())});
    return false;
  }

  std::vector<Frame> frames;
};

// Time is a manual scheduler; Qt's own events are processed between its steps.
class ShellInHostTest : public ::testing::Test {
 protected:
  ShellInHostTest() {
    tk::FrameScheduler::instance().reset();
    startHost();
  }
  ~ShellInHostTest() override {
    host_.reset();
    tk::FrameScheduler::instance().reset();
  }

  // Ends the running host, if any, starts a new one and lets its start-up settle.
  void startHost() {
    host_.reset();
    host_ = std::make_unique<DesktopHost>(scheduler_);
    run(tk::seconds(1));
  }

  // Moves time on by `span` one display frame at a time, letting Qt deliver
  // the window's geometry and paint events between frames.
  void run(tk::Duration span) {
    constexpr tk::Duration kStep = tk::FrameScheduler::kFrameInterval;
    for (tk::Duration done{0}; done < span; done += kStep) {
      QCoreApplication::processEvents();
      scheduler_.advance(kStep);
    }
    QCoreApplication::processEvents();
  }

  MainPanelWindow& panel() { return host_->panel(); }
  tk::ViewController& view() { return host_->view(); }

  // What a person sees of the panel: a black surface with rounded corners
  // over a clear window, painted at the window's size.
  void expectPaintedAs(const char* state, QSizeF size) {
    SCOPED_TRACE(state);
    EXPECT_EQ(QSizeF(view().size()), size);
    const QImage image = view().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(QSizeF(image.size()), size * view().devicePixelRatioF());
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
  }

  // An outside press folds the card back into the pill and gives up the keyboard.
  void expectOutsidePressCollapses() {
    host_->pressOutside(screen_);
    run(tk::milliseconds(500));
    EXPECT_EQ(panel().frame(), hangingFrame(screen_, kPill));
    EXPECT_FALSE(panel().isInteractive());
  }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_{scheduler_};
  const platform::Screen screen_{platform::QtScreens(scheduler_).mainScreen().value()};
  std::unique_ptr<DesktopHost> host_;
};

TEST_F(ShellInHostTest, StartsAsTheCollapsedPillUnderTheTopInset) {
  ASSERT_TRUE(view().engine().errorString().isEmpty()) << view().engine().errorString().toStdString();
  EXPECT_EQ(panel().frame(), hangingFrame(screen_, kPill));
  EXPECT_TRUE(panel().window().isVisible());
  EXPECT_FALSE(panel().isInteractive());
  expectPaintedAs("collapsed", kPill);
}

TEST_F(ShellInHostTest, HoverAndTapGrowTheCardAndAnOutsidePressFoldsIt) {
  hoverMiddle(view());
  run(tk::milliseconds(200));
  // Hovering alone keeps the pill's frame.
  EXPECT_EQ(panel().frame(), hangingFrame(screen_, kPill));

  tapMiddle(view());
  run(tk::milliseconds(100));
  const QRectF midway = panel().frame();
  EXPECT_GT(midway.width(), kPill.width());
  EXPECT_LT(midway.width(), kCard.width());

  run(tk::milliseconds(400));
  EXPECT_EQ(panel().frame(), hangingFrame(screen_, kCard));
  EXPECT_TRUE(panel().isInteractive());
  expectPaintedAs("expanded", kCard);

  // A press on the panel itself is not an outside press.
  host_->desktop.mouseMonitor().injectPress(panel().frame().center());
  run(tk::milliseconds(500));
  EXPECT_EQ(panel().frame(), hangingFrame(screen_, kCard));

  expectOutsidePressCollapses();
  expectPaintedAs("collapsed again", kPill);
}

// The host resizes the window and Qt paints it at once, before any frame of
// the UI layer's own: the content must already be laid out at the new size.
TEST_F(ShellInHostTest, EveryPaintedFrameIsLaidOutAtTheWindowsSize) {
  PaintedFrames painted;
  startHost();
  const std::string pill = PaintedFrames::text(kPill), card = PaintedFrames::text(kCard);
  const auto firstPill = std::find_if(painted.frames.begin(), painted.frames.end(),
                                      [&](const PaintedFrames::Frame& frame) { return frame.window == pill; });
  ASSERT_NE(firstPill, painted.frames.end());
  EXPECT_EQ(firstPill->layout, pill) << "the first frame at the pill's size";

  tapMiddle(view());
  run(tk::milliseconds(500));
  ASSERT_EQ(panel().frame(), hangingFrame(screen_, kCard));
  expectOutsidePressCollapses();
  std::size_t resized = 0;
  for (std::size_t i = 0; i < painted.frames.size(); ++i) {
    const PaintedFrames::Frame& frame = painted.frames[i];
    EXPECT_EQ(frame.layout, frame.window) << "frame " << i;
    if (frame.window != pill && frame.window != card) ++resized;
  }
  EXPECT_GT(resized, 4u) << "frames painted while the window grew and shrank";
}

TEST_F(ShellInHostTest, AHostStartedAgainInTheSameProcessStillHearsOutsidePresses) {
  // The new engine loads the UI layer again, on a messenger of its own.
  startHost();
  EXPECT_EQ(panel().frame(), hangingFrame(screen_, kPill));
  tapMiddle(view());
  run(tk::milliseconds(500));
  ASSERT_EQ(panel().frame(), hangingFrame(screen_, kCard));

  expectOutsidePressCollapses();
}

// Processes Qt events until `condition` holds or a generous cap runs out.
bool waitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The whole road on the process's real scheduler and Qt timers, as the program runs it.
TEST(ShellInHostOnRealTimeTest, StartsCollapsedGrowsOnATapAndFoldsOnAnOutsidePress) {
  tk::FrameScheduler::instance().reset();
  DesktopHost host(tk::Scheduler::instance());
  MainPanelWindow& panel = host.panel();
  const platform::Screen screen = platform::QtScreens().mainScreen().value();

  EXPECT_TRUE(waitFor([&] { return panel.frame() == hangingFrame(screen, kPill); })) << "start-up";

  hoverMiddle(host.view());
  tapMiddle(host.view());
  EXPECT_TRUE(waitFor([&] { return panel.frame() == hangingFrame(screen, kCard) && panel.isInteractive(); }))
      << "expansion";

  host.pressOutside(screen);
  EXPECT_TRUE(waitFor([&] { return panel.frame() == hangingFrame(screen, kPill) && !panel.isInteractive(); }))
      << "collapse";
  tk::FrameScheduler::instance().reset();
}

// What waits for the first frame runs once the pill the UI layer asked for
// has been painted, on a later turn, long before the longest wait is over.
TEST(ShellInHostFirstFrameTest, WorkAfterTheFirstFrameRunsOnceThePillIsPainted) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  tk::FrameScheduler::instance().reset();
  {
    PaintedFrames painted;
    DesktopHost host(scheduler);
    std::vector<PaintedFrames::Frame> paintedBeforeTheWork;
    int runs = 0;
    tk::MonoTime ranAt{};
    host.panel().afterFirstFrame([&] {
      ++runs;
      ranAt = scheduler.monotonicNow();
      paintedBeforeTheWork = painted.frames;
    });
    const tk::MonoTime start = scheduler.monotonicNow();
    for (int step = 0; step < 120; ++step) {
      QCoreApplication::processEvents();
      scheduler.advance(tk::FrameScheduler::kFrameInterval);
    }
    ASSERT_EQ(runs, 1);
    EXPECT_LT(ranAt - start, MainPanelWindow::kLongestFirstFrameWait / 2);
    ASSERT_FALSE(paintedBeforeTheWork.empty());
    EXPECT_EQ(paintedBeforeTheWork.back().window, PaintedFrames::text(kPill));
    EXPECT_EQ(paintedBeforeTheWork.back().layout, PaintedFrames::text(kPill));
  }
  tk::FrameScheduler::instance().reset();
}

}  // namespace
}  // namespace runner

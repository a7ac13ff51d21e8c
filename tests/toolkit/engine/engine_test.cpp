/*
 * Checks the loading of the UI library and the widget that shows a root view. The engine tests
 * load real files under a manual scheduler and play the host's part over a method channel. The
 * view controller tests put a recording root in place of the UI, send Qt events to the widget and
 * compare what the root was told. For painting and the cursor the flow is reversed: the root
 * states a damaged rectangle or a shape, and the widget has to follow it.
 */
#include "toolkit/engine/engine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>
#include <QResizeEvent>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/channels/method_channel.h"

namespace tk {
namespace {

// Resolves the link to the running program and takes its folder, so the result does not depend on
// the working directory.
QString besideTheTests(const char* file) {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/" + file;
}

TEST(EngineTest, LoadsTheUiLayerWhichAsksTheHostForTheNotchGeometry) {
  ManualScheduler scheduler;
  ScopedScheduler scoped(scheduler);
  std::vector<std::string> hostCalls;
  Engine engine(scheduler);
  MethodChannel window(engine.hostMessenger(), "marovell/window");
  // Plays the host. It is installed before the library is loaded, so the UI layer's first request
  // already finds an answer.
  window.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
    hostCalls.push_back(call.method);
    result.success(mapOf({{"screenWidth", 1512.0},
                          {"screenHeight", 982.0},
                          {"safeAreaTop", 32.0},
                          {"menuBarHeight", 37.0},
                          {"backingScaleFactor", 2.0}}));
  });

  EXPECT_EQ(Engine::defaultAppPath(), besideTheTests("libApp.so"));
  ASSERT_TRUE(engine.loadApp()) << engine.errorString().toStdString();
  scheduler.runPending();
  // An assertion rather than an expectation, because front() on an empty vector is undefined.
  ASSERT_FALSE(hostCalls.empty());
  EXPECT_EQ(hostCalls.front(), "notchGeometry");
  // Counts afresh at each call, so the same check serves before and after the second load.
  const auto geometryCalls = [&] { return std::count(hostCalls.begin(), hostCalls.end(), "notchGeometry"); };
  EXPECT_EQ(geometryCalls(), 1);

  // A second load neither reloads nor restarts the UI layer.
  EXPECT_TRUE(engine.loadApp());
  scheduler.runPending();
  EXPECT_EQ(geometryCalls(), 1);
}

TEST(EngineTest, UnloadableLibrariesGiveFalseWithAReason) {
  const QString cases[] = {
      QStringLiteral("/nonexistent/folder/libApp.so"),
      QStringLiteral("libApp.so"),                // bare names would be searched for
      QStringLiteral("relative/libApp.so"),       // so would paths from the working directory
      besideTheTests("libtoolkit.so"),            // a library without the entry
      QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),  // not a library
  };
  ManualScheduler scheduler;
  ScopedScheduler scoped(scheduler);
  for (const auto& path : cases) {
    SCOPED_TRACE(path.toStdString());
    // A fresh engine for each path, so that an error left by one case can't satisfy the next.
    Engine engine(scheduler);
    EXPECT_FALSE(engine.loadApp(path));
    EXPECT_FALSE(engine.errorString().isEmpty());
    EXPECT_EQ(engine.rootView(), nullptr);
  }
}

// Records what the view controller forwards.
class RecordingRoot final : public RootView {
 public:
  // Keeps the callback so that a test can ask for a repaint as a real root would, even after the
  // controller is gone.
  void attach(std::function<void()> requestRepaint) override {
    ++attachCount;
    repaint = std::move(requestRepaint);
  }
  void setSize(QSizeF logicalSize, double devicePixelRatio) override {
    size = logicalSize;
    ratio = devicePixelRatio;
  }
  // Draws nothing. The clip has to be read here, while the painter is active on the widget.
  void paint(QPainter& painter) override {
    ++paintCount;
    // What the widget repaints reaches the painter as its system clip.
    painted = painter.paintEngine()->systemClip().boundingRect();
  }
  // An empty rectangle makes the controller repaint the whole widget.
  QRectF damagedRect() const override { return damage; }
  void handlePointer(const PointerEvent& event) override { pointers.push_back(event); }
  void handleKey(const KeyEvent& event) override { keys.push_back(event); }
  std::optional<Qt::CursorShape> cursor() const override { return shape; }

  std::optional<Qt::CursorShape> shape;
  int attachCount = 0;
  int paintCount = 0;
  QRectF damage;
  QRect painted;
  std::function<void()> repaint;
  QSizeF size;
  // Zero until setSize() runs, so a positive value shows that a ratio was passed on.
  double ratio = 0;
  std::vector<PointerEvent> pointers;
  std::vector<KeyEvent> keys;
};

class ViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes an application only when the program has none, since Qt allows one at a time. A
    // QCoreApplication without widget support can't be replaced from here, so in that case the
    // test is skipped.
    if (!QCoreApplication::instance()) {
      // Has to come before the QApplication, which picks its platform plugin while it is
      // constructed.
      if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      app_ = std::make_unique<QApplication>(argc_, argv_);
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      GTEST_SKIP() << "widgets need a QApplication";
    }
    // The path can't be loaded, which leaves the recording root as the only content.
    controller_ = std::make_unique<ViewController>(nullptr, QStringLiteral("/nonexistent/libApp.so"));
    controller_->engine().setRootView(root_);
  }
  // The widget has to be destroyed before the application. After a skip both pointers may be null,
  // and resetting them is harmless.
  void TearDown() override {
    controller_.reset();
    app_.reset();
  }

  // sendEvent() delivers before it returns, so a test can check the root straight away without
  // running an event loop.
  void send(QEvent& event) { QCoreApplication::sendEvent(controller_.get(), &event); }
  // `button` is the one that changed and `held` are those down after the event, so a release of
  // the only button passes none as held.
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, controller_->mapToGlobal(at), button, held, Qt::NoModifier);
    send(event);
  }
  void key(QEvent::Type type, bool autoRepeat) {
    QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
    send(event);
  }

  // QApplication keeps references to argc and argv for as long as it lives, so they are members
  // declared ahead of it and not locals of SetUp().
  int argc_ = 1;
  char arg0_[16] = "engine_test";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QApplication> app_;
  // Shared with the engine, so the root and the callback it stored survive the controller's
  // destruction.
  std::shared_ptr<RecordingRoot> root_ = std::make_shared<RecordingRoot>();
  std::unique_ptr<ViewController> controller_;
};

TEST_F(ViewControllerTest, ForwardsSizePointerAndKeys) {
  EXPECT_EQ(root_->attachCount, 1);
  EXPECT_TRUE(controller_->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(controller_->hasMouseTracking());

  QResizeEvent resize(QSize(253, 41), QSize());
  send(resize);
  EXPECT_EQ(root_->size, QSizeF(253, 41));
  EXPECT_GT(root_->ratio, 0);

  mouse(QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
  mouse(QEvent::MouseButtonPress, {10, 5}, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, {12, 5}, Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, {12, 5}, Qt::LeftButton, Qt::NoButton);
  QEvent leave(QEvent::Leave);
  send(leave);

  using K = PointerEvent::Kind;
  // The number is the set of buttons still held after the event. That is why the release carries
  // 0, and why the same Qt move event is a hover with nothing held and a move with the left button
  // down.
  const std::vector<std::pair<K, int>> expected = {
      {K::hover, 0}, {K::down, Qt::LeftButton}, {K::move, Qt::LeftButton}, {K::up, 0}, {K::exit, 0}};
  ASSERT_EQ(root_->pointers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(root_->pointers[i].kind, expected[i].first);
    EXPECT_EQ(root_->pointers[i].buttons, expected[i].second);
  }
  EXPECT_EQ(root_->pointers[1].position, QPointF(10, 5));

  // Four Qt events become three: the auto-repeat release is dropped and the auto-repeat press
  // turns into a repeat, so the root sees one release, at the real end.
  key(QEvent::KeyPress, false);
  key(QEvent::KeyRelease, true);  // Qt's half of an auto-repeat pair
  key(QEvent::KeyPress, true);
  key(QEvent::KeyRelease, false);
  std::vector<KeyEvent::Kind> kinds;
  for (const auto& k : root_->keys) kinds.push_back(k.kind);
  EXPECT_EQ(kinds, (std::vector{KeyEvent::Kind::down, KeyEvent::Kind::repeat, KeyEvent::Kind::up}));
  EXPECT_EQ(root_->keys[0].key, Qt::Key_Escape);
}

TEST_F(ViewControllerTest, RepaintsOnlyTheRectangleTheRootSaysChanged) {
  controller_->resize(200, 100);
  controller_->show();
  // Lets the paints caused by showing the widget finish first, so that they are not counted below.
  QCoreApplication::processEvents();
  struct Case {
    QRectF damage;
    QRect painted;
  };
  // The second case spans 10.5 to 40.5 across and 20.25 to 35.25 down. Rounded outwards that is 10
  // to 41 and 20 to 36, so 31 by 16 pixels.
  for (const Case& c : {Case{QRectF(10, 20, 30, 15), QRect(10, 20, 30, 15)},
                        Case{QRectF(10.5, 20.25, 30, 15), QRect(10, 20, 31, 16)},  // whole pixels around it
                        Case{QRectF(), QRect(0, 0, 200, 100)}}) {
    root_->damage = c.damage;
    const int before = root_->paintCount;
    root_->repaint();
    QCoreApplication::processEvents();
    // Exactly one more paint: the request itself is served once, when the events are processed.
    EXPECT_EQ(root_->paintCount, before + 1);
    EXPECT_EQ(root_->painted, c.painted);
  }
}

TEST_F(ViewControllerTest, RepaintRequestOutlivingTheControllerDoesNothing) {
  ASSERT_TRUE(root_->repaint);
  root_->repaint();
  // The root still holds the callback it was given by this controller. Calling it now must not
  // touch the destroyed widget.
  controller_.reset();
  root_->repaint();
}

TEST_F(ViewControllerTest, EachRootIsAttachedOnceAndOnlyTheCurrentOneHearsInput) {
  // Setting the root that is already current does not attach it again.
  controller_->engine().setRootView(root_);
  EXPECT_EQ(root_->attachCount, 1);

  auto next = std::make_shared<RecordingRoot>();
  controller_->engine().setRootView(next);
  EXPECT_EQ(next->attachCount, 1);
  mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(next->pointers.size(), 1u);
  EXPECT_TRUE(root_->pointers.empty());
}

TEST_F(ViewControllerTest, ForwardsWheelAndTouchpadAsScrollDeltasTowardsTheContentsEnd) {
  struct Case {
    const char* name;
    QPoint pixelDelta, angleDelta;
    QPointF scrollDelta;
  };
  // The sign flips, since Qt counts rolling away from the user as positive. A notch is 120 units
  // and scrolls 48, so -60 gives 24. Pixel deltas win where present: the last case gives 30, while
  // its angle of -90 would give 36.
  const std::vector<Case> cases = {
      {"one wheel notch away from the user scrolls up", {}, {0, 120}, {0, -48}},
      {"half a notch towards the user scrolls down", {}, {0, -60}, {0, 24}},
      {"a touchpad swipe up moves content by its pixels", {0, -30}, {0, -90}, {0, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so a size of 1 means that this wheel event produced exactly one
    // pointer event.
    root_->pointers.clear();
    const QPointF at(20, 10);
    QWheelEvent event(at, controller_->mapToGlobal(at), c.pixelDelta, c.angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    send(event);
    ASSERT_EQ(root_->pointers.size(), 1u);
    EXPECT_EQ(root_->pointers[0].kind, PointerEvent::Kind::scroll);
    EXPECT_EQ(root_->pointers[0].position, at);
    EXPECT_EQ(root_->pointers[0].scrollDelta, c.scrollDelta);
  }
}

TEST_F(ViewControllerTest, ShowsTheCursorTheRootAsksForAndOtherwiseLeavesItToTheWindow) {
  QWidget window;
  window.setCursor(Qt::CrossCursor);
  controller_->setParent(&window);
  controller_->resize(40, 20);

  root_->shape = Qt::PointingHandCursor;
  mouse(QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(controller_->cursor().shape(), Qt::PointingHandCursor);

  // A frame under a still pointer: the paint that shows it picks the new shape up.
  root_->shape = Qt::ClosedHandCursor;
  const int paints = root_->paintCount;
  // grab() paints the widget at once, with no mouse event involved, so the new shape can only have
  // been picked up by painting.
  controller_->grab();
  EXPECT_GT(root_->paintCount, paints);
  EXPECT_EQ(controller_->cursor().shape(), Qt::ClosedHandCursor);

  // Without a shape from the root the widget gives up its own cursor, and Qt then reports the
  // parent's cross.
  root_->shape.reset();
  mouse(QEvent::MouseMove, {30, 6}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(controller_->cursor().shape(), Qt::CrossCursor);
  // A QWidget deletes its children, and this one is owned by controller_, so it must be detached
  // before `window` goes out of scope. The checks above are expectations so that a failure still
  // reaches this line.
  controller_->setParent(nullptr);
}

}  // namespace
}  // namespace tk

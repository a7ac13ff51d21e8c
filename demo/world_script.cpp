#include "demo/world_script.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include "demo/card_click.h"
#include "toolkit/engine/view_root.h"

namespace demo {

WorldScript::WorldScript(tk::Scheduler& scheduler, platform::Logger& logger)
    : scheduler_(scheduler), logger_(logger) {}

void WorldScript::add(WorldFact fact) { facts_.push_back(std::move(fact)); }

void WorldScript::start() {
  for (const WorldFact& fact : facts_) {
    timers_.push_back(tk::Timer::singleShot(
        fact.at,
        [this, &fact] {
          if (!fact.describe) logger_.log("World: " + fact.description);
          if (fact.happen) fact.happen();
          if (fact.describe) logger_.log("World: " + fact.describe());
        },
        scheduler_));
  }
}

namespace {

void sendKey(QWidget& view, QEvent::Type type, int key) {
  const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
  QKeyEvent event(type, key, Qt::NoModifier, text);
  QApplication::sendEvent(&view, &event);
}

// A system-defined event of the auxiliary control buttons, as the keyboard's
// media keys arrive: the key's code in the upper half of the first data
// word, its state (0x0A down, 0x0B up) in the byte below.
platform::InputEvent mediaKeyEvent(std::int64_t keyCode, bool down) {
  constexpr std::int16_t kAuxiliaryControlButtons = 8;
  return {.type = platform::kEventTypeSystemDefined,
          .subtype = kAuxiliaryControlButtons,
          .data1 = (keyCode << 16) | ((down ? 0x0A : 0x0B) << 8)};
}

// The user's pointer reaches the panel through the window system, as a real
// one does, whatever the desktop: the window under it gets the event, and a
// press holds the application's button state (a drag out of the panel needs
// it). The window system drops a move to where the pointer already is, so a
// pointer that rests on a point comes back to it only after it has left.
void sendPointer(World& world, QEvent::Type type, QPointF at) {
  QWidget* view = world.panel.hostViewController();
  QWindow* window = view != nullptr ? view->window()->windowHandle() : nullptr;
  if (window == nullptr) return;
  const QPoint point = view->mapTo(view->window(), at.toPoint());
  if (type == QEvent::MouseButtonPress) {
    QTest::mousePress(window, Qt::LeftButton, {}, point);
  } else if (type == QEvent::MouseButtonRelease) {
    QTest::mouseRelease(window, Qt::LeftButton, {}, point);
  } else {
    QTest::mouseMove(window, point);
  }
}

}  // namespace

void World::movePointer(QPointF at) { sendPointer(*this, QEvent::MouseMove, at); }

void World::pressPointer(QPointF at) {
  buttonHeld = true;
  sendPointer(*this, QEvent::MouseButtonPress, at);
}

void World::releasePointer(QPointF at) {
  buttonHeld = false;
  sendPointer(*this, QEvent::MouseButtonRelease, at);
}

void World::tapPanel(QPointF at) {
  movePointer(at);
  pressPointer(at);
  releasePointer(at);
}

QPointF World::panelCentre() const {
  const auto* view = panel.hostViewController();
  return view ? QRectF(view->rect()).center() : QPointF();
}

void World::pointerLeavesPanel() {
  QWidget* view = panel.hostViewController();
  QWindow* window = view != nullptr ? view->window()->windowHandle() : nullptr;
  if (window == nullptr) return;
  // The pointer crosses the panel's edge downwards, back to the desktop: the
  // window system tells the window that it left, then reports where it went,
  // over no window of the program's. Qt's own test moves would stop short of
  // the edge.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window, &leave);
  const QPoint away = view->mapTo(view->window(), QPoint(view->width() / 2, view->height() + kPointerAwayDistance));
  QTest::lastMouseTimestamp += 1;
  qt_handleMouseEvent(window, away, window->mapToGlobal(away), Qt::NoButton, Qt::NoButton, QEvent::MouseMove,
                      Qt::NoModifier, QTest::lastMouseTimestamp);
}

bool World::tapPanelControl(const QString& label) {
  auto* view = panel.hostViewController();
  const auto root = view ? std::dynamic_pointer_cast<tk::ViewRoot>(view->engine().rootView()) : nullptr;
  const auto centre = root ? controlCentre(root->semantics(), label, true) : std::nullopt;
  if (!centre) return false;
  tapPanel(*centre);
  return true;
}

void World::pressKey(int key) {
  if (auto* view = panel.hostViewController()) sendKey(*view, QEvent::KeyPress, key);
}

void World::releaseKey(int key) {
  if (auto* view = panel.hostViewController()) sendKey(*view, QEvent::KeyRelease, key);
}

void World::typeKey(int key) {
  pressKey(key);
  releaseKey(key);
}

void World::pressPlayPauseKey() {
  constexpr std::int64_t kPlayPause = 16;
  (void)eventMonitors.deliver(mediaKeyEvent(kPlayPause, true));
  (void)eventMonitors.deliver(mediaKeyEvent(kPlayPause, false));
}

void addHostFacts(WorldScript& script, World& world) {
  script.add({tour::kDashboardAtRest + tk::seconds(2), "the user clicks on the desktop, outside the panel", [&world] {
                const QRectF panel = world.panel.frame();
                world.mouseMonitor.injectPress(QPointF(panel.x() - 200, panel.y() - 200));
              }});
  script.add({tour::kDashboardAtRest + tk::seconds(4), "the user clicks on the panel itself (nothing is reported)",
              [&world] { world.mouseMonitor.injectPress(world.panel.frame().center()); }});
}

void addAllFacts(WorldScript& script, World& world) {
  addHostFacts(script, world);
  addStatusFacts(script, world);
  addClockFacts(script, world);
  addDashboardFacts(script, world);
  addNowPlayingFacts(script, world);
  addPrivacyFacts(script, world);
  addFileSourceFacts(script, world);
  addCallFacts(script, world);
  addMediaSessionFacts(script, world);
  addLockScreenFacts(script, world);
}

}  // namespace demo

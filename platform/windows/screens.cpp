/*
 * Converts screen rectangles and points between Qt's top-left coordinates and bottom-left ones,
 * and supplies the screen list from two sources. One holds a list set by its caller and notifies
 * at once; the other reads Qt afresh on each query and keeps no copy. Qt's signals all lead to one
 * zero-delay timer, and its callback notifies the listeners, who then query the screens again.
 */
#include "platform/windows/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

double primaryBottom(const QRectF& primary) { return primary.y() + primary.height(); }

Screen screenFrom(const QScreen& screen, const QRectF& primary) {
  Screen s;
  s.frame = toBottomLeft(QRectF(screen.geometry()), primary);
  s.visibleFrame = toBottomLeft(QRectF(screen.availableGeometry()), primary);
  s.safeAreaTop = 0;
  s.backingScaleFactor = screen.devicePixelRatio();
  return s;
}

}  // namespace

// The y axis flips, so the rectangle's lower edge in Qt becomes its origin. With a primary of 1920
// by 1080 at (0, 0), a rectangle at y 100 and 200 high gets y = 1080 - 300 = 780.
QRectF toBottomLeft(const QRectF& r, const QRectF& primary) {
  return QRectF(r.x() - primary.x(), primaryBottom(primary) - (r.y() + r.height()), r.width(), r.height());
}

// The y formula is its own inverse: 1080 - (780 + 200) gives back 100. Only the sign of the x
// offset differs from toBottomLeft.
QRectF toTopLeft(const QRectF& r, const QRectF& primary) {
  return QRectF(r.x() + primary.x(), primaryBottom(primary) - (r.y() + r.height()), r.width(), r.height());
}

// A point has no height to subtract, so it must not go through the rectangle formula with a size
// left in.
QPointF toBottomLeft(const QPointF& p, const QRectF& primary) {
  return QPointF(p.x() - primary.x(), primaryBottom(primary) - p.y());
}

QPointF toTopLeft(const QPointF& p, const QRectF& primary) {
  return QPointF(p.x() + primary.x(), primaryBottom(primary) - p.y());
}

// --- SimulatedScreens ---

Screen SimulatedScreens::makeScreen(double width, double height, double menuBarHeight, double notchHeight,
                                    double scale, QPointF origin) {
  Screen s;
  s.frame = QRectF(origin, QSizeF(width, height));
  // With the origin at the bottom, lowering the height alone takes the strip off the top: 900 high
  // with a bar of 24 leaves the visible top at 876.
  s.visibleFrame = QRectF(origin, QSizeF(width, height - menuBarHeight));
  s.safeAreaTop = notchHeight;
  s.backingScaleFactor = scale;
  return s;
}

void SimulatedScreens::setScreens(std::vector<Screen> screens) {
  // The list is replaced before the notification, so a listener that queries the screens sees the
  // new ones.
  screens_ = std::move(screens);
  listeners_.notify();
}

std::optional<Screen> SimulatedScreens::mainScreen() const {
  if (screens_.empty()) return std::nullopt;
  return screens_.front();
}

Subscription SimulatedScreens::observeParametersChanged(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

// --- QtScreens ---

QtScreens::QtScreens(tk::Scheduler& scheduler) : scheduler_(scheduler) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without a GUI application there are no signals to connect, so no change is ever reported.
  if (app == nullptr) return;
  // context_ is the receiver, so these connections end with this object and the lambdas cannot
  // outlive it.
  QObject::connect(app, &QGuiApplication::screenAdded, &context_, [this](QScreen* screen) {
    watchScreen(screen);
    screensChanged();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, &context_, [this](QScreen*) { screensChanged(); });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, &context_, [this](QScreen*) { screensChanged(); });
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
}

QtScreens::~QtScreens() = default;

void QtScreens::watchScreen(QScreen* screen) {
  QObject::connect(screen, &QScreen::geometryChanged, &context_, [this] { screensChanged(); });
  QObject::connect(screen, &QScreen::availableGeometryChanged, &context_, [this] { screensChanged(); });
  QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, &context_, [this] { screensChanged(); });
  QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, &context_, [this] { screensChanged(); });
}

void QtScreens::screensChanged() {
  // A timer already waiting covers this change too, since listeners read the state only when it
  // fires.
  if (pending_.isActive()) return;
  pending_ = tk::Timer::singleShot(
      tk::Duration(0),
      [this] {
        // Cleared before notifying, so a change signalled while the listeners run can arm a new
        // timer.
        pending_.cancel();
        listeners_.notify();
      },
      scheduler_);
}

QRectF QtScreens::primaryGeometry() {
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? QRectF(primary->geometry()) : QRectF();
}

std::optional<Screen> QtScreens::mainScreen() const {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return std::nullopt;
  return screenFrom(*primary, QRectF(primary->geometry()));
}

std::vector<Screen> QtScreens::screens() const {
  std::vector<Screen> result;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return result;
  // One reference serves all the screens, which keeps their relative places. A 1280 by 1024 screen
  // whose top lines up with a 1080-high primary gets y = 1080 - 1024 = 56.
  const QRectF reference(primary->geometry());
  result.push_back(screenFrom(*primary, reference));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) result.push_back(screenFrom(*screen, reference));
  }
  return result;
}

Subscription QtScreens::observeParametersChanged(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

}  // namespace platform

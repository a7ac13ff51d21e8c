#include "toolkit/engine/engine.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibrary>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cstdio>

namespace tk {

// The loaded UI layer. The library is never unloaded: its code stays
// referenced by the root view, channel handlers and queued tasks it created.
struct Engine::Library {
  QLibrary library;
  AppEntryFunction entry{nullptr};
};

Engine::Engine(Scheduler& scheduler) : scheduler_(scheduler), bus_(scheduler) {}

Engine::~Engine() = default;

QString Engine::defaultAppPath() {
  // Only the executable's own folder: never the working directory or a
  // search path, so no other libApp.so can be slipped in.
  const QString folder = QCoreApplication::instance()
                             ? QCoreApplication::applicationDirPath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  return folder + QStringLiteral("/libApp.so");
}

bool Engine::loadApp(const QString& libraryPath) {
  if (library_) return true;
  // A bare or relative name would make the loader search the working
  // directory and the library path; only an existing file by absolute path loads.
  if (!QDir::isAbsolutePath(libraryPath)) {
    error_ = QStringLiteral("Not an absolute library path: %1").arg(libraryPath);
    return false;
  }
  if (!QFileInfo(libraryPath).isFile()) {
    error_ = QStringLiteral("No UI library at %1").arg(libraryPath);
    return false;
  }
  auto loaded = std::make_unique<Library>();
  loaded->library.setFileName(libraryPath);
  if (!loaded->library.load()) {
    error_ = loaded->library.errorString();
    return false;
  }
  loaded->entry = reinterpret_cast<AppEntryFunction>(loaded->library.resolve(kAppEntrySymbol));
  if (!loaded->entry) {
    error_ = QStringLiteral("%1 has no entry %2").arg(libraryPath, QString::fromLatin1(kAppEntrySymbol));
    return false;
  }
  error_.clear();
  library_ = std::move(loaded);
  library_->entry(this);
  return true;
}

void Engine::setRootView(std::shared_ptr<RootView> root) {
  // A root is attached once; installing the current one again changes nothing.
  if (root == root_) return;
  root_ = std::move(root);
  if (rootListener_) rootListener_();
}

ViewController::ViewController(QWidget* parent, const QString& libraryPath)
    : QWidget(parent), engine_(std::make_unique<Engine>()) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  engine_->setRootViewListener([this] { attachRoot(); });
  if (!engine_->loadApp(libraryPath)) {
    // Keep running with an empty view: the host still works without its UI.
    std::fprintf(stderr, "Engine: cannot load the UI layer: %s\n", qPrintable(engine_->errorString()));
  }
}

ViewController::~ViewController() {
  // The root view may outlive this widget; its repaint callback checks for that.
  engine_->setRootViewListener(nullptr);
}

void ViewController::attachRoot() {
  const auto root = engine_->rootView();
  if (root) {
    root->attach([self = QPointer<ViewController>(this)] {
      if (self) self->update();
    });
    root->setSize(QSizeF(size()), devicePixelRatioF());
  } else {
    update();  // clear what the previous root drew
  }
}

void ViewController::paintEvent(QPaintEvent*) {
  const auto root = engine_->rootView();
  if (!root) return;
  QPainter painter(this);
  root->paint(painter);
  // A frame may have moved or changed the region under a still pointer.
  applyCursor();
}

void ViewController::resizeEvent(QResizeEvent* event) {
  if (const auto root = engine_->rootView()) root->setSize(QSizeF(event->size()), devicePixelRatioF());
}

namespace {

void forwardPointer(const std::shared_ptr<RootView>& root, PointerEvent::Kind kind, QPointF position, int buttons,
                    QPointF scrollDelta = {}) {
  if (root) root->handlePointer(PointerEvent{kind, position, buttons, scrollDelta});
}

// How far a wheel notch moves content: three lines of text.
constexpr double kWheelNotchPixels = 48.0;

// Touchpads report pixels; wheels report eighths of a degree, 120 to a
// notch. Both are positive when the content should come down into view, the
// opposite of the scroll delta.
QPointF scrollDeltaOf(const QWheelEvent& event) {
  if (!event.pixelDelta().isNull()) return -QPointF(event.pixelDelta());
  return -QPointF(event.angleDelta()) / 120.0 * kWheelNotchPixels;
}

void forwardKey(const std::shared_ptr<RootView>& root, const QKeyEvent& event, KeyEvent::Kind kind) {
  if (root) root->handleKey(KeyEvent{kind, event.key(), event.text()});
}

}  // namespace

void ViewController::mousePressEvent(QMouseEvent* event) {
  forwardPointer(engine_->rootView(), PointerEvent::Kind::down, event->position(), int(event->buttons()));
  applyCursor();
}

void ViewController::mouseMoveEvent(QMouseEvent* event) {
  const int buttons = int(event->buttons());
  const auto kind = buttons == 0 ? PointerEvent::Kind::hover : PointerEvent::Kind::move;
  forwardPointer(engine_->rootView(), kind, event->position(), buttons);
  applyCursor();
}

void ViewController::mouseReleaseEvent(QMouseEvent* event) {
  forwardPointer(engine_->rootView(), PointerEvent::Kind::up, event->position(), int(event->buttons()));
  applyCursor();
}

void ViewController::leaveEvent(QEvent*) {
  forwardPointer(engine_->rootView(), PointerEvent::Kind::exit, QPointF(mapFromGlobal(QCursor::pos())), 0);
  applyCursor();
}

void ViewController::wheelEvent(QWheelEvent* event) {
  // Touchpads open and close a swipe with events that move nothing.
  const QPointF delta = scrollDeltaOf(*event);
  if (delta.isNull()) return;
  forwardPointer(engine_->rootView(), PointerEvent::Kind::scroll, event->position(), int(event->buttons()), delta);
  applyCursor();
}

void ViewController::applyCursor() {
  const auto root = engine_->rootView();
  const std::optional<Qt::CursorShape> shape = root ? root->cursor() : std::nullopt;
  if (!shape) {
    if (testAttribute(Qt::WA_SetCursor)) unsetCursor();
  } else if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != *shape) {
    setCursor(*shape);
  }
}

void ViewController::keyPressEvent(QKeyEvent* event) {
  forwardKey(engine_->rootView(), *event, event->isAutoRepeat() ? KeyEvent::Kind::repeat : KeyEvent::Kind::down);
}

void ViewController::keyReleaseEvent(QKeyEvent* event) {
  // Qt pairs every auto-repeated press with a release; only the last release
  // (not auto-repeated) means the key went up.
  if (event->isAutoRepeat()) return;
  forwardKey(engine_->rootView(), *event, KeyEvent::Kind::up);
}

}  // namespace tk

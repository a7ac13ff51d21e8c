#include "toolkit/engine/root_view_widget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>

namespace tk {

RootViewWidget::RootViewWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

RootViewWidget::~RootViewWidget() = default;

void RootViewWidget::setRootView(std::shared_ptr<RootView> root) {
  if (root == root_) return;
  root_ = std::move(root);
  if (root_) {
    // The root may outlive this widget; its repaint callback checks for that.
    // Only what changed is repainted; Qt keeps the rest of the window.
    root_->attach([self = QPointer<RootViewWidget>(this), weakRoot = std::weak_ptr<RootView>(root_)] {
      if (!self) return;
      const auto current = weakRoot.lock();
      const QRectF damaged = current ? current->damagedRect() : QRectF();
      if (damaged.isEmpty())
        self->update();
      else
        self->update(damaged.toAlignedRect());
    });
    root_->setSize(QSizeF(size()), devicePixelRatioF());
  } else {
    update();  // clear what the previous root drew
  }
}

void RootViewWidget::paintEvent(QPaintEvent* event) {
  if (!root_) return;
  // The ratio changes without a resize when the window moves to another
  // screen; the root lays out again before it is painted at it.
  root_->setSize(QSizeF(size()), devicePixelRatioF());
  QPainter painter(this);
  // Qt already keeps the paint to the damaged region; as the painter's own
  // clip the boxes see it too and leave out what lies elsewhere.
  painter.setClipRegion(event->region());
  root_->paint(painter);
  // A frame may have moved or changed the region under a still pointer.
  applyCursor();
}

void RootViewWidget::resizeEvent(QResizeEvent* event) {
  if (root_) root_->setSize(QSizeF(event->size()), devicePixelRatioF());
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

void RootViewWidget::mousePressEvent(QMouseEvent* event) {
  forwardPointer(root_, PointerEvent::Kind::down, event->position(), int(event->buttons()));
  applyCursor();
}

void RootViewWidget::mouseMoveEvent(QMouseEvent* event) {
  const int buttons = int(event->buttons());
  const auto kind = buttons == 0 ? PointerEvent::Kind::hover : PointerEvent::Kind::move;
  forwardPointer(root_, kind, event->position(), buttons);
  applyCursor();
}

void RootViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  forwardPointer(root_, PointerEvent::Kind::up, event->position(), int(event->buttons()));
  applyCursor();
}

void RootViewWidget::leaveEvent(QEvent*) {
  forwardPointer(root_, PointerEvent::Kind::exit, QPointF(mapFromGlobal(QCursor::pos())), 0);
  applyCursor();
}

void RootViewWidget::wheelEvent(QWheelEvent* event) {
  // Touchpads open and close a swipe with events that move nothing.
  const QPointF delta = scrollDeltaOf(*event);
  if (delta.isNull()) return;
  forwardPointer(root_, PointerEvent::Kind::scroll, event->position(), int(event->buttons()), delta);
  applyCursor();
}

void RootViewWidget::applyCursor() {
  const std::optional<Qt::CursorShape> shape = root_ ? root_->cursor() : std::nullopt;
  if (!shape) {
    if (testAttribute(Qt::WA_SetCursor)) unsetCursor();
  } else if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != *shape) {
    setCursor(*shape);
  }
}

void RootViewWidget::keyPressEvent(QKeyEvent* event) {
  forwardKey(root_, *event, event->isAutoRepeat() ? KeyEvent::Kind::repeat : KeyEvent::Kind::down);
}

void RootViewWidget::keyReleaseEvent(QKeyEvent* event) {
  // Qt pairs every auto-repeated press with a release; only the last release
  // (not auto-repeated) means the key went up.
  if (event->isAutoRepeat()) return;
  forwardKey(root_, *event, KeyEvent::Kind::up);
}

}  // namespace tk

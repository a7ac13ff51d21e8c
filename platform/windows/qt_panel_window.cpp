#include "platform/windows/qt_panel_window.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/windows/screens.h"

namespace platform {

namespace {

// Qt places windows on whole logical pixels, within the largest size a widget
// may have; a frame far beyond it (or not a number) must not overflow.
int wholePixels(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = QWIDGETSIZE_MAX;
  return static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

}  // namespace

class QtPanelWindow::Widget final : public QWidget {
 public:
  Widget() {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }

  std::function<bool()> keyPolicy;
  QStringList draggedTypes;
  DragDestination* destination{nullptr};
  // Guarded: the view may be destroyed by its owner while installed.
  QPointer<QWidget> content;

  // The drag-out under way, whose moves over the panel are reported.
  QObject* dragOutSource{nullptr};
  DragOutHandlers dragOutHandlers;
  bool dragOutInside{false};

  bool mayBecomeKey() const { return keyPolicy && keyPolicy(); }

  void reportDragOutInside(bool inside) {
    if (dragOutSource == nullptr || inside == dragOutInside) return;
    dragOutInside = inside;
    if (dragOutHandlers.movedInOrOut) dragOutHandlers.movedInOrOut(inside);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (dragOutSource != nullptr && event->source() == dragOutSource) reportDragOutInside(true);
    answer(event,
           [this](const DraggingInfo& info) { return destination->draggingEntered(info) == DragOperation::copy; });
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (dragOutSource != nullptr && event->source() == dragOutSource) reportDragOutInside(true);
    answer(event,
           [this](const DraggingInfo& info) { return destination->draggingUpdated(info) == DragOperation::copy; });
  }
  void dragLeaveEvent(QDragLeaveEvent* event) override {
    reportDragOutInside(false);
    QWidget::dragLeaveEvent(event);
  }
  void dropEvent(QDropEvent* event) override {
    answer(event, [this](const DraggingInfo& info) { return destination->performDragOperation(info); });
  }

 private:
  static DraggingInfo infoOf(const QDropEvent& event) {
    DraggingInfo info;
    if (event.mimeData() != nullptr) {
      info.types = pasteboardTypesOf(*event.mimeData());
      info.data = event.mimeData();
    }
    info.source = event.source();
    return info;
  }

  // Accepts the event as a copy when the destination takes a drag of a registered type.
  template <typename Takes>
  void answer(QDropEvent* event, Takes takes) {
    const DraggingInfo info = infoOf(*event);
    if (destination != nullptr && info.carriesAnyOf(draggedTypes) && takes(info)) {
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }
};

QtPanelWindow::QtPanelWindow(tk::Scheduler& scheduler, std::shared_ptr<CompositorPresence> presence)
    : widget_(std::make_unique<Widget>()),
      presence_(presence ? std::move(presence) : CompositorPresence::ofDisplay()),
      animator_(scheduler, [this](const QRectF& frame) { applyFrame(frame); }),
      scheduler_(scheduler) {
  frame_ = toBottomLeft(QRectF(widget_->geometry()), QtScreens::primaryGeometry());
  presenceChanges_ = presence_->observe([this] { updateMask(); });
}

QtPanelWindow::~QtPanelWindow() {
  animator_.stop();
  setContentView(nullptr);
}

QWidget& QtPanelWindow::widget() { return *widget_; }

QRectF QtPanelWindow::frame() const { return frame_; }

void QtPanelWindow::applyFrame(const QRectF& frame) {
  const bool resized = frame.size() != frame_.size();
  frame_ = frame;
  const QRectF qtRect = toTopLeft(frame, QtScreens::primaryGeometry());
  widget_->setGeometry(QRect(wholePixels(qtRect.x()), wholePixels(qtRect.y()), wholePixels(qtRect.width()),
                             wholePixels(qtRect.height())));
  // A move leaves the outline where it is in the window.
  if (resized) updateMask();
  widget_->update();
}

void QtPanelWindow::setOutline(WindowOutline outline) {
  outline_ = std::move(outline);
  updateMask();
}

void QtPanelWindow::updateMask() {
  // With a compositor the transparent pixels show what lies beneath, soft
  // edges and all; a mask would only make the edges hard.
  QRegion mask;
  if (outline_ && !presence_->isCompositing()) mask = outlineRegion(outline_(QSizeF(widget_->size())));
  // Each change of the mask is a request to the window system: none while
  // the outline stays as it was.
  if (mask == widget_->mask()) return;
  ++maskUpdates_;
  if (mask.isEmpty()) {
    widget_->clearMask();
  } else {
    widget_->setMask(mask);
  }
}

void QtPanelWindow::setFrame(const QRectF& frame) {
  animator_.stop();
  applyFrame(frame);
}

void QtPanelWindow::animateFrame(const QRectF& frame, tk::Duration duration, CubicCurve curve) {
  animator_.animate(frame_, frame, duration, curve);
}

void QtPanelWindow::configure(const PanelConfiguration& configuration) {
  configuration_ = configuration;
  Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool;
  if (configuration.nonActivating) flags |= Qt::WindowDoesNotAcceptFocus;
  if (!configuration.hasShadow) flags |= Qt::NoDropShadowWindowHint;
  if (configuration.level > 0) flags |= Qt::WindowStaysOnTopHint;
  if (ignoresMouse_) flags |= Qt::WindowTransparentForInput;
  // A window the window manager does not manage is on every workspace and
  // outside the task bar and the window cycle.
  if ((configuration.collectionBehavior & collection_behavior::kCanJoinAllSpaces) != 0 &&
      (configuration.collectionBehavior & collection_behavior::kIgnoresCycle) != 0) {
    flags |= Qt::BypassWindowManagerHint;
  }
  const bool wasVisible = widget_->isVisible();
  widget_->setWindowFlags(flags);
  widget_->setAttribute(Qt::WA_TranslucentBackground, !configuration.opaque && configuration.clearBackground);
  widget_->setAttribute(Qt::WA_NoSystemBackground, !configuration.opaque);
  widget_->setAutoFillBackground(configuration.opaque);
  if (widget_->content != nullptr) {
    widget_->content->setAttribute(Qt::WA_TranslucentBackground, configuration.clearContentBackground);
    widget_->content->setAutoFillBackground(!configuration.clearContentBackground);
  }
  if (wasVisible) widget_->show();
  // A window not deferred has its number at once, before it ever shows; made
  // last, with the translucency it is to have.
  if (!configuration.deferred) (void)widget_->winId();
}

void QtPanelWindow::setContentView(QWidget* view) {
  if (widget_->content == view) return;
  if (widget_->content != nullptr) {
    widget_->layout()->removeWidget(widget_->content);
    widget_->content->setParent(nullptr);
  }
  widget_->content = view;
  if (view != nullptr) {
    view->setParent(widget_.get());
    widget_->layout()->addWidget(view);
    view->show();
  }
}

QWidget* QtPanelWindow::contentView() const { return widget_->content; }

void QtPanelWindow::setKeyPolicy(std::function<bool()> canBecomeKey) { widget_->keyPolicy = std::move(canBecomeKey); }

bool QtPanelWindow::isKeyWindow() const { return widget_->isActiveWindow(); }

void QtPanelWindow::makeKeyWindow() {
  if (!widget_->mayBecomeKey()) return;
  if (QWindow* window = widget_->windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
  widget_->raise();
  widget_->activateWindow();
}

void QtPanelWindow::resignKeyWindow() {
  if (QWindow* window = widget_->windowHandle()) {
    window->setFlag(Qt::WindowDoesNotAcceptFocus, configuration_.nonActivating);
  }
  if (widget_->isActiveWindow()) QApplication::setActiveWindow(nullptr);
}

void QtPanelWindow::orderFront() {
  // A window being shown comes up in front already.
  if (!widget_->isVisible()) {
    widget_->show();
    return;
  }
  widget_->raise();
}

void QtPanelWindow::setAlpha(double alpha) {
  alpha_ = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
  // Where the window system has no window opacity (Wayland) this does
  // nothing; a translucent window whose view paints nothing stays unseen.
  widget_->setWindowOpacity(alpha_);
}

void QtPanelWindow::setIgnoresMouseEvents(bool ignores) {
  ignoresMouse_ = ignores;
  // The flag changes in place: setting the widget's flags the usual way
  // would hide a shown window.
  Qt::WindowFlags flags = widget_->windowFlags();
  flags.setFlag(Qt::WindowTransparentForInput, ignores);
  widget_->overrideWindowFlags(flags);
  if (QWindow* window = widget_->windowHandle()) window->setFlag(Qt::WindowTransparentForInput, ignores);
}

void QtPanelWindow::orderOut() { widget_->hide(); }

bool QtPanelWindow::isVisible() const { return widget_->isVisible(); }

std::int64_t QtPanelWindow::windowNumber() const {
  // Hiding keeps the native window, and with it the number.
  return static_cast<std::int64_t>(widget_->internalWinId());
}

void QtPanelWindow::registerForDraggedTypes(const QStringList& types) {
  widget_->draggedTypes = types;
  widget_->setAcceptDrops(!types.isEmpty());
}

void QtPanelWindow::setDragDestination(DragDestination* destination) { widget_->destination = destination; }

bool QtPanelWindow::hasCurrentEvent() const { return QGuiApplication::mouseButtons() != Qt::NoButton; }

bool QtPanelWindow::beginDragOut(DragOutItem item, QObject* source, DragOutHandlers handlers) {
  if (widget_->content == nullptr || !hasCurrentEvent() || widget_->dragOutSource != nullptr || source == nullptr) {
    return false;
  }
  widget_->dragOutSource = source;
  widget_->dragOutHandlers = std::move(handlers);
  widget_->dragOutInside = false;
  // A drag runs a nested loop until it ends: it begins on a later turn, so
  // the call that asked for it is answered first.
  scheduler_.scheduleOnce(tk::Duration(0), lifeGuard_.guard([this, item = std::move(item), source]() mutable {
    runDragOut(std::move(item), source);
  }));
  return true;
}

void QtPanelWindow::runDragOut(DragOutItem item, QObject* source) {
  DragOperation operation = DragOperation::none;
  // The button may have been let go meanwhile: then the drag ends unbegun.
  if (widget_->content != nullptr && hasCurrentEvent()) {
    auto* data = new QMimeData;
    if (item.file) {
      data->setUrls({localFileUrl(*item.file)});
    } else {
      data->setText(item.text);
      if (!item.rtf.isEmpty()) data->setData(QStringLiteral("text/rtf"), item.rtf);
      if (!item.html.isEmpty()) data->setHtml(QString::fromUtf8(item.html));
    }
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    const QSize size = item.frameSize.toSize();
    if (!item.image.isNull() && size.isValid() && !size.isEmpty()) {
      drag->setPixmap(QPixmap::fromImage(item.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
    const std::weak_ptr<void> alive = lifeGuard_.handle();
    const Qt::DropAction result = drag->exec(Qt::CopyAction, Qt::CopyAction);
    if (alive.expired()) return;
    if (result == Qt::CopyAction) operation = DragOperation::copy;
  }
  auto handlers = std::move(widget_->dragOutHandlers);
  widget_->dragOutHandlers = {};
  widget_->dragOutSource = nullptr;
  widget_->dragOutInside = false;
  if (handlers.ended) handlers.ended(operation);
}

}  // namespace platform

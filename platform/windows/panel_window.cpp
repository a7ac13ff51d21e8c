/*
 * Converts outlines to window masks and models a panel purely as state, with no real window. Frame
 * animations write back into the same frame that setFrame() sets. Incoming drags pass the
 * registered types before they reach the destination, and a drag-out dropped on the panel takes
 * that same path.
 */
#include "platform/windows/panel_window.h"

namespace platform {

QRegion outlineRegion(const QPainterPath& outline) {
  if (outline.isEmpty()) return {};
  return QRegion(outline.toFillPolygon().toPolygon(), outline.fillRule());
}

SimulatedPanelWindow::SimulatedPanelWindow(tk::Scheduler& scheduler, QRectF initialFrame)
    : frame_(initialFrame), animator_(scheduler, [this](const QRectF& frame) { frame_ = frame; }) {}

void SimulatedPanelWindow::setFrame(const QRectF& frame) {
  // Without this, the running animation's next step would overwrite the new frame.
  animator_.stop();
  frame_ = frame;
  ++frameSetCount_;
}

void SimulatedPanelWindow::animateFrame(const QRectF& frame, tk::Duration duration, CubicCurve curve) {
  // Starts from the current frame, so a call made during an animation continues from wherever that
  // one had got to.
  lastAnimation_ = Animation{frame_, frame, duration, curve};
  animator_.animate(frame_, frame, duration, curve);
}

void SimulatedPanelWindow::makeKeyWindow() {
  if (!keyPolicy_ || !keyPolicy_()) return;
  ++makeKeyCount_;
  isKey_ = true;
}

void SimulatedPanelWindow::resignKeyWindow() {
  ++resignKeyCount_;
  isKey_ = false;
}

void SimulatedPanelWindow::configure(const PanelConfiguration& configuration) {
  configuration_ = configuration;
  // A number once given is kept: configuring the panel as deferred later does not take it back.
  if (!configuration.deferred) numbered_ = true;
}

void SimulatedPanelWindow::orderFront() {
  visible_ = true;
  numbered_ = true;
}

DragOperation SimulatedPanelWindow::simulateDragEntered(const DraggingInfo& info) {
  if (destination_ == nullptr || !info.carriesAnyOf(draggedTypes_)) return DragOperation::none;
  return destination_->draggingEntered(info);
}

bool SimulatedPanelWindow::simulateDrop(const DraggingInfo& info) {
  if (destination_ == nullptr || !info.carriesAnyOf(draggedTypes_)) return false;
  // The destination is asked once more at the drop, and answering none refuses it before
  // performDragOperation() is called.
  if (destination_->draggingUpdated(info) == DragOperation::none) return false;
  return destination_->performDragOperation(info);
}

bool SimulatedPanelWindow::beginDragOut(DragOutItem item, QObject* source, DragOutHandlers handlers) {
  // One drag-out runs at a time; another can begin only after simulateDragOutEnded() has cleared
  // this one.
  if (content_ == nullptr || !currentEvent_ || dragOut_) return false;
  dragOut_ = DragOut{std::move(item), source, std::move(handlers)};
  ++dragOutCount_;
  return true;
}

DraggingInfo SimulatedPanelWindow::dragOutInfo() const {
  DraggingInfo info;
  if (!dragOut_) return info;
  if (dragOut_->item.file) info.types.push_back(kFileUrlType);
  if (!dragOut_->item.rtf.isEmpty()) info.types.push_back(kRtfType);
  if (!dragOut_->item.html.isEmpty()) info.types.push_back(kHtmlType);
  // A file is not offered as plain text. An item with text and HTML but no file lists HTML, then
  // string.
  if (!dragOut_->item.file) info.types.push_back(kStringType);
  info.source = dragOut_->source;
  return info;
}

void SimulatedPanelWindow::simulateDragOutMoved(bool inside) {
  if (dragOut_ && dragOut_->handlers.movedInOrOut) dragOut_->handlers.movedInOrOut(inside);
}

bool SimulatedPanelWindow::simulateDragOutDroppedOnPanel() {
  if (!dragOut_) return false;
  const bool taken = simulateDrop(dragOutInfo());
  simulateDragOutEnded(taken ? DragOperation::copy : DragOperation::none);
  return taken;
}

void SimulatedPanelWindow::simulateDragOutEnded(DragOperation operation) {
  if (!dragOut_) return;
  // The handler is moved out and the drag cleared before the call, so a second end does nothing
  // and the handler may begin a new drag-out.
  auto ended = std::move(dragOut_->handlers.ended);
  dragOut_.reset();
  if (ended) ended(operation);
}

}  // namespace platform

#include "platform/windows/panel_window.h"

namespace platform {

SimulatedPanelWindow::SimulatedPanelWindow(tk::Scheduler& scheduler, QRectF initialFrame)
    : frame_(initialFrame), animator_(scheduler, [this](const QRectF& frame) { frame_ = frame; }) {}

void SimulatedPanelWindow::setFrame(const QRectF& frame) {
  animator_.stop();
  frame_ = frame;
  ++frameSetCount_;
}

void SimulatedPanelWindow::animateFrame(const QRectF& frame, tk::Duration duration, CubicCurve curve) {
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

void SimulatedPanelWindow::orderFront() { visible_ = true; }

DragOperation SimulatedPanelWindow::simulateDragEntered(const DraggingInfo& info) {
  if (destination_ == nullptr || !info.carriesAnyOf(draggedTypes_)) return DragOperation::none;
  return destination_->draggingEntered(info);
}

bool SimulatedPanelWindow::simulateDrop(const DraggingInfo& info) {
  if (destination_ == nullptr || !info.carriesAnyOf(draggedTypes_)) return false;
  if (destination_->draggingUpdated(info) == DragOperation::none) return false;
  return destination_->performDragOperation(info);
}

}  // namespace platform

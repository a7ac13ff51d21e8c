/*
 * Carries a single drag from the panel's acceptance to its end, passing pointer crossings on as
 * state changes. The state is reset before the end is reported, so the receiver sees an idle
 * session.
 */
#include "macos/Runner/files/DragOutSession.h"

namespace runner {

bool DragOutSession::canBegin() const {
  return !isActive_ && panel_.contentView() != nullptr && panel_.hasCurrentEvent();
}

bool DragOutSession::begin(platform::DragOutItem item, Handlers handlers) {
  if (!canBegin()) return false;
  platform::DragOutHandlers panelHandlers;
  panelHandlers.movedInOrOut = lifeGuard_.guard([this](bool inside) { moved(inside); });
  panelHandlers.ended = lifeGuard_.guard([this](platform::DragOperation operation) { finished(operation); });
  if (!panel_.beginDragOut(std::move(item), &source_, std::move(panelHandlers))) return false;
  handlers_ = std::move(handlers);
  isActive_ = true;
  if (handlers_.changed) handlers_.changed();
  return true;
}

void DragOutSession::moved(bool inside) {
  // Only a change of side is news.
  if (!isActive_ || inside == isPendingDelete_) return;
  isPendingDelete_ = inside;
  if (handlers_.changed) handlers_.changed();
}

void DragOutSession::finished(platform::DragOperation operation) {
  isActive_ = false;
  isPendingDelete_ = false;
  // Taken out of the member first, so an `ended` handler that begins another drag can replace
  // handlers_ without destroying the function still running.
  auto handlers = std::move(handlers_);
  // A moved-from std::function is left unspecified, so both are emptied explicitly.
  handlers_ = {};
  if (handlers.ended) handlers.ended(operation);
}

}  // namespace runner

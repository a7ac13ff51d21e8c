/*
 * Stands in for a file index: start() answers once with the preset paths, and batches from
 * report() queue until deliver() may hand them over, each on a later loop turn.
 */
#include "platform/files/screen_capture_query.h"

namespace platform {

void SimulatedScreenCaptureQuery::start(Observer observer) {
  observer_ = std::move(observer);
  started_ = true;
  // The initial gathering ends on a later turn, as a real index answers.
  scheduler_.scheduleOnce(tk::Duration(0), lifeGuard_.guard([this] {
    gathered_ = true;
    if (observer_.gathered) observer_.gathered(present_);
    deliver();
  }));
}

void SimulatedScreenCaptureQuery::resumeUpdates() {
  paused_ = false;
  scheduler_.scheduleOnce(tk::Duration(0), lifeGuard_.guard([this] { deliver(); }));
}

void SimulatedScreenCaptureQuery::report(std::vector<ScreenCaptureItem> added) {
  waiting_.push_back(std::move(added));
  scheduler_.scheduleOnce(tk::Duration(0), lifeGuard_.guard([this] { deliver(); }));
}

void SimulatedScreenCaptureQuery::deliver() {
  if (!started_ || !gathered_ || paused_) return;
  // paused_ is tested again because the observer may pause from within updated(); the remaining
  // batches then wait for resumeUpdates().
  while (!waiting_.empty() && !paused_) {
    auto batch = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    if (observer_.updated) observer_.updated(batch);
  }
}

}  // namespace platform

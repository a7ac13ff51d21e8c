#include "toolkit/scheduling/frame_scheduler.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace tk {

struct FrameScheduler::Impl {
  std::map<std::uint64_t, FrameCallback> transient;  // ordered by id: registration order
  std::map<std::uint64_t, FrameCallback> running;    // this frame's, while it runs
  std::vector<std::pair<std::uint64_t, FrameCallback>> persistent;
  std::vector<std::function<void()>> postFrame;
  std::uint64_t nextId{1};
  std::uint64_t frames{0};
  bool scheduled{false};
  TimerId timer{0};
  Scheduler* timerScheduler{nullptr};
  SchedulerHandle timerLife;  // tells a gone scheduler from a new one at its address
  std::uint64_t request{0};  // which request the pending timer serves
  std::optional<MonoTime> lastFrame;
  MonoTime due{};

  void handleFrame();
  void dropPendingFrame();
  bool timerOn(const Scheduler& scheduler) const { return timerScheduler == &scheduler && timerLife.isAlive(); }
};

void FrameScheduler::Impl::dropPendingFrame() {
  // Only the process's current scheduler is known to be alive: one that has
  // been replaced (a test's, now destroyed) is left alone, and the request
  // number turns its timer, should it ever fire, into nothing.
  if (scheduled && timerOn(Scheduler::instance())) timerScheduler->cancel(timer);
  scheduled = false;
  timer = 0;
  ++request;
}

FrameScheduler::FrameScheduler() : impl_(std::make_unique<Impl>()) {}

FrameScheduler& FrameScheduler::instance() {
  static FrameScheduler scheduler;
  return scheduler;
}

std::uint64_t FrameScheduler::scheduleFrameCallback(FrameCallback callback) {
  const std::uint64_t id = impl_->nextId++;
  impl_->transient.emplace(id, std::move(callback));
  scheduleFrame();
  return id;
}

void FrameScheduler::cancelFrameCallback(std::uint64_t id) {
  impl_->transient.erase(id);
  impl_->running.erase(id);
}

std::uint64_t FrameScheduler::addPersistentFrameCallback(FrameCallback callback) {
  const std::uint64_t id = impl_->nextId++;
  impl_->persistent.emplace_back(id, std::move(callback));
  return id;
}

void FrameScheduler::removePersistentFrameCallback(std::uint64_t id) {
  std::erase_if(impl_->persistent, [id](const auto& entry) { return entry.first == id; });
}

void FrameScheduler::addPostFrameCallback(std::function<void()> callback) {
  impl_->postFrame.push_back(std::move(callback));
}

void FrameScheduler::scheduleFrame() {
  Scheduler& scheduler = Scheduler::instance();
  // A frame requested on a scheduler that has since been replaced (between
  // tests) would never come: ask the current one instead.
  if (impl_->scheduled && impl_->timerOn(scheduler)) return;
  impl_->dropPendingFrame();
  // After a pause the frame comes on the next turn of the loop; while frames
  // keep coming they are spaced by the frame interval.
  Duration delay{0};
  const MonoTime now = scheduler.monotonicNow();
  if (impl_->lastFrame && *impl_->lastFrame + kFrameInterval > now) delay = *impl_->lastFrame + kFrameInterval - now;
  impl_->scheduled = true;
  impl_->due = now + delay;
  impl_->timerScheduler = &scheduler;
  impl_->timerLife = scheduler.handle();
  // The scheduler lives for the process; its Impl may be replaced by reset().
  impl_->timer = scheduler.scheduleOnce(delay, [this, request = impl_->request] {
    if (impl_->scheduled && impl_->request == request) impl_->handleFrame();
  });
}

void FrameScheduler::Impl::handleFrame() {
  scheduled = false;
  timer = 0;
  const MonoTime frameTime = Scheduler::instance().monotonicNow();
  lastFrame = frameTime;
  ++frames;

  // Callbacks registered while the frame runs belong to the next frame.
  running = std::move(transient);
  transient.clear();
  while (!running.empty()) {
    auto node = running.extract(running.begin());
    if (node.mapped()) node.mapped()(frameTime);
  }

  const std::vector<std::uint64_t> persistentIds = [this] {
    std::vector<std::uint64_t> ids;
    for (const auto& entry : persistent) ids.push_back(entry.first);
    return ids;
  }();
  for (std::uint64_t id : persistentIds) {
    // Looked up each time: an earlier callback may have removed this one.
    auto it = std::find_if(persistent.begin(), persistent.end(), [id](const auto& e) { return e.first == id; });
    if (it == persistent.end()) continue;
    FrameCallback callback = it->second;
    callback(frameTime);
  }

  auto post = std::move(postFrame);
  postFrame.clear();
  for (auto& callback : post)
    if (callback) callback();
}

bool FrameScheduler::hasScheduledFrame() const { return impl_->scheduled; }
std::optional<MonoTime> FrameScheduler::scheduledFrameTime() const {
  if (!impl_->scheduled) return std::nullopt;
  return impl_->due;
}
std::uint64_t FrameScheduler::frameCount() const { return impl_->frames; }

void FrameScheduler::reset() {
  impl_->dropPendingFrame();
  auto nextId = impl_->nextId;
  auto request = impl_->request;
  impl_ = std::make_unique<Impl>();
  // Ids stay unique, so a stale cancel cannot hit a new callback, nor a stale
  // timer run a new request's frame.
  impl_->nextId = nextId;
  impl_->request = request;
}

}  // namespace tk

#include "toolkit/scheduling/scheduler.h"

#include <atomic>

#include "toolkit/scheduling/qt_scheduler.h"

namespace tk {

namespace {
std::atomic<Scheduler*> installed{nullptr};
}  // namespace

Scheduler& Scheduler::instance() {
  if (Scheduler* s = installed.load(std::memory_order_acquire)) return *s;
  // Never destroyed: work queues and late callbacks may still post to it while
  // static objects are torn down at exit.
  static QtScheduler* const fallback = new QtScheduler();
  return *fallback;
}

Scheduler::Scheduler() : life_(std::make_shared<detail::SchedulerLife>()) { life_->scheduler = this; }

Scheduler::~Scheduler() { endLife(); }

void Scheduler::endLife() noexcept {
  std::lock_guard lock(life_->mutex);
  life_->scheduler = nullptr;
}

bool SchedulerHandle::post(std::function<void()> task) const {
  if (!life_) return false;
  {
    std::lock_guard lock(life_->mutex);
    if (life_->scheduler) {
      life_->scheduler->post(std::move(task));
      return true;
    }
  }
  // Destroyed outside the lock: what the task holds may take locks of its own.
  task = nullptr;
  return false;
}

bool SchedulerHandle::isAlive() const {
  if (!life_) return false;
  std::lock_guard lock(life_->mutex);
  return life_->scheduler != nullptr;
}

void Scheduler::setInstance(Scheduler* scheduler) { installed.store(scheduler, std::memory_order_release); }

}  // namespace tk

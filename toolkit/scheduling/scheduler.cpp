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

void Scheduler::setInstance(Scheduler* scheduler) { installed.store(scheduler, std::memory_order_release); }

}  // namespace tk

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "toolkit/foundation/future.h"

namespace tk {

// Runs work that may block (files, child processes, scripts, databases) off the
// loop and hands the result back to it. A named queue is serial: its work runs
// one item at a time in order. global() runs items concurrently on a pool.
// dispatch() may be called from any thread, a queue's own included. run()
// is loop-thread only, as the future it returns is; that future completes on
// the loop via the scheduler that was current when the work was submitted, and
// never completes if that scheduler has gone by the time the work ends.
class WorkQueue final {
 public:
  explicit WorkQueue(std::string label);  // a serial queue
  ~WorkQueue();  // waits for the item that is running; drops those not started
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  static WorkQueue& global();
  const std::string& label() const;

  // Runs `work` off the loop; the future completes on the loop with its result.
  template <typename T>
  Future<T> run(std::function<T()> work) {
    Promise<T> promise;
    // A handle, not the scheduler itself: the work may outlive it (a test's
    // scheduler goes while the pool still runs), and then the hand-back is dropped.
    const SchedulerHandle loop = Scheduler::instance().handle();
    dispatch([promise, loop, work = std::move(work)]() mutable {
      if constexpr (std::is_void_v<T>) {
        work();
        loop.post([promise] { promise.succeed(); });
      } else {
        auto result = std::make_shared<T>(work());
        loop.post([promise, result] { promise.succeed(std::move(*result)); });
      }
    });
    return promise.future();
  }

  // Runs `work` off the loop; nothing comes back. Thread-safe.
  void dispatch(std::function<void()> work);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk

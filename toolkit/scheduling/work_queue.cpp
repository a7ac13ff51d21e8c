#include "toolkit/scheduling/work_queue.h"

#include <QDebug>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tk {

// A FIFO served by `workerCount` threads, started on the first dispatch. With
// one worker the queue is serial.
struct WorkQueue::Impl {
  std::string label;
  std::size_t workerCount{1};

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> items;
  std::vector<std::thread> workers;
  bool stopping{false};

  void dispatch(std::function<void()> work) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      items.push_back(std::move(work));
      while (workers.size() < workerCount) workers.emplace_back([this] { serve(); });
    }
    wake.notify_one();
  }

  void serve() {
    for (;;) {
      std::function<void()> item;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !items.empty(); });
        if (stopping) return;
        item = std::move(items.front());
        items.pop_front();
      }
      run(item);
    }
  }

  // An exception must not end the process from a worker thread; the item's
  // future then never completes, which its caller already treats as no answer.
  void run(const std::function<void()>& item) {
    try {
      item();
    } catch (const std::exception& e) {
      qWarning("WorkQueue %s: work item failed: %s", label.c_str(), e.what());
    } catch (...) {
      qWarning("WorkQueue %s: work item failed", label.c_str());
    }
  }

  void shutDown() {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      dropped.swap(items);
    }
    wake.notify_all();
    // Released before the wait, so what the dropped items hold goes now.
    dropped.clear();
    for (auto& worker : workers) worker.join();
  }
};

WorkQueue::WorkQueue(std::string label) : impl_(std::make_unique<Impl>()) { impl_->label = std::move(label); }

WorkQueue::~WorkQueue() { impl_->shutDown(); }

WorkQueue& WorkQueue::global() {
  static WorkQueue* const pool = [] {
    auto* queue = new WorkQueue("global");
    queue->impl_->workerCount = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
    return queue;
  }();
  return *pool;
}

const std::string& WorkQueue::label() const { return impl_->label; }

void WorkQueue::dispatch(std::function<void()> work) { impl_->dispatch(std::move(work)); }

}  // namespace tk

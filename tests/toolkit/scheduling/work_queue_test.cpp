#include "toolkit/scheduling/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"

namespace tk {
namespace {

// A one-way signal between threads, with a real-time limit so a broken queue
// fails the test instead of hanging it.
class Signal final {
 public:
  void raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool raised_{false};
};

class WorkQueueTest : public testing::Test {
 protected:
  ManualScheduler scheduler_;
  ScopedScheduler scope_{scheduler_};
};

TEST_F(WorkQueueTest, ResultHopsBackToTheLoopThread) {
  WorkQueue queue("test.serial");
  const auto loopThread = std::this_thread::get_id();
  std::thread::id workedOn;
  std::thread::id continuedOn;
  auto future = queue.run<int>([&] {
    workedOn = std::this_thread::get_id();
    return 42;
  });
  future.then([&](const Result<int>&) { continuedOn = std::this_thread::get_id(); });

  ASSERT_TRUE(scheduler_.runUntil([&] { return continuedOn != std::thread::id(); }));
  EXPECT_EQ(future.peek()->value(), 42);
  EXPECT_NE(workedOn, loopThread);
  EXPECT_EQ(continuedOn, loopThread);
}

TEST_F(WorkQueueTest, SerialQueueRunsOneItemAtATimeInOrder) {
  WorkQueue queue("test.serial");
  std::vector<int> order;  // touched only by the queue's one thread
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 50; ++i) {
    queue.dispatch([&, i] {
      if (++running > 1) overlapped = true;
      order.push_back(i);
      --running;
    });
  }
  auto done = queue.run<std::size_t>([&] { return order.size(); });
  ASSERT_TRUE(scheduler_.runUntil([&] { return done.isComplete(); }));
  EXPECT_EQ(done.peek()->value(), 50u);
  EXPECT_FALSE(overlapped);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(WorkQueueTest, GlobalPoolRunsItemsConcurrently) {
  // The first item can only finish once the second has started.
  Signal secondStarted;
  auto first = WorkQueue::global().run<bool>([&] { return secondStarted.wait(); });
  WorkQueue::global().dispatch([&] { secondStarted.raise(); });
  ASSERT_TRUE(scheduler_.runUntil([&] { return first.isComplete(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(first.peek()->value());
}

TEST_F(WorkQueueTest, DestructionWaitsForTheRunningItemAndDropsTheRest) {
  auto queue = std::make_unique<WorkQueue>("test.drop");
  Signal started;
  Signal dropped;
  std::atomic<bool> firstFinished{false};
  std::atomic<bool> secondRan{false};
  // Destroying the second item's capture tells the first that it was dropped.
  auto witness = std::shared_ptr<void>(nullptr, [&](void*) { dropped.raise(); });
  queue->dispatch([&] {
    started.raise();
    dropped.wait();
    firstFinished = true;
  });
  queue->dispatch([&, witness] { secondRan = true; });
  witness.reset();
  ASSERT_TRUE(started.wait());

  queue.reset();
  EXPECT_TRUE(firstFinished);
  EXPECT_FALSE(secondRan);
}

TEST_F(WorkQueueTest, VoidWorkCompletesItsFuture) {
  WorkQueue queue("test.void");
  std::atomic<bool> ran{false};
  auto future = queue.run<void>([&] { ran = true; });
  ASSERT_TRUE(scheduler_.runUntil([&] { return future.isComplete(); }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(queue.label(), "test.void");
}

// A scheduler may go while work it handed to a queue still runs (a test's
// fixture ends, a source goes with its scheduler): the hand-back must then be
// dropped. The scheduler lives in an optional so its storage outlasts it, and a
// post into it would call a destroyed object instead of passing unnoticed.
TEST(WorkQueueHandBackTest, WorkOutlivingItsSchedulerPostsNothing) {
  for (const bool voidWork : {false, true}) {
    SCOPED_TRACE(voidWork ? "void work" : "work with a result");
    std::optional<ManualScheduler> scheduler(std::in_place);
    auto queue = std::make_unique<WorkQueue>("test.outlived");
    Signal started;
    Signal release;
    std::atomic<bool> finished{false};
    {
      ScopedScheduler scope(*scheduler);
      const auto block = [&] {
        started.raise();
        release.wait();
        finished = true;
      };
      if (voidWork) {
        queue->run<void>(block);
      } else {
        queue->run<int>([block] {
          block();
          return 7;
        });
      }
      ASSERT_TRUE(started.wait());
    }
    scheduler.reset();
    release.raise();
    queue.reset();  // joins the worker: its hand-back has been tried
    EXPECT_TRUE(finished);
  }
}

TEST(SchedulerHandleTest, PostsWhileTheSchedulerLivesAndDropsAfter) {
  std::optional<ManualScheduler> scheduler(std::in_place);
  const SchedulerHandle handle = scheduler->handle();
  int ran = 0;
  EXPECT_TRUE(handle.post([&] { ++ran; }));
  scheduler->runPending();
  EXPECT_EQ(ran, 1);

  auto witness = std::make_shared<int>(0);
  scheduler.reset();
  EXPECT_FALSE(handle.isAlive());
  EXPECT_FALSE(handle.post([&, witness] { ++ran; }));
  EXPECT_EQ(witness.use_count(), 1) << "a dropped task is let go at once";
  EXPECT_FALSE(SchedulerHandle().post([] {}));
}

}  // namespace
}  // namespace tk

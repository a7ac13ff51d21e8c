/*
 * Drives a manual scheduler through virtual time, then a Qt-backed one through a real event loop.
 * The manual tests schedule callbacks that log a label with the virtual time, advance the clock,
 * and compare the whole log, so order and timing are checked together. The Qt tests cannot move
 * time, so they process events until a condition holds or a deadline passes. In both groups
 * scheduling only queues work; callbacks run later, when the test advances, runs pending work or
 * spins the loop.
 */
#include "toolkit/testing/manual_scheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/scheduling/qt_scheduler.h"

namespace tk {
namespace {

class ManualSchedulerTest : public testing::Test {
 protected:
  // The time is read when the callback runs, not when it is created, so an entry such as "b1@20"
  // proves when the timer fired. The callback captures the fixture, which therefore has to outlive
  // the scheduled work.
  std::function<void()> record(std::string what) {
    return [this, what] { log_.push_back(what + "@" + std::to_string(elapsedMs())); };
  }
  // Relies on the manual monotonic clock starting at zero, which makes the time since its epoch
  // equal to the total time advanced. Fractions of a millisecond are cut off.
  std::int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(scheduler_.monotonicNow().time_since_epoch()).count();
  }

  ManualScheduler scheduler_;
  std::vector<std::string> log_;
};

TEST_F(ManualSchedulerTest, FiresTimersInDueOrderAndTiesInSchedulingOrder) {
  scheduler_.scheduleOnce(milliseconds(30), record("c"));
  scheduler_.scheduleOnce(milliseconds(10), record("a"));
  scheduler_.scheduleOnce(milliseconds(20), record("b1"));
  scheduler_.scheduleOnce(milliseconds(20), record("b2"));
  scheduler_.scheduleOnce(milliseconds(31), record("late"));

  // A timer due exactly at the new time fires, so "c" at 30 is included. The one due at 31 stays
  // pending and is the single timer counted below.
  scheduler_.advance(milliseconds(30));

  EXPECT_EQ(log_, (std::vector<std::string>{"a@10", "b1@20", "b2@20", "c@30"}));
  EXPECT_EQ(elapsedMs(), 30);
  EXPECT_EQ(scheduler_.pendingTimerCount(), 1u);
}

TEST_F(ManualSchedulerTest, ZeroDelayNeverRunsSynchronously) {
  scheduler_.scheduleOnce(Duration::zero(), record("timer"));
  // The timer was scheduled first, yet the posted task runs before it: posted work goes ahead of
  // timers that are due at the same moment.
  scheduler_.post(record("posted"));
  EXPECT_TRUE(log_.empty());
  scheduler_.runPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"posted@0", "timer@0"}));
}

TEST_F(ManualSchedulerTest, PeriodicTimerRearmsUntilCancelled) {
  TimerId id = scheduler_.schedulePeriodic(milliseconds(10), record("tick"));
  // 35 ms covers the ticks at 10, 20 and 30. The timer is then armed for 40, and the cancel has to
  // remove that pending entry too.
  scheduler_.advance(milliseconds(35));
  EXPECT_EQ(log_, (std::vector<std::string>{"tick@10", "tick@20", "tick@30"}));
  scheduler_.cancel(id);
  scheduler_.advance(milliseconds(100));
  EXPECT_EQ(log_.size(), 3u);
  EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
}

TEST_F(ManualSchedulerTest, NonPositivePeriodIsOneMillisecond) {
  // A period of zero or less is raised to 1 ms, so advancing 3 ms gives three ticks. A period left
  // at zero would be due again at the same instant and time could not move on.
  for (Duration interval : {Duration::zero(), Duration(-5)}) {
    int ticks = 0;
    TimerId id = scheduler_.schedulePeriodic(interval, [&ticks] { ++ticks; });
    scheduler_.advance(milliseconds(3));
    EXPECT_EQ(ticks, 3);
    scheduler_.cancel(id);
  }
}

TEST_F(ManualSchedulerTest, PeriodicTimerMayCancelItself) {
  int ticks = 0;
  // The id exists before the callback and is captured by reference, because its value is known
  // only once schedulePeriodic() has returned. That works since the callback cannot run inside
  // that call.
  TimerId id = 0;
  id = scheduler_.schedulePeriodic(milliseconds(5), [&] {
    if (++ticks == 2) scheduler_.cancel(id);
  });
  scheduler_.advance(milliseconds(50));
  EXPECT_EQ(ticks, 2);
}

TEST_F(ManualSchedulerTest, TimerCancelledByAnotherCallbackNeverFires) {
  TimerId victim = 0;
  // Both timers are due at 10 and ties run in scheduling order, so this one runs first and cancels
  // a timer that is already due. The reference capture lets it see the id assigned on the next
  // line.
  scheduler_.scheduleOnce(milliseconds(10), [&] { scheduler_.cancel(victim); });
  victim = scheduler_.scheduleOnce(milliseconds(10), record("victim"));
  scheduler_.advance(milliseconds(20));
  EXPECT_TRUE(log_.empty());
}

TEST_F(ManualSchedulerTest, WorkPostedByATimerRunsBeforeTimeMovesOn) {
  // At 10 the callback queues three things. The posted task and the zero-delay timer both run at
  // 10, before the clock moves. The chained delay counts from the callback's own time, 10 + 5 =
  // 15, so it lands after the timer at 12.
  scheduler_.scheduleOnce(milliseconds(10), [&] {
    scheduler_.post(record("posted"));
    scheduler_.scheduleOnce(Duration::zero(), record("zeroDelay"));
    scheduler_.scheduleOnce(milliseconds(5), record("chained"));
  });
  scheduler_.scheduleOnce(milliseconds(12), record("other"));
  scheduler_.advance(milliseconds(20));
  EXPECT_EQ(log_, (std::vector<std::string>{"posted@10", "zeroDelay@10", "other@12", "chained@15"}));
}

TEST_F(ManualSchedulerTest, CancellingUnknownOrFiredTimersDoesNothing) {
  TimerId id = scheduler_.scheduleOnce(milliseconds(1), record("once"));
  // The timer has fired once the clock reaches 1 ms, so the first cancel below uses an id that is
  // no longer pending. The other two ids were not handed out here.
  scheduler_.advance(milliseconds(1));
  scheduler_.cancel(id);
  scheduler_.cancel(9999);
  scheduler_.cancel(0);
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(ManualSchedulerTest, RaiiTimerCancelsWhenDestroyedOrReassigned) {
  {
    Timer timer = Timer::singleShot(milliseconds(5), record("dropped"), scheduler_);
    EXPECT_TRUE(timer.isActive());
  }
  Timer kept = Timer::singleShot(milliseconds(5), record("replaced"), scheduler_);
  // Assigning a new timer cancels the one held before, so "replaced" is not logged although both
  // were due at 5. The timer in the block above was cancelled when it went out of scope.
  kept = Timer::singleShot(milliseconds(5), record("kept"), scheduler_);
  scheduler_.advance(milliseconds(10));
  EXPECT_EQ(log_, (std::vector<std::string>{"kept@5"}));
}

TEST_F(ManualSchedulerTest, WallClockMovesWithTimeAndCanBeSetApart) {
  const WallTime start = scheduler_.now();
  EXPECT_EQ(start, ManualScheduler::defaultWallStart());
  scheduler_.scheduleOnce(milliseconds(100), record("timer"));
  scheduler_.advance(milliseconds(40));
  EXPECT_EQ(scheduler_.now() - start, milliseconds(40));

  // The user sets the clock back an hour: timers and monotonic time are unmoved.
  scheduler_.setWallTime(start - std::chrono::hours(1));
  EXPECT_EQ(scheduler_.now(), start - std::chrono::hours(1));
  // 40 + 60 ms reaches the timer's due time of 100 on the monotonic clock. The wall clock moves on
  // by the same 60 ms, from the hour it was set back to.
  scheduler_.advance(milliseconds(60));
  EXPECT_EQ(log_, (std::vector<std::string>{"timer@100"}));
  EXPECT_EQ(scheduler_.now(), start - std::chrono::hours(1) + milliseconds(60));
}

TEST_F(ManualSchedulerTest, RunUntilWaitsForWorkPostedFromOtherThreads) {
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 50; ++j) scheduler_.post([&done] { ++done; });
    });
  // Four threads post 50 tasks each, hence 200. The threads are joined only afterwards, so posts
  // may arrive while runUntil() is already waiting. The counter is atomic, and the captures are
  // references, so the threads must end before this test returns.
  EXPECT_TRUE(scheduler_.runUntil([&] { return done == 200; }));
  for (auto& t : threads) t.join();
}

TEST_F(ManualSchedulerTest, RunUntilGivesUpAfterTheTimeout) {
  EXPECT_FALSE(scheduler_.runUntil([] { return false; }, std::chrono::milliseconds(20)));
}

TEST(DurationHelpers, SecondsConvertsAndSaturatesOutsideValues) {
  EXPECT_EQ(seconds(1.5), milliseconds(1500));
  EXPECT_EQ(seconds(-0.25), milliseconds(-250));
  // NaN has no place in the range and becomes zero. Values too large in either direction stop at
  // the nearest limit of Duration instead of wrapping.
  EXPECT_EQ(seconds(std::numeric_limits<double>::quiet_NaN()), Duration::zero());
  EXPECT_EQ(seconds(std::numeric_limits<double>::infinity()), Duration::max());
  EXPECT_EQ(seconds(-1e300), Duration::min());
}

TEST(ScopedScheduler, InstallsForTheScopeOnly) {
  ManualScheduler manual;
  {
    ScopedScheduler scope(manual);
    // Addresses are compared because the installed scheduler has to be this very object, not an
    // equal one.
    EXPECT_EQ(&Scheduler::instance(), &manual);
  }
  EXPECT_NE(&Scheduler::instance(), &manual);
}

// The real scheduler runs on a Qt loop; these drive one with a deadline.
class QtSchedulerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Qt allows one application object per process, so one is made only if none exists yet. It
    // keeps references to argc and argv, which is why those are members: app_ is declared last and
    // so is destroyed before them.
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  // Returns false if the condition still does not hold after about five seconds, so a lost
  // callback fails the test instead of hanging it. The condition is checked once more at the end,
  // in case the last round of events fulfilled it.
  bool spinUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
  }

  int argc_{1};
  char arg0_[8] = "tests";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

TEST_F(QtSchedulerTest, RunsTimersInOrderAndSkipsCancelledOnes) {
  QtScheduler scheduler;
  std::vector<std::string> log;
  scheduler.scheduleOnce(milliseconds(30), [&] { log.push_back("later"); });
  scheduler.scheduleOnce(Duration::zero(), [&] { log.push_back("soon"); });
  TimerId cancelled = scheduler.scheduleOnce(milliseconds(10), [&] { log.push_back("cancelled"); });
  // Without this cancel the 10 ms timer would fall between the other two, and the log would reach
  // two entries as "soon", "cancelled".
  scheduler.cancel(cancelled);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(spinUntil([&] { return log.size() == 2; }));
  EXPECT_EQ(log, (std::vector<std::string>{"soon", "later"}));
}

TEST_F(QtSchedulerTest, PeriodicTimerFiresUntilItCancelsItself) {
  QtScheduler scheduler;
  int ticks = 0;
  TimerId id = 0;
  id = scheduler.schedulePeriodic(Duration::zero(), [&] {
    if (++ticks == 3) scheduler.cancel(id);
  });
  EXPECT_TRUE(spinUntil([&] { return ticks >= 3; }));
  // Runs the loop once more after the third tick, so that a tick surviving the cancel has a chance
  // to be counted.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
  EXPECT_EQ(ticks, 3);
}

TEST_F(QtSchedulerTest, PostFromAnotherThreadRunsOnTheLoopThread) {
  QtScheduler scheduler;
  QThread* ranOn = nullptr;
  std::thread worker([&] { scheduler.post([&] { ranOn = QThread::currentThread(); }); });
  // The worker has ended before the loop is spun, so the task cannot run on it and has to be
  // picked up by the loop.
  worker.join();
  EXPECT_TRUE(spinUntil([&] { return ranOn != nullptr; }));
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST_F(QtSchedulerTest, ClocksMoveForward) {
  QtScheduler scheduler;
  const MonoTime first = scheduler.monotonicNow();
  EXPECT_GE(scheduler.monotonicNow(), first);
  // Fifty years since the epoch is a lower bound that a clock counting from start-up would not
  // reach.
  EXPECT_GT(scheduler.now().time_since_epoch(), std::chrono::hours(24 * 365 * 50));
}

}  // namespace
}  // namespace tk

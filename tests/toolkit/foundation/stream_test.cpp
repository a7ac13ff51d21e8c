/*
 * Checks how events reach listeners from two kinds of controller: one delivers inside the add
 * call, the other queues each event until the scheduler runs. In both fixtures listen registers
 * callbacks that write to a shared log under the listener's name. The Subscription it returns has
 * to be kept, because destroying it ends the listening. Tests cancel, drop or add subscriptions
 * around a delivery and then compare the log.
 */
#include "toolkit/foundation/stream.h"
#include "toolkit/testing/manual_scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tk {
namespace {

class StreamControllerTest : public testing::Test {
 protected:
  // The callbacks copy name, since they run after the caller's string may be gone.
  Subscription listen(const std::string& name) {
    return controller_.stream().listen(Observer<int>{
        [this, name](const int& v) { log_.push_back(name + ":" + std::to_string(v)); },
        [this, name](const Error& e) { log_.push_back(name + ":error " + e.code); },
        [this, name] { log_.push_back(name + ":done"); },
    });
  }

  StreamController<int> controller_;
  std::vector<std::string> log_;
};

TEST_F(StreamControllerTest, EveryListenerGetsEventsErrorsAndTheEnd) {
  auto a = listen("a");
  auto b = listen("b");
  controller_.add(1);
  controller_.addError(Error::other("oops"));
  controller_.close();
  EXPECT_EQ(log_, (std::vector<std::string>{"a:1", "b:1", "a:error oops", "b:error oops", "a:done", "b:done"}));
}

TEST_F(StreamControllerTest, ListenerCancellingAnotherDuringDeliveryStopsItAtOnce) {
  // Declared ahead of the first listener, whose callback holds it by reference, and filled in
  // before any event is added.
  Subscription second;
  auto first = controller_.stream().listen([&](const int& v) {
    log_.push_back("first:" + std::to_string(v));
    // On event 2 this cancels a subscription that is already cancelled, which must do no harm.
    second.cancel();
  });
  second = listen("second");
  controller_.add(1);
  controller_.add(2);
  EXPECT_EQ(log_, (std::vector<std::string>{"first:1", "first:2"}));
  EXPECT_TRUE(controller_.hasListener());
}

TEST_F(StreamControllerTest, ListenerMayCancelItselfAndLateListenersSeeOnlyLaterEvents) {
  Subscription self;
  Subscription late;
  self = controller_.stream().listen([&](const int& v) {
    log_.push_back("self:" + std::to_string(v));
    self.cancel();
    // Joins while event 1 is still being delivered, so it first hears event 2. As self has left by
    // then, this line runs only once.
    late = listen("late");
  });
  controller_.add(1);
  controller_.add(2);
  EXPECT_EQ(log_, (std::vector<std::string>{"self:1", "late:2"}));
}

TEST_F(StreamControllerTest, DroppingTheSubscriptionEndsTheListening) {
  {
    auto scoped = listen("scoped");
    controller_.add(1);
  }
  controller_.add(2);
  EXPECT_EQ(log_, (std::vector<std::string>{"scoped:1"}));
  EXPECT_FALSE(controller_.hasListener());
}

TEST_F(StreamControllerTest, MapWhereAndSwallowErrorsCompose) {
  // The 1 stops at where, the 2 becomes "even 2", and the error is dropped by swallowErrors. The
  // end is not an error, so it still arrives as "done".
  auto sub = controller_.stream()
                 .where([](int v) { return v % 2 == 0; })
                 .map([](int v) { return "even " + std::to_string(v); })
                 .swallowErrors()
                 .listen(Observer<std::string>{[&](const std::string& s) { log_.push_back(s); },
                                               [&](const Error&) { log_.push_back("error"); },
                                               [&] { log_.push_back("done"); }});
  controller_.add(1);
  controller_.add(2);
  controller_.addError(Error::other("x"));
  controller_.close();
  EXPECT_EQ(log_, (std::vector<std::string>{"even 2", "done"}));
}

}  // namespace
}  // namespace tk

namespace tk {
namespace {

class DeferredStreamControllerTest : public testing::Test {
 protected:
  DeferredStreamControllerTest() : scoped_(scheduler_) {}

  Subscription listen(const std::string& name) {
    return controller_.stream().listen(Observer<int>{
        [this, name](const int& v) { log_.push_back(name + ":" + std::to_string(v)); },
        [this, name](const Error& e) { log_.push_back(name + ":error " + e.code); },
        [this, name] { log_.push_back(name + ":done"); },
    });
  }

  // Declared first because the scope and the controller both refer to it; it is therefore also
  // destroyed after them.
  ManualScheduler scheduler_;
  ScopedScheduler scoped_;
  DeferredStreamController<int> controller_{scheduler_};
  std::vector<std::string> log_;
};

TEST_F(DeferredStreamControllerTest, NothingArrivesBeforeTheLoopTurnsThenAllInOrder) {
  auto a = listen("a");
  controller_.add(1);
  controller_.addError(Error::other("oops"));
  controller_.add(2);
  controller_.close();
  EXPECT_TRUE(log_.empty());
  scheduler_.runPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"a:1", "a:error oops", "a:2", "a:done"}));
}

TEST_F(DeferredStreamControllerTest, EventsGoToListenersPresentWhenAddedAndStillListening) {
  auto early = listen("early");
  auto leaving = listen("leaving");
  controller_.add(1);
  auto late = listen("late");
  // The event is still queued. "leaving" was there when it was added but is gone at delivery, and
  // "late" joined after it was added, so neither receives it.
  leaving.cancel();
  scheduler_.runPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"early:1"}));
}

TEST_F(DeferredStreamControllerTest, DeliveryAfterTheControllerIsGoneDoesNothing) {
  // Held by pointer so that the test can destroy the controller while the scheduler and the
  // subscription live on.
  auto owned = std::make_unique<DeferredStreamController<int>>(scheduler_);
  int seen = 0;
  auto sub = owned->stream().listen([&seen](const int&) { ++seen; });
  owned->add(1);
  // One delivery is still queued at this point; runPending must find the controller gone and skip
  // the listener.
  owned.reset();
  scheduler_.runPending();
  EXPECT_EQ(seen, 0);
}

TEST(SubscriptionTest, ReleaseForgetsWithoutCancelling) {
  int cancels = 0;
  {
    Subscription sub([&cancels] { ++cancels; });
    // Drops the cancel callback without calling it, so the destructor at the end of the block has
    // nothing left to run and the count stays 0.
    sub.release();
    EXPECT_FALSE(sub.isActive());
  }
  EXPECT_EQ(cancels, 0);
}

}  // namespace
}  // namespace tk

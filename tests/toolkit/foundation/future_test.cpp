/*
 * Checks that completing a promise only queues its continuations, which run in a later turn of a
 * scheduler the test drives by hand. A test completes a promise or takes a ready future, calls
 * runPending to play the queued work, then compares the log its lambdas wrote. Looking at the log
 * before runPending is what tells queued work from work run on the spot.
 */
#include "toolkit/foundation/future.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"

namespace tk {
namespace {

class FutureTest : public testing::Test {
 protected:
  // Declared before scope_, which takes it by reference: members are built in this order and
  // destroyed in reverse, so the scheduler outlives the scope.
  ManualScheduler scheduler_;
  ScopedScheduler scope_{scheduler_};
  std::vector<std::string> log_;
};

TEST_F(FutureTest, ContinuationsNeverRunInsideCompleteAndKeepTheirOrder) {
  Promise<int> promise;
  auto future = promise.future();
  future.then([&](const Result<int>& r) { log_.push_back("first " + std::to_string(r.value())); });
  future.then([&](const Result<int>& r) { log_.push_back("second " + std::to_string(r.value())); });

  promise.succeed(7);
  EXPECT_TRUE(log_.empty());
  scheduler_.runPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"first 7", "second 7"}));
}

TEST_F(FutureTest, ThenOnACompletedFutureRunsOnALaterTurn) {
  auto future = Future<std::string>::ready("done");
  future.then([&](const Result<std::string>& r) { log_.push_back(r.value()); });
  EXPECT_TRUE(log_.empty());
  scheduler_.runPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"done"}));
}

TEST_F(FutureTest, ContinuationAddedFromAContinuationRunsAfterTheOthers) {
  Promise<void> promise;
  auto future = promise.future();
  future.then([&](const Result<void>&) {
    log_.push_back("a");
    // The future is already complete here, so this one queues behind "b", and the same runPending
    // still reaches it.
    future.then([&](const Result<void>&) { log_.push_back("nested"); });
  });
  future.then([&](const Result<void>&) { log_.push_back("b"); });
  promise.succeed();
  scheduler_.runPending();
  EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "nested"}));
}

TEST_F(FutureTest, FirstCompletionWins) {
  Promise<int> promise;
  promise.succeed(1);
  promise.fail(Error::other("late"));
  promise.succeed(2);
  // No runPending is needed: peek sees the result at once, as only continuations wait for a turn.
  ASSERT_NE(promise.future().peek(), nullptr);
  EXPECT_EQ(promise.future().peek()->value(), 1);
}

TEST_F(FutureTest, MapTransformsValuesAndPassesErrorsThrough) {
  Promise<int> ok;
  Promise<int> failed;
  auto doubled = ok.future().map([](int v) { return v * 2; });
  auto untouched = failed.future().map([&](int v) {
    // Leaves a trace if the mapper is ever called for a failed future; the log must still be empty
    // at the end.
    log_.push_back("called");
    return v;
  });
  ok.succeed(21);
  failed.fail(Error::platform("bad_args", "No."));
  scheduler_.runPending();

  ASSERT_TRUE(doubled.isComplete());
  EXPECT_EQ(doubled.peek()->value(), 42);
  ASSERT_TRUE(untouched.isComplete());
  EXPECT_EQ(untouched.peek()->error().code, "bad_args");
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace tk

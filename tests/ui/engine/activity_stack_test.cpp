/*
 * Drives an ActivityStack through registrations, removals and simulated time, and checks the order
 * of its entries, their countdowns and the notifications it sends. Time comes from a
 * ManualScheduler, so nothing expires until a test advances the clock or runs pending work. The
 * countdown rule behind many cases is that only the top entry's lifetime runs, while a covered
 * entry keeps what it had left. Later tests let listeners change or even destroy the stack from
 * inside a notification, so the stack must tolerate re-entry there.
 */
#include "ui/engine/activity_stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/testing/manual_scheduler.h"

namespace ui {
namespace {

using tk::milliseconds;
using P = ActivityPriority;

// Leaving out the lifetime gives an activity with no countdown, which stays until it is removed.
Activity makeActivity(std::string id, ActivityPriority priority,
                      std::optional<tk::Duration> lifetime = std::nullopt) {
  Activity activity;
  activity.id = std::move(id);
  activity.priority = priority;
  activity.lifetime = lifetime;
  return activity;
}

// Gives each test its own scheduler and stack. Its listener counts every notification in
// `changes`, so a test compares the count before and after a step instead of relying on an
// absolute number.
class ActivityStackTest : public ::testing::Test {
 protected:
  ActivityStackTest() {
    stack.addListener([this] { ++changes; });
  }

  // Lists the ids from the top of the stack down, so the first element matches topId().
  std::vector<std::string> ids() const {
    std::vector<std::string> result;
    for (const auto& entry : stack.entries()) result.push_back(entry.id);
    return result;
  }
  std::string topId() const {
    auto top = stack.top();
    return top ? top->id : std::string("<none>");
  }

  // Order matters here: the stack holds timers on the scheduler, and members are destroyed in
  // reverse, so the stack goes while the scheduler is still alive.
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  ActivityStack stack{scheduler};
  int changes = 0;
};

struct OrderCase {
  const char* name;
  std::vector<std::pair<std::string, ActivityPriority>> registrations;
  std::vector<std::string> expected;
};

// Priority decides only where a new id is inserted; a known id is swapped where it stands. In the
// last row x and y give x, y, and lowering x to dashboard leaves that order. Then z, a clock, goes
// in front of x, the first entry it outranks, and so also lands above y although y is an alert.
TEST_F(ActivityStackTest, OrdersByPriorityNewestFirstAndReplacesInPlace) {
  const std::vector<OrderCase> cases = {
      {"newest of equal priority on top", {{"a", P::alert}, {"b", P::alert}}, {"b", "a"}},
      {"priority order", {{"dash", P::dashboard}, {"np", P::clock}, {"call", P::call}, {"alert", P::alert}},
       {"call", "alert", "np", "dash"}},
      {"replacement keeps its place when raised",
       {{"shelf", P::shelf}, {"dash", P::dashboard}, {"alert", P::alert}, {"shelf", P::shelfActive}},
       {"alert", "shelf", "dash"}},
      {"replacement keeps its place when lowered",
       {{"call", P::call}, {"dash", P::dashboard}, {"call", P::dashboard}}, {"call", "dash"}},
      {"a lowered replacement lets later arrivals pass it",
       {{"x", P::call}, {"y", P::alert}, {"x", P::dashboard}, {"z", P::clock}}, {"z", "x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own stack and counter, so entries and notifications of one row cannot leak
    // into the next.
    ActivityStack fresh{scheduler};
    int notified = 0;
    fresh.addListener([&] { ++notified; });
    for (const auto& [id, priority] : c.registrations) fresh.registerActivity(makeActivity(id, priority));
    std::vector<std::string> got;
    for (const auto& entry : fresh.entries()) got.push_back(entry.id);
    EXPECT_EQ(got, c.expected);
    // Every registration notifies, replacements included.
    EXPECT_EQ(notified, static_cast<int>(c.registrations.size()));
  }
}

// The replacement takes over the whole record, not just the priority: `expandable` goes from true
// to false along with it.
TEST_F(ActivityStackTest, ReplacementKeepsTheNewRecord) {
  auto first = makeActivity("shelf", P::shelf);
  first.expandable = true;
  stack.registerActivity(first);
  auto second = makeActivity("shelf", P::shelfActive);
  second.expandable = false;
  stack.registerActivity(second);
  // Fatal on purpose, since the following lines dereference top().
  ASSERT_EQ(stack.entries().size(), 1u);
  EXPECT_FALSE(stack.top()->expandable);
  EXPECT_EQ(stack.top()->priority, P::shelfActive);
}

// Of 3 s, 1 s passes on top, so 2 s are left when the call covers the alert. The 10 s under the
// call cost it nothing. Once uncovered it gets a new deadline of now plus 2 s, so it survives 1999
// ms and goes at the next millisecond.
TEST_F(ActivityStackTest, CoveredCountdownPausesAndResumesWithWhatItHadLeft) {
  stack.registerActivity(makeActivity("alert", P::alert, tk::seconds(3)));
  scheduler.advance(tk::seconds(1));

  stack.registerActivity(makeActivity("call", P::call));
  EXPECT_EQ(stack.remainingOf("alert"), tk::seconds(2));
  // A covered entry has a remaining time but no deadline, because the moment it will expire
  // depends on when it is uncovered.
  EXPECT_EQ(stack.deadlineOf("alert"), std::nullopt);

  scheduler.advance(tk::seconds(10));
  EXPECT_EQ(ids(), (std::vector<std::string>{"call", "alert"}));

  stack.remove("call");
  EXPECT_EQ(stack.deadlineOf("alert"), scheduler.now() + tk::seconds(2));
  scheduler.advance(milliseconds(1999));
  EXPECT_EQ(topId(), "alert");
  // Taken after the removal has notified, so the difference below counts the expiry alone.
  const int before = changes;
  scheduler.advance(milliseconds(1));
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(stack.remainingOf("alert"), std::nullopt);
}

// Registering again does not add to the old countdown or continue it: with 1 s left of 3, the full
// 3 s start over from the second registration.
TEST_F(ActivityStackTest, RegisteringTheTopAgainRestartsItsCountdown) {
  stack.registerActivity(makeActivity("alert", P::alert, tk::seconds(3)));
  scheduler.advance(tk::seconds(2));
  EXPECT_EQ(stack.remainingOf("alert"), tk::seconds(1));

  stack.registerActivity(makeActivity("alert", P::alert, tk::seconds(3)));
  EXPECT_EQ(stack.remainingOf("alert"), tk::seconds(3));
  scheduler.advance(milliseconds(2999));
  EXPECT_EQ(topId(), "alert");
  scheduler.advance(milliseconds(1));
  EXPECT_EQ(topId(), "<none>");
}

// A countdown belongs to the record, not to the id. If the old timer survived the replacement, it
// would remove the alert within the 10 s.
TEST_F(ActivityStackTest, ReplacementWithoutLifetimeDropsTheCountdown) {
  stack.registerActivity(makeActivity("alert", P::alert, tk::seconds(3)));
  stack.registerActivity(makeActivity("alert", P::alert));
  EXPECT_EQ(stack.remainingOf("alert"), std::nullopt);
  scheduler.advance(tk::seconds(10));
  EXPECT_EQ(topId(), "alert");
}

// The second alert covers the first before any time has passed, so "a" still has its full 3 s. "b"
// ends after 2 s, and "a" then runs from that moment and ends 5 s after the start.
TEST_F(ActivityStackTest, ExpiryHandsTheTopToTheNextWhichStartsItsOwnCountdown) {
  stack.registerActivity(makeActivity("a", P::alert, tk::seconds(3)));
  stack.registerActivity(makeActivity("b", P::alert, tk::seconds(2)));
  EXPECT_EQ(stack.deadlineOf("a"), std::nullopt);
  EXPECT_EQ(stack.remainingOf("a"), tk::seconds(3));

  scheduler.advance(tk::seconds(2));
  EXPECT_EQ(ids(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(stack.deadlineOf("a"), scheduler.now() + tk::seconds(3));
  scheduler.advance(tk::seconds(3));
  EXPECT_TRUE(ids().empty());
}

TEST_F(ActivityStackTest, RemoveNotifiesOnlyWhenAnEntryWasRemoved) {
  stack.registerActivity(makeActivity("a", P::alert, tk::seconds(3)));
  const int before = changes;

  stack.remove("unknown");
  EXPECT_EQ(changes, before);

  stack.remove("a");
  EXPECT_EQ(changes, before + 1);
  EXPECT_EQ(stack.remainingOf("a"), std::nullopt);
  // Removal also has to cancel the timer; one left behind could later hit a new entry with the
  // same id.
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

TEST_F(ActivityStackTest, RemainingNeverNegativeAndOverdueCountdownFiresWhenBackOnTop) {
  stack.registerActivity(makeActivity("a", P::alert, tk::seconds(3)));
  // The wall clock jumps past the deadline before the timer had a chance to fire.
  scheduler.setWallTime(scheduler.now() + tk::seconds(5));
  // 3 s of lifetime minus a jump of 5 s would be -2 s, so the result is clamped to zero.
  EXPECT_EQ(stack.remainingOf("a"), tk::Duration(0));

  // Covered now, it keeps nothing.
  stack.registerActivity(makeActivity("call", P::call));
  EXPECT_EQ(stack.remainingOf("a"), tk::Duration(0));

  stack.remove("call");
  // No time needs to pass here: a countdown resumed with zero left is due at once, but it still
  // fires through the scheduler and not inside remove().
  scheduler.runPending();
  EXPECT_TRUE(ids().empty());
}

// The clock passed in decides deadlines and remaining time, not the scheduler's own. Set 100 s
// ahead, it gives a deadline of 103 s from the scheduler's now, and moving only `fakeNow` by 1 s
// leaves 2 s.
TEST_F(ActivityStackTest, UsesTheInjectedClock) {
  tk::WallTime fakeNow = scheduler.now() + tk::seconds(100);
  ActivityStack clocked{scheduler, [&] { return fakeNow; }};
  clocked.registerActivity(makeActivity("a", P::alert, tk::seconds(3)));
  EXPECT_EQ(clocked.deadlineOf("a"), fakeNow + tk::seconds(3));
  fakeNow += tk::seconds(1);
  EXPECT_EQ(clocked.remainingOf("a"), tk::seconds(2));
}

TEST_F(ActivityStackTest, EntriesIsACopy) {
  stack.registerActivity(makeActivity("a", P::alert));
  auto copy = stack.entries();
  copy.front().id = "changed";
  copy.clear();
  EXPECT_EQ(ids(), (std::vector<std::string>{"a"}));
}

TEST_F(ActivityStackTest, ListenersMayChangeListenersAndTheStackWhileNotified) {
  std::vector<std::string> calls;
  ActivityStack::ListenerId second = 0;
  // The lambda captures both ids by reference, since neither is known when it is created. They are
  // set by the time it runs, because adding a listener does not call it.
  ActivityStack::ListenerId first = stack.addListener([&] {
    calls.push_back("first");
    stack.removeListener(first);
    stack.removeListener(second);  // not yet called this round: it must not be
    stack.addListener([&] { calls.push_back("added"); });
  });
  second = stack.addListener([&] { calls.push_back("second"); });

  // "added" joins during this round but is first called in the next one, so the round records
  // "first" alone.
  stack.registerActivity(makeActivity("a", P::alert));
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));

  calls.clear();
  stack.registerActivity(makeActivity("b", P::alert));
  EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

// The inner registration notifies this same listener again before the outer call returns. The flag
// is set before registering so that the nested round cannot start another one.
TEST_F(ActivityStackTest, ListenerMayRegisterDuringNotification) {
  bool reacted = false;
  stack.addListener([&] {
    if (!reacted && stack.top() && stack.top()->id == "a") {
      reacted = true;
      stack.registerActivity(makeActivity("follow-up", P::call));
    }
  });
  stack.registerActivity(makeActivity("a", P::alert));
  EXPECT_EQ(ids(), (std::vector<std::string>{"follow-up", "a"}));
}

// The reset happens while registerActivity() is still running, so after each listener the stack
// has to notice that it is gone before touching its members or calling the next listener.
TEST_F(ActivityStackTest, ListenerMayDestroyTheStack) {
  auto owned = std::make_unique<ActivityStack>(scheduler);
  bool laterCalled = false;
  owned->addListener([&] { owned.reset(); });
  owned->addListener([&] { laterCalled = true; });
  owned->registerActivity(makeActivity("a", P::alert, tk::seconds(1)));
  EXPECT_EQ(owned, nullptr);
  EXPECT_FALSE(laterCalled);
  scheduler.advance(tk::seconds(2));  // its countdown went with it
}

// Does without the fixture because the stack must die in an inner scope while the scheduler lives
// on. The final advance passes the 1 s deadline, where a leftover timer would call into the
// destroyed stack.
TEST(ActivityStackLifetimeTest, DestroyingTheStackCancelsItsCountdown) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped{scheduler};
  {
    ActivityStack stack{scheduler};
    stack.registerActivity(makeActivity("a", P::alert, tk::seconds(1)));
    EXPECT_EQ(scheduler.pendingTimerCount(), 1u);
  }
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
  scheduler.advance(tk::seconds(2));
}

// Clearing the span again gives back a style equal to call(), which shows that call() has no span
// of its own and that the other values came through both copies unchanged.
TEST(HoldCueStyleTest, WithSpanReplacesOnlyTheSpan) {
  const auto call = HoldCueStyle::call();
  const auto spanned = call.withSpan(tk::seconds(2));
  EXPECT_EQ(spanned.span, tk::seconds(2));
  EXPECT_EQ(spanned.withSpan(std::nullopt), call);
  EXPECT_EQ(spanned.reducedMotionWidth, 24.0);
  EXPECT_EQ(spanned.reducedMotionAlpha, 0.18);
  EXPECT_EQ(spanned.reducedMotionHeldAlpha, 0.38);
  EXPECT_NE(HoldCueStyle::standard(), call);
}

}  // namespace
}  // namespace ui

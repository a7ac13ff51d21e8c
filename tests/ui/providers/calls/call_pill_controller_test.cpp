/*
 * Drives a CallPillController through live and ended call events on a hand-moved clock and checks
 * what it puts on a real ActivityStack. The fixture sits between the two: its builder callback
 * records its arguments in shown_ and then builds the activity, and its perform callback records
 * the call id and returns a future that the test answers through replies_. Time passes when a test
 * calls advance(), and an answer takes effect once runPending() has run.
 */
#include "ui/providers/calls/call_pill_controller.h"

#include <gtest/gtest.h>

#include <deque>

#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/calls/call_activity.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// What the controller handed the call activity builder on one registration.
struct Shown {
  CallEvent event;
  std::optional<tk::Duration> length;
  tk::Duration lifetime;
  CallPressHandler onPress;
};

class CallPillControllerTest : public ::testing::Test {
 protected:
  CallPillControllerTest()
      : scoped_(scheduler_),
        stack_(scheduler_),
        controller_(
            stack_,
            [this](const CallEvent& e, std::optional<tk::Duration> length, CallPressHandler onPress,
                   tk::Duration lifetime) {
              // The record's field order differs from the callback's parameters: lifetime comes
              // before onPress here.
              shown_.push_back({e, length, lifetime, onPress});
              return buildCallActivity(e, length, onPress, lifetime);
            },
            [this](const std::string& id, CallAction) {
              // One id and one unanswered promise are added per request, so replies_[n] answers
              // performed_[n].
              performed_.push_back(id);
              replies_.emplace_back();
              return replies_.back().future();
            },
            [this] { return scheduler_.now(); }) {
    controller_.setOnChanged([this] { ++changes_; });
  }

  static CallEvent live(const std::string& id, std::optional<tk::WallTime> connectedAt = std::nullopt) {
    CallEvent e;
    e.id = id;
    e.state = CallState::inCall;
    e.appName = "Zoom";
    e.connectedAt = connectedAt;
    e.actions = {CallAction::open};
    return e;
  }
  static CallEvent ended(const std::string& id, std::optional<tk::WallTime> connectedAt = std::nullopt) {
    CallEvent e = live(id, connectedAt);
    e.state = CallState::ended;
    e.actions = {};
    return e;
  }
  // Calls share the activity id "call", so this tells that some call is shown, not which one.
  bool callOnStack() const {
    for (const auto& a : stack_.entries())
      if (a.id == "call") return true;
    return false;
  }

  // Declaration order matters: the scheduler comes first because later members take it in the
  // constructor, and the controller last, so that it is destroyed before the stack and the
  // containers its callbacks write to.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  ActivityStack stack_;
  std::vector<Shown> shown_;
  std::vector<std::string> performed_;
  std::deque<tk::Promise<bool>> replies_;
  int changes_{0};
  CallPillController controller_;
};

// The newest call takes the pill with a full 5 s, even though A's pill still had 3 s to run at
// that moment.
TEST_F(CallPillControllerTest, FirstEventShowsFiveSecondsAndAnotherCallTakesOver) {
  controller_.handle(live("A"));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].lifetime, 5s);
  EXPECT_EQ(stack_.top()->lifetime, tk::Duration(5s));
  EXPECT_EQ(stack_.top()->priority, ActivityPriority::call);

  scheduler_.advance(2s);
  controller_.handle(live("B"));
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].event.id, "B");
  EXPECT_EQ(shown_[1].lifetime, 5s);
  EXPECT_EQ(controller_.displayedCallId(), "B");

  // A is still live but no longer on display: its updates reach only the dashboard.
  controller_.handle(live("A"));
  EXPECT_EQ(shown_.size(), 2u);
  // Three events give three notifications, though the last one built no pill.
  EXPECT_EQ(changes_, 3);
  ASSERT_EQ(controller_.liveCalls().size(), 2u);
  EXPECT_EQ(controller_.liveCalls()[0].id, "A");
  EXPECT_EQ(controller_.liveCalls()[1].id, "B");
}

// A refresh gets what is left of the first 5 s: after 2 s that is 3 s; after 4750 ms it would be
// 250 ms, which is raised to 400 ms; with no time gone it is the whole 5 s.
TEST_F(CallPillControllerTest, RefreshOfTheDisplayedCallKeepsItsRemainingTimeButAtLeast400ms) {
  struct Case {
    tk::Duration elapsed;
    tk::Duration expected;
  };
  const Case cases[] = {{2s, 3s}, {4750ms, 400ms}, {0s, 5s}};
  for (const Case& c : cases) {
    const std::string id = "call-" + std::to_string(c.elapsed.count());
    controller_.handle(live(id));
    scheduler_.advance(c.elapsed);
    controller_.handle(live(id));
    EXPECT_EQ(shown_.back().lifetime, c.expected) << c.elapsed.count();
    EXPECT_EQ(shown_.back().event.id, id);
    controller_.handle(ended(id));
  }
}

TEST_F(CallPillControllerTest, StartTimeIsTheFirstArrivalUntilTheHostGivesOne) {
  const tk::WallTime arrival = scheduler_.now();
  controller_.handle(live("A"));
  scheduler_.advance(1s);
  controller_.handle(live("A"));
  EXPECT_EQ(controller_.liveCalls()[0].connectedAt, arrival);
  EXPECT_EQ(shown_.back().event.connectedAt, arrival);

  // A start from the host replaces the remembered arrival. The ended event carries none, so the
  // length is taken from the stored start: 30 s before the arrival plus 1 s and 2 s after it make
  // 33 s.
  const tk::WallTime hostTime = arrival - 30s;
  controller_.handle(live("A", hostTime));
  EXPECT_EQ(controller_.liveCalls()[0].connectedAt, hostTime);

  scheduler_.advance(2s);
  controller_.handle(ended("A"));
  ASSERT_TRUE(shown_.back().length);
  EXPECT_EQ(*shown_.back().length, tk::Duration(33s));
}

TEST_F(CallPillControllerTest, EndedFormLastsLongerWhenTheCallWasNotOnDisplay) {
  // On display: 900 ms with the length since the start.
  controller_.handle(live("A"));
  scheduler_.advance(3s);
  controller_.handle(ended("A"));
  EXPECT_EQ(shown_.back().event.state, CallState::ended);
  EXPECT_TRUE(shown_.back().event.actions.empty());
  EXPECT_EQ(shown_.back().lifetime, 900ms);
  EXPECT_EQ(shown_.back().length, tk::Duration(3s));
  EXPECT_EQ(controller_.displayedState(), CallState::ended);
  EXPECT_TRUE(controller_.liveCalls().empty());
  scheduler_.advance(900ms);
  EXPECT_FALSE(callOnStack());

  // Its pill already timed out: 2500 ms.
  controller_.handle(live("B"));
  // 6 s outlasts the 5 s pill, yet B stays a live call, so its start is still known when the end
  // comes.
  scheduler_.advance(6s);
  EXPECT_FALSE(controller_.displayedCallId());
  controller_.handle(ended("B"));
  EXPECT_EQ(shown_.back().lifetime, 2500ms);
  EXPECT_EQ(shown_.back().length, tk::Duration(6s));
}

// Without a stored or sent start there is no length to show, so X leaves just a change
// notification. Y brings its own start and gets the off-display lifetime of 2500 ms.
TEST_F(CallPillControllerTest, EndedEventOfAnUnknownCallNeedsAStartToShow) {
  controller_.handle(ended("X"));
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(changes_, 1);

  controller_.handle(ended("Y", scheduler_.now() - 90s));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].lifetime, 2500ms);
  EXPECT_EQ(shown_[0].length, tk::Duration(90s));
}

// The end makes the controller forget the call's start: the same id 10 s later counts from the new
// arrival, not from the first one.
TEST_F(CallPillControllerTest, ALiveEventAfterTheEndStartsTheCallAfresh) {
  controller_.handle(live("A"));
  controller_.handle(ended("A"));
  scheduler_.advance(10s);
  const tk::WallTime restart = scheduler_.now();
  controller_.handle(live("A"));
  EXPECT_EQ(shown_.back().lifetime, 5s);
  EXPECT_EQ(shown_.back().event.connectedAt, restart);
}

TEST_F(CallPillControllerTest, OpenRemovesTheDisplayedCallOnlyAfterTheHostSaysYes) {
  controller_.handle(live("A"));
  auto pressed = shown_.back().onPress(shown_.back().event, CallAction::open);
  ASSERT_EQ(performed_, std::vector<std::string>{"A"});
  scheduler_.runPending();
  EXPECT_TRUE(callOnStack()) << "removed before the answer";
  replies_[0].succeed(true);
  scheduler_.runPending();
  EXPECT_FALSE(callOnStack());
  ASSERT_TRUE(pressed.peek());
  EXPECT_TRUE(pressed.peek()->ok());
}

TEST_F(CallPillControllerTest, OpenLeavesThePillWhenRefusedReplacedOrFailed) {
  controller_.handle(live("A"));
  auto refused = controller_.press(controller_.liveCalls()[0], CallAction::open);
  replies_[0].succeed(false);
  scheduler_.runPending();
  EXPECT_TRUE(callOnStack());

  // B takes the pill while A's answer is on its way.
  auto replaced = controller_.press(controller_.liveCalls()[0], CallAction::open);
  controller_.handle(live("B"));
  replies_[1].succeed(true);
  scheduler_.runPending();
  EXPECT_TRUE(callOnStack());
  EXPECT_EQ(controller_.displayedCallId(), "B");

  // A is still live and first in the list, so index 1 is B. The error is passed on to the caller's
  // future, and the pill stays.
  auto failed = controller_.press(controller_.liveCalls()[1], CallAction::open);
  replies_[2].fail(tk::Error::other("boom"));
  scheduler_.runPending();
  EXPECT_TRUE(callOnStack());
  ASSERT_TRUE(failed.peek());
  EXPECT_FALSE(failed.peek()->ok());
}

// The hold cue depends on state and lifetime: a live call of 5 s has a 2 s span, an ended one of
// 2500 ms a 1500 ms span, and an ended one of 900 ms no cue.
TEST_F(CallPillControllerTest, CallActivityCarriesTheCallRecord) {
  CallEvent e = live("A");
  Activity liveActivity = buildCallActivity(e, std::nullopt, nullptr, 5s);
  EXPECT_EQ(liveActivity.id, "call");
  EXPECT_TRUE(liveActivity.expandable);
  EXPECT_TRUE(liveActivity.showsHoldCue);
  EXPECT_EQ(liveActivity.holdCueStyle.span, tk::Duration(2s));
  EXPECT_FALSE(liveActivity.morphBuilder);

  e.state = CallState::ended;
  EXPECT_FALSE(buildCallActivity(e, 1s, nullptr, 900ms).showsHoldCue);
  Activity longEnded = buildCallActivity(e, 1s, nullptr, 2500ms);
  EXPECT_TRUE(longEnded.showsHoldCue);
  EXPECT_EQ(longEnded.holdCueStyle.span, tk::Duration(1500ms));
}

}  // namespace
}  // namespace ui

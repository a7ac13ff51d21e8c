/*
 * Checks what the Clock channel answers to control and banner calls, and what gets pressed,
 * against a simulated Clock app, accessibility tree and process list. The table-driven test
 * arranges the simulated system, makes one call and then moves the fixture's scheduler by hand
 * from checkpoint to checkpoint, so delays are tested to the millisecond without real waiting. Two
 * further suites cover the accessibility prompt and the search through Notification Center's
 * elements for a banner action. The suites work on the fixture's simulated objects, so the state
 * has to be arranged before the call whose reply is checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/clock_channel_fixture.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing_support::ClockChannelFixture;
using Clock = platform::SimulatedClockApp;
using platform::AXElement;

// What a control call shows `at` after it was made: its reply (none while it
// has not come) and the titles of what was pressed so far.
struct Checkpoint {
  // Counted from the call, not from the previous checkpoint, so the times in a case must ascend.
  tk::Duration at;
  std::optional<bool> reply;
  // Cumulative and in order: a later checkpoint repeats the earlier titles, as {"Stopwatch"} at
  // 149 ms becomes {"Stopwatch", "Lap"} at 150 ms.
  std::vector<std::string> pressed;
};

// One row of the table: `arrange` runs before the call, `method` is invoked without arguments, and
// the checkpoints are then visited in order.
struct ControlCase {
  std::string what;
  std::function<void(ClockChannelFixture&)> arrange;
  std::string method;
  std::vector<Checkpoint> checkpoints;
  // Empty unless a case needs it. The test looks before calling, because calling an empty
  // std::function throws.
  std::function<void(ClockChannelFixture&)> afterwards{};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ControlCase. Failures then show the case's description instead of its bytes.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.what; }

void runningStopwatch(ClockChannelFixture& f) {
  // Started five seconds ago and without laps, so a single Lap press leaves exactly one lap for
  // the first case to count.
  f.clock.setStopwatch(Clock::Stopwatch{"sw", f.nowSeconds() - 5, 0, 0, {}});
}

// The Clock app is installed but not running; launching it takes `launch`
// and it finishes launching `finishing` after that. Its window is there for
// the process it will run as.
std::function<void(ClockChannelFixture&)> launchedClock(tk::Duration launch, tk::Duration finishing) {
  // Captures by value: the table is built when the tests are registered, and this runs much later,
  // when the parameters are long gone.
  return [launch, finishing](ClockChannelFixture& f) {
    f.accessibility.setTrusted(true);
    runningStopwatch(f);
    f.applications.setInstalled(std::string(Clock::kBundleIdentifier), std::string(Clock::kPath));
    f.applications.setNextLaunchedProcessId(ClockChannelFixture::kClockPid);
    // With 1s and 2s the process is there at 1 s and finishes launching at 3 s. The case using
    // these expects its press at 1.4 s, so a control call does not wait for the launch to finish.
    f.applications.setLaunchDelays(launch, finishing);
    f.clock.openWindow(ClockChannelFixture::kClockPid, Clock::kStopwatchTab);
  };
}

// A Clock window of the test's own making: one button under a group, with
// the description and title given.
std::function<void(ClockChannelFixture&)> windowWithButton(std::string description, std::string title) {
  return [description, title](ClockChannelFixture& f) {
    // The arrangements that do not call `runClock` grant trust themselves. Without it a control
    // call answers false anyway, and a case expecting false would pass for the wrong reason.
    f.accessibility.setTrusted(true);
    f.applications.addRunning({ClockChannelFixture::kClockPid, std::string(Clock::kBundleIdentifier), "Clock"});
    const AXElement app = f.accessibility.addApplication(ClockChannelFixture::kClockPid);
    const AXElement window = f.accessibility.addWindow(app, "Clock");
    // The group puts the button two levels below the window, so it is found only by a search that
    // goes deeper than the window's direct children.
    const AXElement group = f.accessibility.addElement();
    const AXElement button = f.accessibility.addElement();
    f.accessibility.setElementAttribute(button, "AXRole", std::string("AXButton"));
    // Set even when empty, because the two cases using this differ just here: an empty description
    // lets the title "Cancel" match, while "Cancel timer" is compared instead of the title and
    // does not match.
    f.accessibility.setElementAttribute(button, "AXDescription", description);
    f.accessibility.setElementAttribute(button, "AXTitle", title);
    f.accessibility.setElementAttribute(group, "AXChildren", std::vector<AXElement>{button});
    f.accessibility.setElementAttribute(window, "AXChildren", std::vector<AXElement>{group});
  };
}

// The fixture is an ordinary one, so the parameter comes in through WithParamInterface, which
// TEST_P needs for GetParam.
class ClockControlTest : public ClockChannelFixture, public testing::WithParamInterface<ControlCase> {};

TEST_P(ClockControlTest, PressesTheClockAppsControls) {
  const ControlCase& c = GetParam();
  c.arrange(*this);
  const auto reply = invoke(c.method);
  tk::Duration elapsed{0};
  for (const Checkpoint& checkpoint : c.checkpoints) {
    // The checkpoints hold absolute times but the scheduler takes steps: 0, 149 and 150 ms become
    // advances of 0, 149 and 1 ms.
    scheduler.advance(checkpoint.at - elapsed);
    elapsed = checkpoint.at;
    // Null until the reply has come. Looking again at each checkpoint also shows that a reply once
    // given stays the same, such as the false at 3 s and still at 10 s.
    const auto* result = reply.peek();
    if (checkpoint.reply) {
      // Fatal, unlike the checks below, because the next lines dereference the result. A failure
      // here leaves the test, so `afterwards` does not run either.
      ASSERT_TRUE(result) << "no reply at " << elapsed.count() << " us";
      ASSERT_TRUE(result->ok()) << "an error reply at " << elapsed.count() << " us";
      EXPECT_EQ(result->value(), tk::Value(*checkpoint.reply)) << "at " << elapsed.count() << " us";
    } else {
      EXPECT_FALSE(result) << "a reply already at " << elapsed.count() << " us";
    }
    // The whole list is compared, so a surplus press fails too. That is how the checkpoint at 5 s
    // proves that a slow launch leads to one Lap and not two.
    EXPECT_EQ(pressed(), checkpoint.pressed) << "at " << elapsed.count() << " us";
  }
  if (c.afterwards) c.afterwards(*this);
}

// Each case becomes a test with its own fixture. Delays are bracketed by a checkpoint just before
// and one right at the limit: 149 and 150 ms, 999 ms and 1 s, 1399 and 1400 ms, 2999 ms and 3 s.
// Moving a delay in the channel means moving both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockControlTest,
    testing::Values(
        ControlCase{"lap with another tab showing presses the tab, then Lap 0.15 s later",
                    [](ClockChannelFixture& f) {
                      runningStopwatch(f);
                      f.runClock(Clock::kTimersTab);
                    },
                    "lap",
                    {{0ms, std::nullopt, {"Stopwatch"}},
                     {149ms, std::nullopt, {"Stopwatch"}},
                     {150ms, true, {"Stopwatch", "Lap"}}},
                    [](ClockChannelFixture& f) { EXPECT_EQ(f.clock.stopwatch()->laps.size(), 1u); }},
        ControlCase{"lap with its tab selected presses at once",
                    [](ClockChannelFixture& f) {
                      runningStopwatch(f);
                      f.runClock(Clock::kStopwatchTab);
                    },
                    "lap",
                    {{0ms, true, {"Lap"}}}},
        ControlCase{"a minimized window is restored first",
                    [](ClockChannelFixture& f) {
                      runningStopwatch(f);
                      f.runClock(Clock::kStopwatchTab, true);
                    },
                    "stop",
                    {{0ms, true, {"Stop"}}},
                    [](ClockChannelFixture& f) {
                      EXPECT_EQ(f.accessibility.attribute(f.clock.window(), "AXMinimized"), platform::AXValue(false));
                      // Looks at the simulated app's state, so the press must have had its effect
                      // and not merely been recorded. A stopwatch without a start date is not
                      // running.
                      EXPECT_FALSE(f.clock.stopwatch()->startDate);
                    }},
        ControlCase{"not running: launched in the background, acts once launched",
                    launchedClock(1s, 0s),
                    "lap",
                    {{999ms, std::nullopt, {}}, {1s, true, {"Lap"}}},
                    [](ClockChannelFixture& f) {
                      // One launch, by path, through the background route. The two checks after it
                      // rule out that the app was also opened the ordinary way or brought to the
                      // front.
                      EXPECT_EQ(f.applications.backgroundLaunches(),
                                std::vector<std::string>{std::string(Clock::kPath)});
                      EXPECT_TRUE(f.applications.openedPaths().empty());
                      EXPECT_TRUE(f.applications.activations().empty());
                    }},
        ControlCase{"launched but still launching: acts 0.4 s later, once",
                    launchedClock(1s, 2s),
                    "lap",
                    {{1s, std::nullopt, {}}, {1399ms, std::nullopt, {}}, {1400ms, true, {"Lap"}}, {5s, true, {"Lap"}}}},
        ControlCase{"a launch slower than 3 s answers false, and nothing is pressed later",
                    launchedClock(4s, 0s),
                    "lap",
                    {{2999ms, std::nullopt, {}}, {3s, false, {}}, {10s, false, {}}}},
        ControlCase{"not installed",
                    [](ClockChannelFixture& f) { f.accessibility.setTrusted(true); },
                    "lap",
                    {{0ms, false, {}}}},
        ControlCase{
            "no window",
            [](ClockChannelFixture& f) {
              f.accessibility.setTrusted(true);
              f.applications.addRunning({ClockChannelFixture::kClockPid, std::string(Clock::kBundleIdentifier), {}});
              // The process runs and has an application element, but no window is added to it. The
              // answer is false at once, with no waiting for a window to appear.
              f.accessibility.addApplication(ClockChannelFixture::kClockPid);
            },
            "lap",
            {{0ms, false, {}}}},
        ControlCase{"pauseTimer presses Pause on a running timer",
                    [](ClockChannelFixture& f) {
                      // A fire date 100 s ahead makes the timer a running one. The paused timer in
                      // the next case has no fire date and 80 s remaining instead, and the same
                      // button then reads Resume.
                      f.clock.setTimers({{"tea", "Tea", 300, f.nowSeconds() + 100, 0}});
                      f.runClock(Clock::kTimersTab);
                    },
                    "pauseTimer",
                    {{0ms, true, {"Pause"}}},
                    [](ClockChannelFixture& f) { EXPECT_FALSE(f.clock.timers().front().fireDate); }},
        ControlCase{"pauseTimer presses Resume on a paused timer",
                    [](ClockChannelFixture& f) {
                      f.clock.setTimers({{"tea", "Tea", 300, std::nullopt, 80}});
                      f.runClock(Clock::kTimersTab);
                    },
                    "pauseTimer",
                    {{0ms, true, {"Resume"}}}},
        ControlCase{"cancelTimer with no timer finds no Cancel",
                    [](ClockChannelFixture& f) { f.runClock(Clock::kTimersTab); },
                    "cancelTimer",
                    {{0ms, false, {}}}},
        ControlCase{"an empty description with the title Cancel matches",
                    windowWithButton("", "Cancel"),
                    "cancelTimer",
                    {{0ms, true, {"Cancel"}}}},
        ControlCase{"a description Cancel timer does not, whatever the title",
                    windowWithButton("Cancel timer", "Cancel"),
                    "cancelTimer",
                    {{0ms, false, {}}}},
        ControlCase{"a found button answers true though its press fails",
                    [](ClockChannelFixture& f) {
                      f.clock.setTimers({{"tea", "Tea", 300, f.nowSeconds() + 100, 0}});
                      f.runClock(Clock::kTimersTab);
                      // Only for elements known to have children: the dereference needs the
                      // attribute to exist, and std::get throws if it holds another type.
                      const auto children = [&f](AXElement element) {
                        return std::get<std::vector<AXElement>>(*f.accessibility.attribute(element, "AXChildren"));
                      };
                      // The indexes follow the layout of the simulated window: its second child is
                      // the pane, whose first child holds the timer's buttons. A change to that
                      // layout has to be followed here.
                      const AXElement pane = children(f.clock.window())[1];
                      for (AXElement button : children(children(pane)[0]))
                        f.accessibility.setPerformFails(button, true);
                    },
                    "cancelTimer",
                    {{0ms, true, {"Cancel"}}}}));

class ClockTrustTest : public ClockChannelFixture {};

// Whether the prompt was shown is remembered per host and shared by the four control methods:
// "lap" prompts, and the other three find the count already at 1.
TEST_F(ClockTrustTest, UntrustedPromptsOnceAndAnswersFalse) {
  runningStopwatch(*this);
  runClock(Clock::kStopwatchTab);
  // Comes after `runClock`, so that trust is off whatever the arrangement did before.
  accessibility.setTrusted(false);
  // The banner action never prompts, also before the first prompt.
  EXPECT_EQ(awaitReply(invoke("ringingAction", tk::ValueMap{{tk::Value("action"), tk::Value("stop")}})),
            tk::Value(false));
  EXPECT_EQ(accessibility.promptCount(), 0);
  for (const char* method : {"lap", "stop", "cancelTimer", "pauseTimer"}) {
    // The reply is read without advancing the scheduler, so a refusal has to be given during the
    // call itself.
    EXPECT_EQ(invoke(method).peek()->value(), tk::Value(false)) << method;
    EXPECT_EQ(accessibility.promptCount(), 1) << method;
  }
  EXPECT_TRUE(channel->clockUI().didPromptForAccessibility());
  EXPECT_TRUE(accessibility.performedActions().empty());
  // A new host starts afresh.
  build(systemLog.tool);
  EXPECT_FALSE(channel->clockUI().didPromptForAccessibility());
  invoke("lap");
  // The simulated accessibility object outlives the rebuilt host and keeps counting, so the new
  // host's first prompt makes 1 + 1 = 2.
  EXPECT_EQ(accessibility.promptCount(), 2);
}

// Trust given while the prompt is handled counts for the call that prompted: that same "lap"
// presses the button and answers true, without a second call.
TEST_F(ClockTrustTest, TrustGrantedAtThePromptGoesAhead) {
  runningStopwatch(*this);
  runClock(Clock::kStopwatchTab);
  accessibility.setTrusted(false);
  accessibility.setTrustGrantedByPrompt(true);
  EXPECT_EQ(invoke("lap").peek()->value(), tk::Value(true));
  EXPECT_EQ(pressed(), std::vector<std::string>{"Lap"});
}

// An unknown method gets an error reply, which callers can tell from the plain false of a control
// that could not be pressed.
TEST_F(ClockTrustTest, UnknownMethodIsNotImplemented) {
  const auto reply = invoke("snooze");
  ASSERT_TRUE(reply.peek());
  ASSERT_FALSE(reply.peek()->ok());
  EXPECT_EQ(reply.peek()->error().kind, tk::ErrorKind::notImplemented);
}

// Notification Center with the ringing banner, and the test's own trees.
class RingingActionTest : public ClockChannelFixture {
 public:
  // Trust and a running Notification Center are the starting point, so a false in these tests
  // comes from the argument or the search, unless a test takes one of them away.
  void SetUp() override {
    accessibility.setTrusted(true);
    applications.addRunning({kNotificationCenterPid, std::string(Clock::kNotificationCenterBundleIdentifier), {}});
  }
  // The optional is kept for the comparison: an empty one equals neither `kTrue` nor `kFalse`, so
  // it fails either expectation.
  std::optional<tk::Value> ringingAction(const tk::Value& arguments) {
    return awaitReply(invoke("ringingAction", arguments));
  }
  static tk::Value action(std::string text) { return tk::ValueMap{{tk::Value("action"), tk::Value(std::move(text))}}; }
  // A chain of `depth` groups under Notification Center, the last offering `actionName`.
  void chainWithAction(int depth, std::string actionName) {
    // Adds the application element anew on each call, so a test can build one chain after another
    // and have the latest searched.
    AXElement parent = accessibility.addApplication(kNotificationCenterPid);
    for (int level = 1; level <= depth; ++level) {
      const AXElement child = accessibility.addElement();
      accessibility.setElementAttribute(parent, "AXChildren", std::vector<AXElement>{child});
      parent = child;
    }
    accessibility.setActionNames(parent, {std::move(actionName)});
  }
  const tk::Value kTrue{true};
  const tk::Value kFalse{false};
};

TEST_F(RingingActionTest, TheBannersActionsEndTheRing) {
  // The banner is shown again in each round because the action before has ended it.
  for (const char* requested : {"stop", "snooze"}) {
    clock.showRingingBanner(kNotificationCenterPid, Clock::Tone::alarm, "Alarm");
    EXPECT_EQ(ringingAction(action(requested)), kTrue) << requested;
    EXPECT_FALSE(clock.isBannerShown()) << requested;
  }
  // Performed under their own full names.
  const auto actions = accessibility.performedActions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].second, "Name:Stop\nTarget:0x0\nSelector:(null)");
  EXPECT_EQ(actions[1].second, "Name:Snooze\nTarget:0x0\nSelector:(null)");
  // Nothing is left to act on.
  EXPECT_EQ(ringingAction(action("stop")), kFalse);
}

// A banner is up throughout, and it must still be there at the end with nothing performed.
// Malformed arguments answer false, not an error, and the requested word is matched with its case.
TEST_F(RingingActionTest, OnlyTheTablesActionsAreSearchedFor) {
  clock.showRingingBanner(kNotificationCenterPid, Clock::Tone::timer, "Timer");
  const std::vector<std::pair<std::string, tk::Value>> refused{
      {"dismiss", action("dismiss")},
      {"no argument", tk::Value()},
      {"a list", tk::ValueList{tk::Value("stop")}},
      {"a number", tk::ValueMap{{tk::Value("action"), tk::Value(5)}}},
      {"another key", tk::ValueMap{{tk::Value("name"), tk::Value("stop")}}},
      {"upper case", action("Stop")},
  };
  for (const auto& [what, arguments] : refused) EXPECT_EQ(ringingAction(arguments), kFalse) << what;
  EXPECT_TRUE(accessibility.performedActions().empty());
  EXPECT_TRUE(clock.isBannerShown());
}

TEST_F(RingingActionTest, ActionNamesMatchByTheirLabel) {
  struct Case {
    std::string name;
    std::string requested;
    bool matches;
  };
  // The label is the text after "Name:" up to the line break, or the whole name without that
  // prefix, and it is matched from its start. So "Name:\nSnooze" has an empty label, and "Later:
  // Snooze" has the word in the wrong place. "Close" and "Clear All" also serve as stop.
  const std::vector<Case> cases{
      {"Name:Snooze\nTarget:0x1", "snooze", true},
      {"Snooze for later", "snooze", true},
      {"Name:Close", "stop", true},
      {"Clear All", "stop", true},
      {"Name:Repeat\n", "repeat", true},
      {"Name:\nSnooze", "snooze", false},
      {"Later: Snooze", "snooze", false},
      {"AXPress", "stop", false},
  };
  for (const auto& c : cases) {
    chainWithAction(2, c.name);
    EXPECT_EQ(ringingAction(action(c.requested)), c.matches ? kTrue : kFalse) << c.name;
  }
}

// The application element is level 0, so a chain of 12 ends at the thirteenth level and is found,
// while one of 13 ends at the fourteenth and is not.
TEST_F(RingingActionTest, SearchesThirteenLevelsOnly) {
  chainWithAction(12, "Name:Stop");
  EXPECT_EQ(ringingAction(action("stop")), kTrue);
  chainWithAction(13, "Name:Stop");
  EXPECT_EQ(ringingAction(action("stop")), kFalse);
}

TEST_F(RingingActionTest, NoNotificationCenterOrNoTrust) {
  clock.showRingingBanner(kNotificationCenterPid, Clock::Tone::timer, "Timer");
  accessibility.setTrusted(false);
  EXPECT_EQ(ringingAction(action("stop")), kFalse);
  // Trust is restored first, so that the second false can only come from the missing process.
  accessibility.setTrusted(true);
  applications.removeRunning(kNotificationCenterPid);
  EXPECT_EQ(ringingAction(action("stop")), kFalse);
  EXPECT_TRUE(clock.isBannerShown());
}

// Trees that lead back to themselves, or go deeper than any stack: the
// searches end with false instead of looping or overflowing.
TEST_F(RingingActionTest, CyclicAndVeryDeepTreesEndWithFalse) {
  const AXElement center = accessibility.addApplication(kNotificationCenterPid);
  const AXElement loop = accessibility.addElement();
  // Both elements list themselves and each other, one of them twice, and neither offers an action.
  // The search can therefore not stop at a match and has to end by its own limits.
  accessibility.setElementAttribute(center, "AXChildren", std::vector<AXElement>{loop, center});
  accessibility.setElementAttribute(loop, "AXChildren", std::vector<AXElement>{center, loop, loop});
  EXPECT_EQ(ringingAction(action("stop")), kFalse);

  applications.addRunning({kClockPid, std::string(Clock::kBundleIdentifier), "Clock"});
  const AXElement app = accessibility.addApplication(kClockPid);
  const AXElement window = accessibility.addWindow(app, "Clock");
  // The same for the search in the Clock window, which leads back to itself and up to its
  // application.
  accessibility.setElementAttribute(window, "AXChildren", std::vector<AXElement>{window, app});
  accessibility.setElementAttribute(app, "AXChildren", std::vector<AXElement>{window});
  EXPECT_EQ(invoke("lap").peek()->value(), tk::Value(false));

  // Starting at the window replaces its cyclic child list with the chain. No button is at the end,
  // so the search gets no early way out of the 100,000 levels.
  AXElement parent = window;
  for (int level = 0; level < 100'000; ++level) {
    const AXElement child = accessibility.addElement();
    accessibility.setElementAttribute(parent, "AXChildren", std::vector<AXElement>{child});
    parent = child;
  }
  EXPECT_EQ(invoke("lap").peek()->value(), tk::Value(false));
}

}  // namespace
}  // namespace runner

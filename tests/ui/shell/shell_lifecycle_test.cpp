/*
 * Checks how the shell moves between collapsed, hover, expanded and collapsing as the pointer,
 * taps, outside clicks and new activities reach it. A harness holds a started shell with its host
 * and manual clock, and runs short text scripts of input steps and waits. Tests then compare the
 * state, the frames and focus changes the host received, and the delegate's log. Collapsing takes
 * 30 ms before the smaller frame is sent, so scripts add a wait, mostly 100 ms, before expecting
 * the collapsed state.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/ui/shell_test_host.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::ShellTestHost;

// Sets the fields these rules depend on and no content. With no lifetime the activity has no
// countdown and stays on the stack.
Activity makeActivity(const std::string& id, ActivityPriority priority, bool expandable = true,
                      std::optional<tk::Duration> lifetime = std::nullopt) {
  Activity a;
  a.id = id;
  a.priority = priority;
  a.expandable = expandable;
  a.lifetime = lifetime;
  return a;
}

// Keeps both notifications in one list, so a test can check their order as well as how often each
// came.
class RecordingDelegate final : public ShellLifecycleDelegate {
 public:
  void expansionStarted() override { log.push_back("expand"); }
  void collapseStarted() override { log.push_back("collapse"); }
  std::vector<std::string> log;
};

// A started shell whose first frame has gone out; frames() counts only later ones.
class ShellHarness {
 public:
  ShellHarness() : scoped_(scheduler_), host_(scheduler_), shell_(delegate_, scheduler_) {
    shell_.start();
    scheduler_.runPending();
    // Taken after the pending work has run, so the start-up frame is part of the baseline and
    // frames() begins at 0.
    firstFrames_ = host_.frames.size();
  }

  ShellLifecycle& life() { return shell_.lifecycle(); }
  std::size_t frames() const { return host_.frames.size() - firstFrames_; }
  // Does not run pending work; callers follow it with a script or an advance.
  void show(Activity a) { shell_.stack().registerActivity(std::move(a)); }

  // Runs a script of steps: "enter", "exit", "tap", "outside" and waits such as "+110ms".
  void run(const std::string& script) {
    // Steps are split at whitespace, so none is empty and front() is valid. Each input is followed
    // by pending work at the same instant; time passes in the waits alone.
    std::istringstream in(script);
    for (std::string step; in >> step;) {
      if (step == "enter") {
        life().handleHoverEnter();
      } else if (step == "exit") {
        life().handleHoverExit();
      } else if (step == "tap") {
        life().handleTap();
      } else if (step == "outside") {
        host_.outsideClick();
      } else if (step.front() == '+') {
        // std::stoll() stops at the first character that is not a digit, so "+110ms" gives 110.
        // The unit is not read: "+2s" would wait 2 ms.
        scheduler_.advance(tk::milliseconds(std::stoll(step.substr(1))));
        continue;
      } else {
        ADD_FAILURE() << "unknown step " << step;
      }
      scheduler_.runPending();
    }
  }

  // Members are built from top to bottom and destroyed in reverse, so the shell comes after the
  // scheduler, host and delegate and is gone before them. Keep it below them.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  ShellTestHost host_;
  RecordingDelegate delegate_;
  ShellCore shell_;
  std::size_t firstFrames_{0};
};

class ShellLifecycleTest : public ::testing::Test, public ShellHarness {};

// Each row gets a fresh harness, so no timer or hover carries over. An expansion sends one frame
// and the collapse a second. In "tap +5000ms +100ms" the first wait reaches the collapse and the
// second covers the 30 ms before its frame, giving 2.
TEST(ShellLifecycleRules, PointerAndTapRules) {
  struct Case {
    const char* name;
    std::optional<std::string> top;  // none: empty stack
    const char* script;
    LifecycleState expected;
    std::size_t framesSent;
  };
  const Case cases[] = {
      {"hover on the dashboard only changes the state", "dashboard", "enter +1000ms", LifecycleState::hover, 0},
      {"leaving a hovered pill collapses it", "dashboard", "enter exit", LifecycleState::collapsed, 0},
      {"a tap expands the dashboard", "dashboard", "tap", LifecycleState::expanded, 1},
      {"a tap expands an empty pill", std::nullopt, "tap", LifecycleState::expanded, 1},
      {"the screenshot expands after 110 ms of hover", "screenshot", "enter +110ms", LifecycleState::expanded, 1},
      {"leaving the screenshot after 100 ms", "screenshot", "enter +100ms exit +500ms", LifecycleState::collapsed, 0},
      {"hovering the screenshot does not enter hover", "screenshot", "enter +50ms", LifecycleState::collapsed, 0},
      {"the shelf expands after 110 ms of hover", "shelf", "enter +110ms", LifecycleState::expanded, 1},
      {"a tap on the shelf does nothing", "shelf", "tap", LifecycleState::collapsed, 0},
      {"an outside click collapses the card", "dashboard", "tap +200ms outside +100ms", LifecycleState::collapsed, 2},
      {"an outside click on the collapsed pill does nothing", "dashboard", "outside", LifecycleState::collapsed, 0},
      {"a tap on the expanded card does nothing", "dashboard", "tap tap", LifecycleState::expanded, 1},
      {"the card stays 5 s after a tap", "dashboard", "tap +4999ms", LifecycleState::expanded, 1},
      {"the card collapses 5 s after a tap", "dashboard", "tap +5000ms +100ms", LifecycleState::collapsed, 2},
      {"the screenshot card collapses after 2 s", "screenshot", "tap +2000ms +100ms", LifecycleState::collapsed, 2},
      {"the screenshot card stays under the pointer", "screenshot", "enter +110ms +10000ms exit +1999ms",
       LifecycleState::expanded, 1},
      {"the screenshot card collapses 2 s after the pointer leaves", "screenshot",
       "enter +110ms +10000ms exit +2000ms +100ms", LifecycleState::collapsed, 2},
  };
  // at() throws for a missing key, so a row with a new top activity needs its priority added here.
  const std::map<std::string, ActivityPriority> priorities{{"dashboard", ActivityPriority::dashboard},
                                                           {"screenshot", ActivityPriority::screenshot},
                                                           {"shelf", ActivityPriority::shelf}};
  for (const Case& c : cases) {
    ShellHarness h;
    if (c.top) h.show(makeActivity(*c.top, priorities.at(*c.top)));
    h.run(c.script);
    EXPECT_EQ(h.life().state(), c.expected) << c.name;
    EXPECT_EQ(h.frames(), c.framesSent) << c.name;
  }
}

// The frame stays centred as it changes width: 576 + 360 / 2 = 756 and 629.5 + 253 / 2 = 756. The
// target size switches to 253 as soon as the collapse begins, while the frame follows after 30 ms,
// and the state stays collapsing until then.
TEST_F(ShellLifecycleTest, ExpandAndCollapseAskForTheirFramesAndFocus) {
  show(makeActivity("dashboard", ActivityPriority::dashboard));
  run("tap");
  ASSERT_EQ(frames(), 1u);
  EXPECT_THAT(host_.frames.back(), testing::isFrame(576.0, 34.0, 360.0, 136.0, 340.0, testing::kExpandCurve));
  EXPECT_EQ(host_.interactive, std::vector<bool>{true});
  EXPECT_DOUBLE_EQ(life().targetContentSize().width(), 360.0);

  host_.outsideClick();
  scheduler_.runPending();
  EXPECT_EQ(life().state(), LifecycleState::collapsing);
  EXPECT_DOUBLE_EQ(life().targetContentSize().width(), 253.0);
  scheduler_.advance(29ms);
  EXPECT_EQ(frames(), 1u) << "the panel shrinks only after 30 ms";
  scheduler_.advance(1ms);
  ASSERT_EQ(frames(), 2u);
  EXPECT_THAT(host_.frames.back(), testing::isFrame(629.5, 34.0, 253.0, 41.0, 250.0, testing::kCollapseCurve));
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
  EXPECT_EQ(host_.interactive, (std::vector<bool>{true, false}));
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"expand", "collapse"}));
}

// Frames are still refused at the second tap, so the state must not depend on the host accepting
// one.
TEST_F(ShellLifecycleTest, RefusedCollapseFrameStillEndsCollapsed) {
  show(makeActivity("dashboard", ActivityPriority::dashboard));
  run("tap");
  host_.refuseFrames = true;
  run("outside +100ms");
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
  run("tap");
  EXPECT_EQ(life().state(), LifecycleState::expanded) << "taps work again";
}

TEST_F(ShellLifecycleTest, PointerOnTheCardKeepsItOpenUntilItLeaves) {
  show(makeActivity("dashboard", ActivityPriority::dashboard));
  run("enter tap +20000ms");
  EXPECT_EQ(life().state(), LifecycleState::expanded);
  run("exit +4999ms");
  EXPECT_EQ(life().state(), LifecycleState::expanded);
  run("+1ms +100ms");
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
}

// The alert has used 1 of its 3 s when the pointer enters. Leaving restarts the full 3 s, not the
// 2 s that were left, and the script's "exit" takes no time, so the deadline is exactly now + 3 s.
TEST_F(ShellLifecycleTest, AlertNeverExpiresUnderThePointerAndGetsItsFullTimeBack) {
  show(makeActivity("dashboard", ActivityPriority::dashboard));
  show(makeActivity("wifi-connection-1", ActivityPriority::alert, true, 3s));
  run("+1000ms enter +20000ms");
  ASSERT_EQ(shell_.stack().top()->id, "wifi-connection-1");
  run("exit");
  EXPECT_EQ(shell_.stack().remainingOf("wifi-connection-1"), tk::Duration(3s));
  EXPECT_EQ(shell_.alertDeadline(), scheduler_.now() + 3s);
  run("+2999ms");
  EXPECT_EQ(shell_.stack().top()->id, "wifi-connection-1");
  run("+1ms");
  EXPECT_EQ(shell_.stack().top()->id, "dashboard");
}

// After 2 s the alert had 1 s left, and the tap puts it back to 3 s. The screenshot just runs on
// through the collapse: 30000 - 1000 - 100 = 28900 ms.
TEST_F(ShellLifecycleTest, ExpandingAcknowledgesTheAlertWithItsFullTime) {
  show(makeActivity("wifi-connection-1", ActivityPriority::alert, true, 3s));
  run("+2000ms tap");
  EXPECT_EQ(life().alertAcknowledgements(), 1);
  EXPECT_EQ(shell_.stack().remainingOf("wifi-connection-1"), tk::Duration(3s));
  // The screenshot's countdown is never given back.
  show(makeActivity("screenshot", ActivityPriority::screenshot, true, 30s));
  run("+1000ms outside +100ms");
  EXPECT_EQ(life().alertAcknowledgements(), 1);
  EXPECT_EQ(shell_.stack().remainingOf("screenshot"), tk::Duration(28900ms));
}

// The collapse is started by the new top activity, without any input. The later tap adds no entry
// to `interactive`, so it did not expand even briefly.
TEST_F(ShellLifecycleTest, NonExpandableActivityOverTheCardCollapsesItAndIgnoresTaps) {
  show(makeActivity("dashboard", ActivityPriority::dashboard));
  run("tap");
  ASSERT_EQ(life().state(), LifecycleState::expanded);
  show(makeActivity("camera-activity", ActivityPriority::alert, false));
  scheduler_.advance(100ms);
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
  run("tap +500ms");
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
  EXPECT_EQ(host_.interactive, (std::vector<bool>{true, false}));
}

// The alert's countdown must not start a second collapse: that would show as another false in
// `interactive`.
TEST_F(ShellLifecycleTest, NonExpandableAlertWithALifetimeCollapsesOnce) {
  show(makeActivity("dashboard", ActivityPriority::dashboard));
  run("tap");
  show(makeActivity("bluetooth-connection-1", ActivityPriority::alert, false, 3s));
  scheduler_.advance(100ms);
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
  EXPECT_EQ(host_.interactive, (std::vector<bool>{true, false}));
}

// The guard is set before the shelf is shown, since the pointer is already over the pill. The
// first part lifts it by leaving, the second lets it run out at 10 s with the pointer still there.
TEST_F(ShellLifecycleTest, ShelfUnderThePointerOpensUnlessGuarded) {
  run("enter");
  life().guardShelfHover();
  show(makeActivity("shelf", ActivityPriority::shelf));
  run("+200ms");
  EXPECT_EQ(life().state(), LifecycleState::hover) << "a new item does not open under the pointer";
  run("exit enter +110ms");
  EXPECT_EQ(life().state(), LifecycleState::expanded) << "leaving lifts the guard";

  run("exit +5000ms +100ms");
  ASSERT_EQ(life().state(), LifecycleState::collapsed);
  run("enter");
  life().guardShelfHover();
  run("+10000ms");
  EXPECT_FALSE(life().shelfHoverGuard()) << "the guard lasts 10 s";
}

// Asking for the state already reached has no effect, so the repeated true needs just one false to
// undo it.
TEST_F(ShellLifecycleTest, SimulatedViewExpandsAndCollapsesFromTheRightStates) {
  life().simulateView(false);
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
  life().simulateView(true);
  EXPECT_EQ(life().state(), LifecycleState::expanded);
  life().simulateView(true);
  life().simulateView(false);
  scheduler_.advance(100ms);
  EXPECT_EQ(life().state(), LifecycleState::collapsed);
}

}  // namespace
}  // namespace ui

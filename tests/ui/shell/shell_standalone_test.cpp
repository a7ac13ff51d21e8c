/*
 * Checks the timed windows that keep a task's own card on screen: how long they last, what extends
 * or reopens them, and when the refresh that removes expired cards runs. The first fixture drives
 * the windows alone, with a pointer flag and a refresh counter in place of the shell. The later
 * ones go through a shell core, where hovering, tapping and collapsing reach the windows and host
 * events register cards. Time moves only when a test advances the scheduler, so ends can be
 * checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/ui/activity_mount.h"
#include "tests/ui/media_test_support.h"
#include "tests/ui/shell/shell_core_fixture.h"
#include "tests/ui/shell/shell_host_events.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/testing/view_tester.h"
#include "ui/shell/shell_core.h"
#include "ui/shell/shell_standalone.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::clockEvent;
using testing::downloadsActive;

// The windows on their own, with the pointer and the refresh played by the test.
class ShellStandaloneTest : public ::testing::Test {
 protected:
  // The callbacks capture this and read the pointer flag and the counter. Both are declared before
  // standalone_, so they are initialised by the time it is constructed.
  ShellStandaloneTest()
      : scoped_(scheduler_),
        stack_(scheduler_),
        standalone_(
            stack_, [this] { return pointerInside_; },
            [this] {
              // As the shell's refresh does, it ends by waiting for the next end.
              ++refreshes_;
              // Arms the timer for the next window. Without this, a test with several windows
              // would see only the first refresh.
              standalone_.scheduleTimer();
            },
            scheduler_) {}

  // Turns an offset from the start of the test into a wall time, so expected ends can be written
  // as absolute moments.
  tk::WallTime at(tk::Duration d) const { return start_ + d; }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  ActivityStack stack_;
  bool pointerInside_{false};
  int refreshes_{0};
  ShellStandalone standalone_;
  tk::WallTime start_{scheduler_.now()};
};

TEST_F(ShellStandaloneTest, NowPlayingGets10sAndEveryOtherTask5s) {
  for (const char* id : {"now-playing", "download:7", "timer:a", "stopwatch"}) standalone_.open(id);
  // One millisecond before the end the window is open; at exactly 5 s it is closed, so the end
  // itself no longer belongs to the window.
  scheduler_.advance(4999ms);
  EXPECT_TRUE(standalone_.isOpen("download:7"));
  scheduler_.advance(1ms);
  EXPECT_FALSE(standalone_.isOpen("download:7"));
  EXPECT_FALSE(standalone_.isOpen("timer:a"));
  EXPECT_FALSE(standalone_.isOpen("stopwatch"));
  EXPECT_TRUE(standalone_.isOpen("now-playing"));
  scheduler_.advance(5s);
  EXPECT_FALSE(standalone_.isOpen("now-playing"));
  EXPECT_FALSE(standalone_.isOpen("download:8")) << "never seen";
}

TEST_F(ShellStandaloneTest, ExtendingReopensOnlyWindowsWithinTheGrace) {
  // Each case opens a 5 s window and extends it endedAgo after its end. With -2 s, extend runs at
  // 3 s, while 2 s are left. The grace is exclusive: a window that ended exactly 1 s ago is not
  // reopened by a grace of 1 s.
  struct Case {
    const char* name;
    tk::Duration endedAgo;  // negative: still open
    tk::Duration grace;
    bool reopened;
  };
  const Case cases[] = {
      {"still open, no grace", -2s, 0s, true},
      {"just ended, no grace", 0s, 0s, false},
      {"ended 0.5 s ago, 1 s grace", 500ms, 1s, true},
      {"ended 1 s ago, 1 s grace", 1s, 1s, false},
      {"ended 1.5 s ago, 1 s grace", 1500ms, 1s, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own scheduler, stack and windows, so no window or elapsed time carries
    // over from the case before.
    tk::ManualScheduler scheduler;
    ActivityStack stack(scheduler);
    ShellStandalone standalone(stack, nullptr, nullptr, scheduler);
    standalone.open("download:1");
    scheduler.advance(5s + c.endedAgo);
    standalone.extend(c.grace);
    const tk::WallTime now = scheduler.now();
    EXPECT_EQ(standalone.isOpen("download:1"), c.reopened) << c.name;
    if (c.reopened) {
      // The new 5 s count from the moment of extending and not from the old end: extended at 3 s,
      // the window ends at 8 s; extended at 5.5 s, it ends at 10.5 s.
      EXPECT_EQ(standalone.windowEnd("download:1"), now + 5s) << c.name;
    }
  }
}

TEST_F(ShellStandaloneTest, TheRefreshFollowsTheEarliestEndBy30ms) {
  standalone_.open("now-playing");
  standalone_.open("download:1");
  standalone_.scheduleTimer();
  // The download's window ends first, at 5 s, so the refresh is due at 5.03 s. The delay means
  // that the window is already closed when the refresh looks at it.
  scheduler_.advance(5029ms);
  EXPECT_EQ(refreshes_, 0);
  scheduler_.advance(1ms);
  EXPECT_EQ(refreshes_, 1);
  scheduler_.advance(5s);
  EXPECT_EQ(refreshes_, 2) << "then the next end, 10.03 s";
  scheduler_.advance(60s);
  EXPECT_EQ(refreshes_, 2) << "no window left to wait for";
}

TEST_F(ShellStandaloneTest, AWindowThatEndsUnderThePointerReopens) {
  standalone_.open("download:1");
  standalone_.scheduleTimer();
  // The pointer is read when the refresh comes and not when the window opens, so setting the flag
  // now is enough.
  pointerInside_ = true;
  scheduler_.advance(5030ms);
  EXPECT_EQ(refreshes_, 1);
  EXPECT_TRUE(standalone_.isOpen("download:1"));
  // The window is reopened at the refresh, at 5.03 s, and so ends at 10.03 s. The next refresh
  // follows at 10.06 s, which the second advance of 5.03 s reaches exactly.
  EXPECT_EQ(standalone_.windowEnd("download:1"), at(10030ms));
  pointerInside_ = false;
  scheduler_.advance(5030ms);
  EXPECT_EQ(refreshes_, 2);
  EXPECT_FALSE(standalone_.isOpen("download:1"));
}

TEST_F(ShellStandaloneTest, AFocusedTaskStaysOpenUntilTheInteractionEnds) {
  standalone_.open("now-playing");
  standalone_.setFocusedTaskId("now-playing");
  standalone_.setTimerInteraction(true);
  // Three times the 10 s window of now playing, so only the focus can still hold it open.
  scheduler_.advance(30s);
  EXPECT_TRUE(standalone_.isOpen("now-playing"));
  // The result tells whether there was anything to end. The call clears both the focus and the
  // interaction flag, which is why the second one returns false.
  EXPECT_TRUE(standalone_.endInteraction());
  EXPECT_FALSE(standalone_.isOpen("now-playing"));
  EXPECT_FALSE(standalone_.timerInteraction());
  EXPECT_FALSE(standalone_.endInteraction()) << "nothing focused any more";
}

TEST_F(ShellStandaloneTest, ExtendingGivesTheFinishedDownloadCardOnTopItsCountdownAgain) {
  Activity card;
  card.id = "download-complete-3";
  card.priority = ActivityPriority::alert;
  card.lifetime = 5s;
  // The card is handed to both sides: the windows must know which finished download to extend,
  // while the stack runs its countdown.
  standalone_.setLastDoneCard(card);
  stack_.registerActivity(card);
  scheduler_.advance(4s);
  standalone_.extend();
  // After 4 s only 1 s of the lifetime was left; extending puts it back to the full 5 s.
  EXPECT_EQ(stack_.remainingOf(card.id), tk::Duration(5s));

  Activity call;
  call.id = "call";
  call.priority = ActivityPriority::call;
  stack_.registerActivity(call);
  scheduler_.advance(1s);
  standalone_.extend();
  EXPECT_EQ(stack_.top()->id, "call") << "the card under another one is left alone";
  // Had the countdown kept running under the call, 4 s would be left after the last advance.
  EXPECT_EQ(stack_.remainingOf(card.id), tk::Duration(5s)) << "its countdown is paused, not restarted";
}

TEST_F(ShellStandaloneTest, TheHoldCueDrainsToTheLatestEndOfTheCardsTasks) {
  standalone_.open("now-playing");
  standalone_.open("download:1");
  standalone_.open("stopwatch");
  scheduler_.advance(2s);
  standalone_.open("download:2");
  standalone_.open("timer:a");
  scheduler_.advance(1s);
  standalone_.open("timer:b");
  // A card that covers several tasks takes the latest of their ends. The downloads end at 5 s and
  // 2 + 5 = 7 s, which gives 7 s. The stopwatch ends at 5 s and the timers at 7 s and 3 + 5 = 8 s,
  // which gives 8 s for the clock card. Cards without such tasks have no deadline.
  const struct {
    const char* activity;
    std::optional<tk::WallTime> deadline;
  } cases[] = {
      {"now-playing", at(10s)},
      {"downloads", at(7s)},
      {"clock-awareness-4", at(8s)},
      {"dashboard", std::nullopt},
      {"timer-ringing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(standalone_.deadlineFor(c.activity), c.deadline) << c.activity;
}

TEST_F(ShellStandaloneTest, NothingIsScheduledAfterDispose) {
  standalone_.open("download:1");
  standalone_.scheduleTimer();
  standalone_.dispose();
  // Dispose must cancel the timer that is already armed, and a later extend must not arm a new
  // one.
  standalone_.extend();
  scheduler_.advance(30s);
  EXPECT_EQ(refreshes_, 0);
}

// The windows inside the shell: the lifecycle extends them and the hold cue reads them.
class ShellStandaloneWiringTest : public testing::ShellCoreTest {};

TEST_F(ShellStandaloneWiringTest, ADownloadStaysWhileThePointerIsOnThePillAndGoes5sAfterItLeaves) {
  ShellStandalone& windows = shell_->standalone();
  windows.open("download:1");
  scheduler_.advance(2s);
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(20s);
  EXPECT_TRUE(windows.isOpen("download:1"));
  // The pointer leaves at 22 s and the window then gets a full 5 s, so it closes at 27 s however
  // long the hover lasted.
  shell_->lifecycle().handleHoverExit();
  scheduler_.advance(4999ms);
  EXPECT_TRUE(windows.isOpen("download:1"));
  scheduler_.advance(1ms);
  EXPECT_FALSE(windows.isOpen("download:1"));
}

TEST_F(ShellStandaloneWiringTest, AFocusedTaskStaysPastItsWindowUntilThePillCollapses) {
  ShellStandalone& windows = shell_->standalone();
  windows.open("now-playing");
  scheduler_.advance(30s);
  // The window must have run out first, so that anything open after this point is owed to the
  // focus alone.
  ASSERT_FALSE(windows.isOpen("now-playing"));
  // The user opens the card and picks now playing from the dashboard.
  shell_->lifecycle().handleHoverEnter();
  shell_->lifecycle().handleTap();
  scheduler_.runPending();
  ASSERT_TRUE(shell_->lifecycle().isExpanded());
  windows.setFocusedTaskId("now-playing");
  windows.setTimerInteraction(true);
  scheduler_.advance(15s);
  EXPECT_TRUE(windows.isOpen("now-playing"));
  shell_->lifecycle().handleHoverExit();
  scheduler_.advance(4s);
  EXPECT_TRUE(windows.isOpen("now-playing"));
  // The card collapses itself 5 s after the pointer left.
  scheduler_.advance(2s);
  // This is 6 s after the pointer left. The collapse ends the interaction, which drops the focus
  // and with it the only thing that kept now playing open.
  EXPECT_FALSE(shell_->lifecycle().isExpanded());
  EXPECT_FALSE(windows.focusedTaskId());
  EXPECT_FALSE(windows.timerInteraction());
  EXPECT_FALSE(windows.isOpen("now-playing"));
}

TEST_F(ShellStandaloneWiringTest, TheHoldCueDrainsToTheWindowOnlyWhileNoTaskIsFocused) {
  Activity nowPlaying;
  nowPlaying.id = "now-playing";
  nowPlaying.priority = ActivityPriority::clock;
  Activity alert;
  alert.id = "wifi-connection-1";
  alert.priority = ActivityPriority::alert;
  alert.lifetime = 3s;
  shell_->standalone().open("now-playing");
  shell_->stack().registerActivity(alert);
  const tk::WallTime now = scheduler_.now();
  // The alert has a lifetime of its own, so its deadline comes from the stack's countdown and does
  // not change when a task is focused.
  EXPECT_EQ(shell_->topDeadline(alert), now + 3s) << "a lifetime drains to the countdown";
  EXPECT_EQ(shell_->topDeadline(nowPlaying), now + 10s);
  shell_->standalone().setFocusedTaskId("now-playing");
  // A focused task stays until the interaction ends, so there is no moment for the cue to drain
  // to, although the window itself is still running.
  EXPECT_EQ(shell_->topDeadline(nowPlaying), std::nullopt);
  EXPECT_EQ(shell_->topDeadline(alert), now + 3s);
}

TEST_F(ShellStandaloneWiringTest, NoWindowIsExtendedOnceDisposed) {
  shell_->standalone().open("download:1");
  shell_->dispose();
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(5s);
  // The hover no longer reaches the windows, so this one still ends 5 s after it was opened.
  EXPECT_FALSE(shell_->standalone().isOpen("download:1"));
}

// The standalone cards the shell registers from the host's events.
class ShellStandaloneCardsTest : public testing::ShellCoreTest {
 protected:
  void sendNowPlaying(bool playing = true) {
    send(host_.media.nowPlaying, testing::playerEvent("com.example.Tunes", playing, 0, scheduler_.now()));
  }
  // The ids of the registered clock cards.
  std::vector<std::string> clockCards() const {
    std::vector<std::string> ids;
    for (const Activity& activity : shell_->stack().entries()) {
      // Clock cards carry a running number in their id, so they are recognised by the prefix.
      if (activity.id.starts_with("clock-awareness-")) ids.push_back(activity.id);
    }
    return ids;
  }
  bool registered(const std::string& id) const { return shell_->stack().contains(id); }
  std::optional<ClockAwarenessView> clockView() const { return shell_->standalone().clockView(); }
  // Looks a task up in the dashboard's current data and returns null when it is not listed, which
  // the tests check as false.
  std::shared_ptr<const DashboardTask> task(const std::string& id) const {
    for (const DashboardTaskPtr& task : shell_->dashboard().data().tasks) {
      if (task->id() == id) return task;
    }
    return nullptr;
  }
};

TEST_F(ShellStandaloneCardsTest, ANewDownloadKeepsItsCardWhileThePointerIsOnThePillAndLosesIt5sAfterItLeaves) {
  send(host_.downloads, downloadsActive({"t1"}));
  EXPECT_TRUE(registered("downloads"));
  scheduler_.advance(2s);
  shell_->lifecycle().handleHoverEnter();
  scheduler_.advance(20s);
  EXPECT_TRUE(registered("downloads"));
  shell_->lifecycle().handleHoverExit();
  scheduler_.advance(5s);
  // The pointer left at 22 s, so the window ends now, at 27 s. The card is still registered
  // because cards are removed by the refresh, which follows 30 ms later.
  EXPECT_TRUE(registered("downloads"));
  scheduler_.advance(30ms);
  EXPECT_FALSE(registered("downloads"));
}

struct StopwatchAndTimerCase {
  const char* name;
  double timerSeconds;
  ClockAwarenessView view;
};

class ClockTierAgainstTheStopwatch : public ShellStandaloneCardsTest,
                                     public ::testing::WithParamInterface<StopwatchAndTimerCase> {};

// The stopwatch runs in every case, so the timer's remaining seconds alone decide the view. The
// cases at 11 s and 10 s fix the limit, with 10 s already belonging to the timer. Both tasks share
// one card whichever wins.
TEST_P(ClockTierAgainstTheStopwatch, ATimerTakesTheSlotOnlyInItsLast10s) {
  send(host_.clock, clockEvent({{"a", GetParam().timerSeconds}}, true));
  EXPECT_EQ(clockView(), GetParam().view);
  EXPECT_EQ(clockCards().size(), 1u);
}

// The last argument names the cases. GoogleTest accepts only letters, digits and underscores
// there, so the case names have no spaces.
INSTANTIATE_TEST_SUITE_P(
    Remaining, ClockTierAgainstTheStopwatch,
    ::testing::Values(StopwatchAndTimerCase{"Timer11s", 11, ClockAwarenessView::stopwatch},
                      StopwatchAndTimerCase{"Timer10s", 10, ClockAwarenessView::timer},
                      StopwatchAndTimerCase{"Timer3s", 3, ClockAwarenessView::timer}),
    [](const ::testing::TestParamInfo<StopwatchAndTimerCase>& info) { return std::string(info.param.name); });

TEST_F(ShellStandaloneCardsTest, ATwoMinuteTimerGivesWayToNowPlayingUntilItsWindowCloses) {
  sendNowPlaying();
  scheduler_.advance(8s);
  // The timer's window opens at 8 s and ends at 13 s. Now playing holds the slot until 10 s and
  // leaves at the refresh at 10.03 s, when the timer still has almost 3 s to show its card.
  send(host_.clock, clockEvent({{"a", 120}}));
  EXPECT_TRUE(registered("now-playing"));
  EXPECT_TRUE(clockCards().empty());
  // Now playing's 10 s pass while the timer's 5 s still run.
  scheduler_.advance(2030ms);
  EXPECT_FALSE(registered("now-playing"));
  EXPECT_EQ(clockView(), ClockAwarenessView::timer);
  EXPECT_EQ(clockCards().size(), 1u);
}

TEST_F(ShellStandaloneCardsTest, ATimerPausedFromItsCardKeepsTheSlotOverTheStopwatch) {
  send(host_.clock, clockEvent({{"a", 120}}));
  ASSERT_EQ(clockView(), ClockAwarenessView::timer);
  // The user pauses it on the card.
  tk::ViewTester tester(scheduler_);
  // Mounts the top activity in a tester of its own on the shared scheduler, so that the tap goes
  // through the card's Pause button and the callbacks behind it.
  pumpActivity(tester, *shell_->stack().top(), true);
  ASSERT_TRUE(tester.tapSemantics("Pause"));
  scheduler_.runPending();
  EXPECT_TRUE(shell_->standalone().timerInteraction());
  // The stopwatch starts: it would win against a timer with 2 minutes left.
  scheduler_.advance(1s);
  send(host_.clock, clockEvent({{"a", 120}}, true));
  // With 2 minutes left the timer would normally lose to the stopwatch, as in the 11 s case above.
  // The interaction begun by the pause is what keeps it in the slot.
  EXPECT_EQ(clockView(), ClockAwarenessView::timer);
  EXPECT_EQ(clockCards().size(), 1u);
  // Once the interaction ends with a collapse, the stopwatch takes the slot.
  shell_->lifecycle().collapse();
  send(host_.clock, clockEvent({{"a", 119}}, true));
  EXPECT_EQ(clockView(), ClockAwarenessView::stopwatch);
}

TEST_F(ShellStandaloneCardsTest, SwitchingFromTheStopwatchToATimerLeavesOneClockCardWithTheNextNumber) {
  send(host_.clock, clockEvent({}, true));
  ASSERT_EQ(clockCards().size(), 1u);
  const std::string stopwatchCard = clockCards().front();
  ASSERT_EQ(clockView(), ClockAwarenessView::stopwatch);
  send(host_.clock, clockEvent({{"a", 8}}, true));
  EXPECT_EQ(clockView(), ClockAwarenessView::timer);
  // Cuts the number off the id so that the test does not depend on where counting starts: after
  // clock-awareness-4 the next card must be clock-awareness-5.
  const std::string number = stopwatchCard.substr(std::string("clock-awareness-").size());
  EXPECT_EQ(clockCards(), std::vector<std::string>{"clock-awareness-" + std::to_string(std::stoi(number) + 1)});
  // The same view again keeps its id.
  send(host_.clock, clockEvent({{"a", 7}}, true));
  EXPECT_EQ(clockCards().size(), 1u);
  // The number rises only when the view changes. A new id for the same view would replace the card
  // on every clock event.
  EXPECT_EQ(clockCards().front(), "clock-awareness-" + std::to_string(std::stoi(number) + 1));
}

TEST_F(ShellStandaloneCardsTest, AFocusedNowPlayingTileKeepsItsCardPast10sUntilThePillCollapses) {
  sendNowPlaying();
  scheduler_.advance(1s);
  shell_->lifecycle().handleTap();
  scheduler_.runPending();
  const DashboardActions& actions = *shell_->dashboard().actions();
  // The tap at 1 s opened the pill, and the focus set here is what carries the card past its own
  // window.
  actions.focusTask(*task("now-playing"), QRectF(0, 0, 100, 60));
  // The dashboard's taps keep the card open, without extending the windows.
  for (int i = 0; i < 3; ++i) {
    // Each wait is 1 s shorter than the 5 s countdown, so restarting it keeps the card expanded.
    // The loop ends at 13 s, when the window of now playing is over.
    scheduler_.advance(4s);
    actions.startAutoCollapse();
  }
  ASSERT_TRUE(shell_->lifecycle().isExpanded());
  EXPECT_FALSE(shell_->standalone().windowEnd("now-playing") > scheduler_.now()) << "its window has passed";
  EXPECT_TRUE(registered("now-playing"));
  // Nothing restarts the countdown any more, so the pill collapses 5 s later. That ends the focus
  // and removes the card, while the task itself remains listed.
  scheduler_.advance(5s);
  EXPECT_FALSE(shell_->lifecycle().isExpanded());
  EXPECT_FALSE(registered("now-playing"));
  EXPECT_TRUE(task("now-playing")) << "still on the dashboard";
}

TEST_F(ShellStandaloneCardsTest, TheClockCardsCallbacksKeepThePausedTimerInStepAndAlwaysTouch) {
  send(host_.clock, clockEvent({{"a", 120}}, true));
  scheduler_.advance(2s);
  // Only the stopwatch open: no timer to keep, and never an entry for a missing one.
  const auto stopwatchOnly = shell_->clockCardCallbacks(std::nullopt);
  stopwatchOnly.pause();
  EXPECT_FALSE(shell_->standalone().timerInteraction());
  // The clock event alone would have ended this window at 5 s. The touch at 2 s moves the end to 7
  // s, even though there was no timer to pause.
  EXPECT_EQ(shell_->standalone().windowEnd("stopwatch"), scheduler_.now() + 5s) << "the touch still runs";
  stopwatchOnly.resume();
  stopwatchOnly.cancel();
  scheduler_.advance(1s);
  send(host_.clock, clockEvent({}, true));
  // Pausing, resuming and cancelling without a timer must not have left an entry behind for the
  // dashboard to list.
  EXPECT_FALSE(task("timer:a"));

  // With the timer: pause keeps a frozen copy, resume lists it running, cancel drops it.
  send(host_.clock, clockEvent({{"a", 120}}, true));
  const auto callbacks = shell_->clockCardCallbacks(shell_->clock()->timers.front());
  callbacks.pause();
  EXPECT_TRUE(shell_->standalone().timerInteraction());
  scheduler_.advance(1s);
  // The host lists no timers here, so a timer on the dashboard can come only from the copy kept by
  // pause. The assertion that follows also guards the cast, which would otherwise dereference
  // null.
  send(host_.clock, clockEvent({}, true));
  ASSERT_TRUE(task("timer:a"));
  EXPECT_TRUE(static_cast<const TimerTask&>(*task("timer:a")).paused);
  callbacks.resume();
  EXPECT_FALSE(shell_->standalone().timerInteraction());
  // The host still lists no timer, so the kept copy is shown again, now as running.
  send(host_.clock, clockEvent({}, true));
  EXPECT_FALSE(static_cast<const TimerTask&>(*task("timer:a")).paused);
  callbacks.cancel();
  // Another event without timers: after the cancel no copy is left to fill in, and the task
  // disappears.
  send(host_.clock, clockEvent({}, true));
  EXPECT_FALSE(task("timer:a"));
}

}  // namespace
}  // namespace ui

/*
 * Feeds a started shell through the test host's streams, calls the actions its dashboard tiles
 * use, and checks which tasks are listed, in what order and for how long. Results are read back
 * from the dashboard's data, the activity stack, the standalone windows, the focus highlight and
 * the host's call log. The clock moves when a test advances the scheduler, so a limit can be
 * checked one millisecond early and again on time. Pending work is run after an action before its
 * host call is counted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channels/call_activity_keys.h"
#include "channels/clock_keys.h"
#include "tests/ui/media_test_support.h"
#include "tests/ui/shell/shell_core_fixture.h"
#include "tests/ui/shell/shell_host_events.h"
#include "ui/providers/dashboard/dashboard_activity.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::clockEvent;
using testing::downloadFinished;
using testing::downloadsActive;

// A call in progress that offers "open" as its one action. The dashboard lists it under "call:"
// plus `id`, so "call-1" becomes "call:call-1".
tk::Value liveCall(const std::string& id) {
  return tk::mapOf({{std::string(call_activity::kId), id},
                    {std::string(call_activity::kState), std::string(call_activity::kStateInCall)},
                    {std::string(call_activity::kAppId), "us.zoom.xos"},
                    {std::string(call_activity::kAppName), "Zoom"},
                    {std::string(call_activity::kVideo), false},
                    {std::string(call_activity::kActions), tk::ValueList{tk::Value("open")}}});
}

// The shell's dashboard, fed through the host's streams and driven through
// the actions its tiles call.
class ShellDashboardTest : public testing::ShellCoreTest {
 protected:
  const DashboardData& data() const { return shell_->dashboard().data(); }
  const DashboardActions& actions() { return *shell_->dashboard().actions(); }
  std::vector<std::string> taskIds() const {
    std::vector<std::string> ids;
    for (const DashboardTaskPtr& task : data().tasks) ids.push_back(task->id());
    return ids;
  }
  // The listed task with `id`, as its kind; null when none is listed.
  template <typename T>
  std::shared_ptr<const T> task(const std::string& id) const {
    // The first match ends the search, so ids are taken as unique. The cast also gives null for a
    // task of another kind: a null result can mean "listed, but not as a T".
    for (const DashboardTaskPtr& task : data().tasks) {
      if (task->id() == id) return std::dynamic_pointer_cast<const T>(task);
    }
    return nullptr;
  }
  int hostCalls(std::string_view channel, std::string_view method) const {
    // Matches the whole log line and counts from the start of the test, so tests compare running
    // totals: a pause followed by a resume gives 2.
    const std::string line = "call " + std::string(channel) + " " + std::string(method);
    return static_cast<int>(std::count(host_.log.begin(), host_.log.end(), line));
  }
  std::vector<std::string> stackIds() const {
    std::vector<std::string> ids;
    for (const Activity& activity : shell_->stack().entries()) ids.push_back(activity.id);
    return ids;
  }
  int pauseCalls() const { return hostCalls(clock::kControlChannel, clock::kPauseTimerMethod); }
};

// The clock event arrives last, yet its tasks come before the downloads, and the call sent second
// ends the list: the order follows the kind of task, not its arrival.
TEST_F(ShellDashboardTest, TasksAreListedInTheShellsOrder) {
  send(host_.media.nowPlaying, testing::playerEvent("com.example.Tunes", true, 0, scheduler_.now()));
  send(host_.callEvents, liveCall("call-1"));
  send(host_.downloads, downloadsActive({"t1"}));
  send(host_.downloads, downloadFinished(true));
  send(host_.clock, clockEvent({{"a", 90}}, true));
  EXPECT_EQ(taskIds(), (std::vector<std::string>{"now-playing", "timer:a", "stopwatch", "download:t1",
                                                 "download-done:0", "call:call-1"}));
  EXPECT_TRUE(shell_->stack().contains(kDashboardActivityId));
}

// The window ends 5 s after the first sighting. The repeat at 3 s would move the end to start + 8
// s if it counted anew. The last advance reaches 3000 + 2030 = 5030 ms, because the card leaves
// the stack shortly after its window ends, not exactly on it.
TEST_F(ShellDashboardTest, ADownloadsWindowOpensTheFirstTimeItsTaskIsSeenOnly) {
  const tk::WallTime start = scheduler_.now();
  send(host_.downloads, downloadsActive({"t1"}));
  EXPECT_EQ(shell_->standalone().windowEnd("download:t1"), start + 5s);
  EXPECT_TRUE(shell_->stack().contains("downloads"));
  scheduler_.advance(3s);
  send(host_.downloads, downloadsActive({"t1"}));
  EXPECT_EQ(shell_->standalone().windowEnd("download:t1"), start + 5s) << "not reopened";
  EXPECT_EQ(task<DownloadTask>("download:t1")->seen, start);
  scheduler_.advance(2030ms);
  EXPECT_FALSE(shell_->stack().contains("downloads"));
  EXPECT_TRUE(task<DownloadTask>("download:t1")) << "still on the dashboard";

  // A task that leaves is forgotten: coming back, it is new again.
  send(host_.downloads, downloadsActive({}));
  EXPECT_EQ(shell_->standalone().windowEnd("download:t1"), std::nullopt);
  send(host_.downloads, downloadsActive({"t1"}));
  EXPECT_EQ(shell_->standalone().windowEnd("download:t1"), scheduler_.now() + 5s);
  EXPECT_TRUE(shell_->stack().contains("downloads"));
}

// A finished download has 5 s. Hovering stops the countdown and leaving resumes it with what was
// left, but at least 1 s: hovered at 2 s it has 5 - 2 = 3 s to go, hovered at 4.5 s it has 0.5 s
// and gets 1 s. The 10 s hold outlasts the whole lifetime.
TEST_F(ShellDashboardTest, AHoveredFinishedDownloadGoesWhatWasLeftAfterThePointerLeavesButNotUnder1s) {
  const struct {
    tk::Duration hoverAt;
    tk::Duration heldFor;
    tk::Duration goesAfterLeaving;
  } cases[] = {
      {2s, 10s, 3s},
      {4500ms, 10s, 1s},
  };
  // Both cases share one shell, and numbering goes on after a download has left, so the second
  // case looks for "download-done:1".
  int doneId = 0;
  for (const auto& c : cases) {
    const std::string id = "download-done:" + std::to_string(doneId++);
    send(host_.downloads, downloadFinished(true));
    scheduler_.advance(c.hoverAt);
    actions().hoverDone(*task<DownloadDoneTask>(id), true);
    scheduler_.advance(c.heldFor);
    ASSERT_TRUE(task<DownloadDoneTask>(id)) << "held while hovered";
    actions().hoverDone(*task<DownloadDoneTask>(id), false);
    scheduler_.advance(c.goesAfterLeaving - 1ms);
    EXPECT_TRUE(task<DownloadDoneTask>(id)) << id;
    scheduler_.advance(1ms);
    EXPECT_FALSE(task<DownloadDoneTask>(id)) << id;
  }
}

// The time left is taken at the first hover, 5 - 2 = 3 s. Worked out again at the second, 12 s in,
// it would be used up, and the 1 s minimum would remove the task well before the 2999 ms check.
TEST_F(ShellDashboardTest, ASecondHoverKeepsWhatTheFirstHeld) {
  send(host_.downloads, downloadFinished(true));
  scheduler_.advance(2s);
  const auto done = task<DownloadDoneTask>("download-done:0");
  actions().hoverDone(*done, true);
  scheduler_.advance(10s);
  actions().hoverDone(*done, true);
  actions().hoverDone(*done, false);
  scheduler_.advance(2999ms);
  EXPECT_TRUE(task<DownloadDoneTask>("download-done:0"));
  scheduler_.advance(1ms);
  EXPECT_FALSE(task<DownloadDoneTask>("download-done:0"));
}

TEST_F(ShellDashboardTest, AFinishedDownloadGoesAfter5sOrWhenDismissed) {
  send(host_.downloads, downloadFinished(true, "A.pdf"));
  send(host_.downloads, downloadFinished(true, "B.pdf"));
  EXPECT_EQ(taskIds(), (std::vector<std::string>{"download-done:0", "download-done:1"}));
  actions().dismissDone(*task<DownloadDoneTask>("download-done:1"));
  EXPECT_EQ(taskIds(), (std::vector<std::string>{"download-done:0"}));
  scheduler_.advance(5s);
  EXPECT_TRUE(taskIds().empty());
  EXPECT_FALSE(shell_->stack().contains(kDashboardActivityId));
}

// The dashboard keeps its own entry for a paused timer, since the host stops listing it. Resuming
// needs that entry, sends the same call as pausing, and then gives the host 4 s to list the timer
// again. No time passes between the first report and the pause, so the frozen value is the full
// 120 s.
TEST_F(ShellDashboardTest, PausingKeepsTheTimerListedAndResumingWaits4sForTheHost) {
  send(host_.clock, clockEvent({{"a", 120}}));
  const auto running = task<TimerTask>("timer:a");
  ASSERT_TRUE(running);
  // A running timer has no paused entry, so this must not reach the host: the shared toggle would
  // pause it.
  actions().resumeTimer(*running);
  scheduler_.runPending();
  EXPECT_EQ(pauseCalls(), 0) << "nothing was paused";

  actions().pauseTimer(*running);
  scheduler_.runPending();
  EXPECT_EQ(pauseCalls(), 1);
  EXPECT_EQ(taskIds(), std::vector<std::string>{"timer:a"}) << "listed once, though the last report has it running";
  EXPECT_TRUE(task<TimerTask>("timer:a")->paused);
  // The host stops listing the paused timer; the dashboard keeps it, frozen.
  scheduler_.advance(1s);
  send(host_.clock, clockEvent({}));
  const auto paused = task<TimerTask>("timer:a");
  ASSERT_TRUE(paused);
  EXPECT_TRUE(paused->paused);
  EXPECT_EQ(paused->timer.remaining, tk::Duration(120s)) << "as it stood at the pause";
  EXPECT_EQ(paused->timer.receivedAt, std::nullopt);

  actions().resumeTimer(*paused);
  scheduler_.runPending();
  EXPECT_EQ(pauseCalls(), 2) << "the host toggles the same button";
  EXPECT_FALSE(task<TimerTask>("timer:a")->paused);
  scheduler_.advance(3999ms);
  EXPECT_TRUE(task<TimerTask>("timer:a"));
  scheduler_.advance(1ms);
  EXPECT_FALSE(task<TimerTask>("timer:a")) << "the host never reported it again";

  // Holding the old task object is not enough to resume: its entry ended with the 4 s wait.
  actions().resumeTimer(*paused);
  scheduler_.runPending();
  EXPECT_EQ(pauseCalls(), 2) << "its entry is gone: nothing is sent";
}

// A report that lists the timer after the pause overrules the paused entry, so the task runs again
// and is not listed twice.
TEST_F(ShellDashboardTest, TheHostReportingTheTimerAgainEndsItsPausedEntry) {
  send(host_.clock, clockEvent({{"a", 120}}));
  actions().pauseTimer(*task<TimerTask>("timer:a"));
  scheduler_.advance(1s);
  send(host_.clock, clockEvent({{"a", 100}}));
  EXPECT_EQ(taskIds(), std::vector<std::string>{"timer:a"});
  EXPECT_FALSE(task<TimerTask>("timer:a")->paused);
  actions().cancelTimer(*task<TimerTask>("timer:a"));
  scheduler_.runPending();
  EXPECT_EQ(hostCalls(clock::kControlChannel, clock::kCancelTimerMethod), 1);
}

// The pill is expanded first because an outside click does nothing to a collapsed one. By the time
// of the click the paused entry alone keeps the timer listed; the collapse drops it and rebuilds
// the list without waiting for another clock event.
TEST_F(ShellDashboardTest, CollapsingDropsThePausedEntriesAndRefreshesTheList) {
  send(host_.clock, clockEvent({{"a", 120}}));
  shell_->lifecycle().handleTap();
  scheduler_.runPending();
  actions().pauseTimer(*task<TimerTask>("timer:a"));
  send(host_.clock, clockEvent({}));
  ASSERT_TRUE(task<TimerTask>("timer:a"));
  host_.outsideClick();
  scheduler_.runPending();
  EXPECT_FALSE(shell_->lifecycle().isExpanded());
  EXPECT_TRUE(taskIds().empty());
  EXPECT_FALSE(shell_->stack().contains(kDashboardActivityId));
}

// The second report, 2 s later, must not move `seen`. Unlike a download, a call opens no
// standalone window, and focusing its tile sends one request to the host instead of highlighting
// it.
TEST_F(ShellDashboardTest, ACallTaskHasAFirstSeenTimeButNoWindowAndFocusingItOpensTheCall) {
  const tk::WallTime arrived = scheduler_.now();
  send(host_.callEvents, liveCall("call-1"));
  scheduler_.advance(2s);
  send(host_.callEvents, liveCall("call-1"));
  const auto call = task<CallTask>("call:call-1");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->seen, arrived);
  EXPECT_EQ(shell_->standalone().windowEnd("call:call-1"), std::nullopt);

  actions().focusTask(*call, QRectF(0, 0, 100, 50));
  scheduler_.runPending();
  EXPECT_EQ(hostCalls(call_activity::kControlChannel, call_activity::kPerformMethod), 1);
  EXPECT_EQ(shell_->standalone().focusedTaskId(), std::nullopt) << "a call is opened, not focused";
  EXPECT_EQ(shell_->focusRect(), std::nullopt);
}

// A task or a status value is enough to hold the dashboard on the stack. The download comes and
// goes while Wi-Fi and battery are set, so losing the last task does not remove it.
TEST_F(ShellDashboardTest, TheDashboardGoesWithItsLastTaskAndStatusValue) {
  shell_->updateDashboard([](DashboardData d) {
    d.wifi = DashboardWiFi{"Home", true};
    d.battery = BatterySnapshot{0.5, false, false, false};
    return d;
  });
  EXPECT_TRUE(shell_->stack().contains(kDashboardActivityId));
  send(host_.downloads, downloadsActive({"t1"}));
  send(host_.downloads, downloadsActive({}));
  shell_->updateDashboard([](DashboardData d) {
    d.wifi.reset();
    return d;
  });
  EXPECT_TRUE(shell_->stack().contains(kDashboardActivityId)) << "the battery is left";
  shell_->updateDashboard([](DashboardData d) {
    d.battery.reset();
    return d;
  });
  EXPECT_FALSE(shell_->stack().contains(kDashboardActivityId));
}

// The highlight is the tile's rectangle moved by 6 both ways, (10, 20) to (16, 26), with its size
// unchanged.
TEST_F(ShellDashboardTest, FocusingATileHighlightsItMovedByTheDeckInsetFor440ms) {
  send(host_.downloads, downloadsActive({"t1"}));
  shell_->lifecycle().handleTap();
  scheduler_.runPending();
  actions().focusTask(*task<DownloadTask>("download:t1"), QRectF(10, 20, 100, 50));
  EXPECT_EQ(shell_->standalone().focusedTaskId(), "download:t1");
  EXPECT_EQ(shell_->focusRect(), QRectF(16, 26, 100, 50));
  scheduler_.advance(439ms);
  EXPECT_TRUE(shell_->focusRect());
  scheduler_.advance(1ms);
  EXPECT_EQ(shell_->focusRect(), std::nullopt);
}

// The focused tile is A's, yet the card brought back is the last one raised, B's. After 4 s that
// card had 1 s to go, so the 5 s found at the end come from a restart.
TEST_F(ShellDashboardTest, FocusingAFinishedDownloadBringsBackTheLatestCardWithAFresh5s) {
  send(host_.downloads, downloadFinished(true, "A.pdf"));
  send(host_.downloads, downloadFinished(true, "B.pdf"));
  const std::string latestCard = shell_->standalone().lastDoneCard()->id;
  scheduler_.advance(4s);
  actions().dismissDone(*task<DownloadDoneTask>("download-done:1"));
  actions().focusTask(*task<DownloadDoneTask>("download-done:0"), QRectF(0, 0, 50, 50));
  EXPECT_EQ(shell_->stack().top()->id, latestCard);
  EXPECT_EQ(shell_->stack().remainingOf(latestCard), tk::Duration(5s));
}

// A paused player is still listed at 59 s and gone at 60 s. Because its task has left the list,
// playing again counts as a first sighting.
TEST_F(ShellDashboardTest, NowPlayingLeavesTheDashboardAfterAMinuteOfPause) {
  send(host_.media.nowPlaying, testing::playerEvent("com.example.Tunes", false, 0, scheduler_.now()));
  EXPECT_TRUE(task<NowPlayingTask>("now-playing"));
  scheduler_.advance(59s);
  EXPECT_TRUE(task<NowPlayingTask>("now-playing"));
  scheduler_.advance(1s);
  EXPECT_FALSE(task<NowPlayingTask>("now-playing"));
  send(host_.media.nowPlaying, testing::playerEvent("com.example.Tunes", true, 0, scheduler_.now()));
  EXPECT_TRUE(task<NowPlayingTask>("now-playing"));
  EXPECT_TRUE(shell_->stack().contains(kNowPlayingActivityId)) << "a new first sighting opens its card";
}

// `before` is a copy taken while the shell is live, and it holds the pointer to the actions, so
// they can still be called after dispose() and must then change nothing.
TEST_F(ShellDashboardTest, TheActionsDoNothingOnceTheShellIsDisposed) {
  send(host_.clock, clockEvent({{"a", 120}}));
  send(host_.downloads, downloadsActive({"t1"}));
  send(host_.downloads, downloadFinished(true));
  send(host_.callEvents, liveCall("call-1"));
  const DashboardData before = data();
  const DashboardActions& act = *before.actions;
  const auto timer = task<TimerTask>("timer:a");
  const auto done = task<DownloadDoneTask>("download-done:0");
  const std::vector<std::string> stackBefore = stackIds();
  shell_->dispose();
  scheduler_.runPending();  // the host hears the streams' cancels
  // Read after the cancels have gone out, so that they are not mistaken for calls made by the
  // actions below.
  const std::size_t logBefore = host_.log.size();

  act.startAutoCollapse();
  act.pauseTimer(*timer);
  act.resumeTimer(*timer);
  act.cancelTimer(*timer);
  act.hoverDone(*done, true);
  act.dismissDone(*done);
  act.focusTask(*task<DownloadTask>("download:t1"), QRectF(0, 0, 10, 10));
  act.callTileAction(*task<CallTask>("call:call-1"), CallAction::open);
  const auto clockCard = shell_->clockCardCallbacks(timer->timer);
  clockCard.pause();
  clockCard.resume();
  clockCard.cancel();
  scheduler_.runPending();

  EXPECT_EQ(host_.log.size(), logBefore) << "no call reached the host";
  EXPECT_EQ(stackIds(), stackBefore);
  EXPECT_EQ(shell_->focusRect(), std::nullopt);
  EXPECT_EQ(shell_->standalone().focusedTaskId(), std::nullopt);
  EXPECT_FALSE(shell_->standalone().timerInteraction());
  // No timer of the dashboard runs either: the finished download stays listed.
  scheduler_.advance(60s);
  EXPECT_EQ(taskIds(), (std::vector<std::string>{"timer:a", "download:t1", "download-done:0", "call:call-1"}));
}

}  // namespace
}  // namespace ui

/*
 * Runs a ShellCore on a hand-driven clock against a fake host and checks how it starts, retries,
 * reacts to host events and shuts down. Most tests build the shell, call start() and then
 * runPending(), because the geometry reply and the work that follows it come through the
 * scheduler; nothing is worth checking before that. The shell's effects are read back from the
 * host's log, its recorded frames and its request counters, and from the shell's lifecycle and
 * stack. One test mounts the whole OrbelShell view instead, to see what is drawn with the first
 * frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/shell/shell_host_events.h"
#include "tests/ui/shell_test_host.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::ShellTestHost;
using testing::clockEvent;
using testing::downloadFinished;
using testing::downloadsActive;

class ShellStartupTest : public ::testing::Test {
 protected:
  ShellStartupTest() : scoped_(scheduler_), host_(scheduler_) {}

  std::unique_ptr<ShellCore> makeShell() { return std::make_unique<ShellCore>(delegate_, scheduler_); }

  // The order of these members matters: scoped_ and host_ are built from scheduler_, so it must be
  // declared first and is destroyed last. A shell made in a test body is a local, so it goes
  // before any of them.
  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  ShellTestHost host_;
  ShellLifecycleDelegate delegate_;
};

TEST_F(ShellStartupTest, FirstFrameFollowsTheSubscriptionsWithNoAnimation) {
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();

  EXPECT_EQ(host_.log, ShellTestHost::startupLog());
  ASSERT_EQ(host_.frames.size(), 1u);
  // An x of 629.5 with a width of 253 centres the pill at 629.5 + 126.5 = 756. The 0.0 is the
  // duration, so the pill appears in place rather than sliding in.
  EXPECT_THAT(host_.frames[0], testing::isFrame(629.5, 34.0, 253.0, 41.0, 0.0, testing::kExpandCurve));
  EXPECT_TRUE(shell->isSubscribed());
  EXPECT_EQ(shell->lifecycle().state(), LifecycleState::collapsed);
}

// The geometry reply is held back so that dispose() falls between the request and its answer. A
// log of just "geometry" shows that the late reply led to no listen and no frame.
TEST_F(ShellStartupTest, DisposedBeforeTheGeometryArrivesSubscribesAndSendsNothing) {
  host_.holdGeometry = true;
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  shell->dispose();
  host_.releaseGeometry();
  scheduler_.runPending();
  // Destroying the shell and running the scheduler once more shows that no queued task still needs
  // it.
  shell.reset();
  scheduler_.runPending();
  EXPECT_EQ(host_.log, std::vector<std::string>{"geometry"});
}

TEST_F(ShellStartupTest, RefusedGeometryIsAskedAgainLessAndLessOftenThenSubscribesOnce) {
  // Three refusals make four requests in all: the first one and a retry after each refusal. The
  // waits are checked a millisecond before and exactly at their end, which pins both the length
  // and the doubling.
  host_.failGeometryTimes = 3;
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  EXPECT_EQ(host_.geometryRequests, 1);
  EXPECT_FALSE(shell->isSubscribed());

  // Retries after 1 s, then 2 s, then 4 s.
  scheduler_.advance(999ms);
  EXPECT_EQ(host_.geometryRequests, 1);
  scheduler_.advance(1ms);
  EXPECT_EQ(host_.geometryRequests, 2);
  scheduler_.advance(1999ms);
  EXPECT_EQ(host_.geometryRequests, 2);
  scheduler_.advance(1ms);
  EXPECT_EQ(host_.geometryRequests, 3);
  EXPECT_TRUE(host_.frames.empty());
  scheduler_.advance(4s);
  EXPECT_EQ(host_.geometryRequests, 4);

  EXPECT_TRUE(shell->isSubscribed());
  EXPECT_EQ(host_.callListens(), 1);
  EXPECT_EQ(host_.frames.size(), 1u);
  // A minute is far longer than the last wait of 4 s, so a retry timer left running after the
  // success would show up as a fifth request or a second listen.
  scheduler_.advance(60s);
  EXPECT_EQ(host_.geometryRequests, 4);
  EXPECT_EQ(host_.callListens(), 1);
}

TEST_F(ShellStartupTest, DisposedWhileWaitingToRetryAsksNoMore) {
  host_.failGeometryTimes = 1;
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  shell->dispose();
  // The refusal has set up a retry after 1 s; going 10 s ahead passes that moment, so a timer that
  // survived dispose() would raise the count to 2.
  scheduler_.advance(10s);
  EXPECT_EQ(host_.geometryRequests, 1);
  EXPECT_EQ(host_.callListens(), 0);
  EXPECT_TRUE(host_.frames.empty());
}

TEST_F(ShellStartupTest, HostCallsReachTheShellUntilItIsDisposed) {
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  shell->lifecycle().handleTap();
  scheduler_.runPending();
  ASSERT_EQ(shell->lifecycle().state(), LifecycleState::expanded);

  // The shell has to be expanded first, otherwise the collapsed state below would prove nothing
  // about the click.
  host_.outsideClick();
  scheduler_.advance(100ms);
  EXPECT_EQ(shell->lifecycle().state(), LifecycleState::collapsed);

  // A new screen moves the pill at once, without animation.
  host_.screenChanged(tk::mapOf({{"screenWidth", 1000.0},
                                 {"screenHeight", 700.0},
                                 {"safeAreaTop", 0.0},
                                 {"menuBarHeight", 24.0},
                                 {"backingScaleFactor", 1.0}}));
  scheduler_.runPending();
  ASSERT_FALSE(host_.frames.empty());
  // The pill is centred on the new screen: (1000 - 253) / 2 = 373.5.
  EXPECT_DOUBLE_EQ(host_.frames.back().x, 373.5);
  // The top is the menu bar's 24 plus a gap of 2, as the safe area is 0 here.
  EXPECT_DOUBLE_EQ(host_.frames.back().y, 26.0);
  EXPECT_DOUBLE_EQ(host_.frames.back().durationMs, 0.0);

  shell->dispose();
  // Counted after dispose(), so that only frames caused by the two host calls below could change
  // it.
  const auto framesBefore = host_.frames.size();
  host_.screenChanged(ShellTestHost::notchMap());
  host_.outsideClick();
  scheduler_.runPending();
  EXPECT_EQ(host_.frames.size(), framesBefore);
  std::vector<std::string> cancels;
  std::copy_if(host_.log.begin(), host_.log.end(), std::back_inserter(cancels),
               [](const std::string& line) { return line.starts_with("cancel "); });
  // Checks just that these streams are among the cancelled ones; the full list and its order are
  // checked in DisposeCancelsEveryStreamAndLeavesNothingThatActs.
  EXPECT_THAT(cancels, ::testing::IsSupersetOf({"cancel calls", "cancel audio-route", "cancel downloads",
                                                "cancel shelf", "cancel screenshot", "cancel clock"}));
}

TEST_F(ShellStartupTest, CallEventsFromTheHostRaiseTheCallPill) {
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  host_.sendCall(tk::mapOf({{"id", "us.zoom.xos#1"},
                            {"state", "inCall"},
                            {"appId", "us.zoom.xos"},
                            {"appName", "Zoom"},
                            {"video", false},
                            {"actions", tk::ValueList{tk::Value("open")}}}));
  // A string where a map is expected must be dropped without disturbing the call already shown,
  // which is why it is sent after the good event and before the checks.
  host_.sendCall(tk::Value("garbage"));
  scheduler_.runPending();
  ASSERT_TRUE(shell->stack().top());
  EXPECT_EQ(shell->stack().top()->id, "call");
  EXPECT_EQ(shell->calls().displayedCallId(), "us.zoom.xos#1");
  EXPECT_EQ(shell->alertDeadline(), scheduler_.now() + 5s);
}

// Whether a call from the host found a handler on the UI side; none while
// the reply is still on its way.
std::optional<bool> answered(const tk::Future<tk::Value>& future) {
  const tk::Result<tk::Value>* result = future.peek();
  if (!result) return std::nullopt;
  // An error of another kind still counts as answered, since a handler had to be there to produce
  // it; notImplemented is the one sign that nobody was listening.
  return result->ok() || result->error().kind != tk::ErrorKind::notImplemented;
}

TEST_F(ShellStartupTest, TheLockCardBridgeIsThereWhenTheHostHearsTheFirstListen) {
  // The host may send a lock-card command as soon as a stream is listened to.
  std::optional<tk::Future<tk::Value>> reply;
  // The command is sent from inside the listen itself, the earliest moment the host could do so.
  // The guard keeps the first reply if the stream is listened to again.
  host_.media.nowPlaying.whenListened = [&] {
    if (!reply) reply = host_.media.callLockCard(std::string(lock_card::kCommandMethod), tk::Value(1));
  };
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  ASSERT_TRUE(reply);
  // The optional is compared with true, so a reply still pending fails the test just as a missing
  // handler does.
  EXPECT_EQ(answered(*reply), true);
}

TEST_F(ShellStartupTest, AnEventBeforeTheFirstFrameIsAnsweredIsHandledAtOnceAndDrawnWithIt) {
  // The camera is on when the shell starts: the host sends it the moment it
  // hears the listen, while the first frame is still on its way.
  host_.camera.whenListened = [this] { host_.camera.send(tk::Value(true)); };
  tk::ViewTester tester(scheduler_);
  tester.pumpView(tk::make<OrbelShell>(), {253, 41});
  tester.pump(1ms);
  ShellCore* shell = findShellCore(*tester.root().rootElement());
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(host_.frames.size(), 1u);
  ASSERT_TRUE(shell->stack().top());
  EXPECT_EQ(shell->stack().top()->id, "camera-activity");
  EXPECT_TRUE(tester.findSemantics(QStringLiteral("Camera in use.")));
  // Swapping in an empty view unmounts the shell while the tester and the host it talks to are
  // still alive.
  tester.pumpView(tk::SizedBox::shrink(), {253, 41});
}

TEST_F(ShellStartupTest, DisposeCancelsEveryStreamAndLeavesNothingThatActs) {
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  // A busy shell: a banner and its timers, a finished download with its
  // removal timer, running tasks with open windows, the pointer on the pill.
  host_.camera.send(tk::Value(true));
  host_.clock.send(clockEvent({{"a", 120}}, true));
  host_.downloads.send(downloadsActive({"t1"}));
  host_.downloads.send(downloadFinished(true));
  scheduler_.runPending();
  shell->lifecycle().handleHoverEnter();
  scheduler_.advance(100ms);
  // Everything logged up to here belongs to startup and the busy phase; the slice taken after
  // dispose() starts at this index.
  const std::size_t logBefore = host_.log.size();

  shell->dispose();
  scheduler_.runPending();
  const std::vector<std::string> afterDispose(host_.log.begin() + static_cast<std::ptrdiff_t>(logBefore),
                                              host_.log.end());
  // The calls first, then the others in the order they were subscribed; now
  // playing is the arbiter's own listening, which outlives any one shell.
  EXPECT_EQ(afterDispose,
            (std::vector<std::string>{"cancel calls", "cancel audio-route", "cancel battery",
                                      "cancel bluetooth-battery", "cancel bluetooth-classic", "cancel microphone",
                                      "cancel camera", "cancel screen-capture", "cancel clock", "cancel wifi",
                                      "cancel weather", "cancel downloads", "cancel calamity", "cancel shelf",
                                      "cancel screenshot"}));

  // No handler is left for the host's lock-card commands or media keys.
  const auto lockCard = host_.media.callLockCard(std::string(lock_card::kCommandMethod), tk::Value(1));
  const auto mediaKey = host_.media.sendMediaKey(tk::Value("playPause"));
  scheduler_.runPending();
  EXPECT_EQ(answered(lockCard), false);
  EXPECT_EQ(answered(mediaKey), false);

  // Nothing acts afterwards, however long the shell stays in memory.
  const std::size_t framesBefore = host_.frames.size();
  const std::size_t quietLog = host_.log.size();
  // An hour gives any timer left behind, such as the banner's or the download's removal timer,
  // ample time to fire and change the counts.
  scheduler_.advance(std::chrono::hours(1));
  EXPECT_EQ(host_.frames.size(), framesBefore);
  EXPECT_EQ(host_.log.size(), quietLog);
}

}  // namespace
}  // namespace ui

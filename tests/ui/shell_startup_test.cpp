/*
 * Checks how the shell starts, retries and shuts down against a fake host. The shell first asks
 * for the screen geometry, and only after an answer does it subscribe to the event streams and
 * send its first frame. Time moves only when a test advances the manual scheduler, so replies and
 * retries happen at exact moments. The host's log and counters show what the shell asked for and
 * in which order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/shell_test_host.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::ShellTestHost;

// Member order matters: the scheduler comes first because the others are built on it, and so it's
// destroyed last.
class ShellStartupTest : public ::testing::Test {
 protected:
  ShellStartupTest() : scoped_(scheduler_), host_(scheduler_) {}

  // The shell is built on request, so that a test can first set how the host will answer.
  std::unique_ptr<ShellCore> makeShell() { return std::make_unique<ShellCore>(delegate_, scheduler_); }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  ShellTestHost host_;
  ShellLifecycleDelegate delegate_;
};

TEST_F(ShellStartupTest, FirstFrameFollowsTheSubscriptionsWithNoAnimation) {
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();

  EXPECT_EQ(host_.log,
            (std::vector<std::string>{"geometry", "listen now-playing", "listen audio-route", "listen calls",
                                      "listen microphone", "listen camera", "listen screen-capture", "listen clock",
                                      "listen downloads", "listen shelf", "listen screenshot", "frame"}));
  ASSERT_EQ(host_.frames.size(), 1u);
  // The frame is the collapsed pill centred on the host's 1512-point screen, 34 points down. A
  // duration of zero makes it appear in place.
  EXPECT_THAT(host_.frames[0], testing::isFrame(629.5, 34.0, 253.0, 41.0, 0.0, testing::kExpandCurve));
  EXPECT_TRUE(shell->isSubscribed());
  EXPECT_EQ(shell->lifecycle().state(), LifecycleState::collapsed);
}

TEST_F(ShellStartupTest, DisposedBeforeTheGeometryArrivesSubscribesAndSendsNothing) {
  host_.holdGeometry = true;
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  shell->dispose();
  // The held reply now arrives at a shell that has been disposed but still exists. Destroying it
  // afterwards and running the scheduler again also covers work that was still queued.
  host_.releaseGeometry();
  scheduler_.runPending();
  shell.reset();
  scheduler_.runPending();
  EXPECT_EQ(host_.log, std::vector<std::string>{"geometry"});
}

TEST_F(ShellStartupTest, RefusedGeometryIsAskedAgainLessAndLessOftenThenSubscribesOnce) {
  host_.failGeometryTimes = 3;
  auto shell = makeShell();
  shell->start();
  scheduler_.runPending();
  EXPECT_EQ(host_.geometryRequests, 1);
  EXPECT_FALSE(shell->isSubscribed());

  // Retries after 1 s, then 2 s, then 4 s.
  scheduler_.advance(999ms);
  // Stopping 1 ms short and then stepping over the limit pins the delay exactly. Counted from the
  // start, the requests fall at 0, 1, 3 and 7 s, and the fourth is the first to succeed.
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
  // A long quiet stretch shows that no retry timer is left running after the success, which would
  // subscribe a second time.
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
  // Ten seconds is well past the first retry, due after 1 s.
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
  // The new place follows from the new screen: (1000 - 253) / 2 = 373.5, and 24 for the menu bar
  // plus a gap of 2 gives 26.
  EXPECT_DOUBLE_EQ(host_.frames.back().x, 373.5);
  EXPECT_DOUBLE_EQ(host_.frames.back().y, 26.0);
  EXPECT_DOUBLE_EQ(host_.frames.back().durationMs, 0.0);

  shell->dispose();
  const auto framesBefore = host_.frames.size();
  // This geometry differs from the last one, so a shell that was still listening would have to
  // send another frame.
  host_.screenChanged(ShellTestHost::notchMap());
  host_.outsideClick();
  scheduler_.runPending();
  EXPECT_EQ(host_.frames.size(), framesBefore);
  std::vector<std::string> cancels;
  std::copy_if(host_.log.begin(), host_.log.end(), std::back_inserter(cancels),
               [](const std::string& line) { return line.starts_with("cancel "); });
  // A superset check leaves the order of the cancels open and allows further streams.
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
  // An unreadable event must be dropped without disturbing the call already shown.
  host_.sendCall(tk::Value("garbage"));
  scheduler_.runPending();
  ASSERT_TRUE(shell->stack().top());
  // The activity has one fixed id whichever call it shows; the host's own id is kept by the calls
  // object.
  EXPECT_EQ(shell->stack().top()->id, "call");
  EXPECT_EQ(shell->calls().displayedCallId(), "us.zoom.xos#1");
  // Exact equality holds because the clock hasn't moved since the call was raised.
  EXPECT_EQ(shell->alertDeadline(), scheduler_.now() + 5s);
}

}  // namespace
}  // namespace ui

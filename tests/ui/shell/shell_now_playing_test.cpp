/*
 * Runs a shell core without any view against fake host channels, on a scheduler moved by hand.
 * Events go in through the media host, and the results are read from the shell's kept snapshots,
 * the lock card updates and the recorded control calls. Sent events and commands take effect when
 * the scheduler runs its pending work, so the tests do that before checking.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/media_test_host.h"
#include "tests/ui/media_test_support.h"
#include "tests/ui/shell_test_host.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::HostCall;

// The shell's now-playing lines against a fake host of every channel.
class ShellNowPlayingTest : public ::testing::Test {
 protected:
  // The scoped scheduler and the host are set up before the shell starts, and the first pending
  // work is run so that each test begins with a started shell.
  ShellNowPlayingTest() : scoped_(scheduler_), host_(scheduler_) {
    shell_ = std::make_unique<ShellCore>(delegate_, scheduler_);
    shell_->start();
    scheduler_.runPending();
  }
  ~ShellNowPlayingTest() override { shell_.reset(); }

  // Registers a bare activity under the now-playing id without sending a player event, so the key
  // tests depend only on what is on top of the stack.
  void showNowPlaying() {
    Activity a;
    a.id = kNowPlayingActivityId;
    a.priority = ActivityPriority::clock;
    shell_->stack().registerActivity(a);
    scheduler_.runPending();
  }
  tk::KeyEvent space(tk::KeyEvent::Kind kind = tk::KeyEvent::Kind::down) { return {kind, 32, " "}; }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  testing::ShellTestHost host_;
  testing::MediaTestHost& media_{host_.media};
  ShellLifecycleDelegate delegate_;
  std::unique_ptr<ShellCore> shell_;
};

TEST_F(ShellNowPlayingTest, NowPlayingAndTheRouteAreSubscribedBeforeTheCalls) {
  // Gives a line's position in the host log: a smaller iterator means an earlier call, and end()
  // means the line was never logged.
  const auto at = [this](const std::string& line) { return std::find(host_.log.begin(), host_.log.end(), line); };
  EXPECT_LT(at("listen now-playing"), at("listen audio-route"));
  EXPECT_LT(at("listen audio-route"), at("listen calls"));
  EXPECT_EQ(at("listen audio-output"), host_.log.end());
}

TEST_F(ShellNowPlayingTest, ANowPlayingEventIsKeptAndReachesTheLockCard) {
  media_.nowPlaying.send(testing::playerEvent("com.example.Tunes", true, 12, scheduler_.now(), "Northbound"));
  scheduler_.runPending();
  media_.audioRoute.send(tk::mapOf({{"name", "Desk Speaker"}, {"isBuiltIn", false}}));
  scheduler_.runPending();
  ASSERT_TRUE(shell_->nowPlaying());
  EXPECT_EQ(shell_->nowPlaying()->title, "Northbound");
  EXPECT_EQ(shell_->audioRoute(), (AudioRouteSnapshot{"Desk Speaker", false}));
  // One update for each event: the first carries the title, the second the new output's name.
  ASSERT_EQ(media_.lockCardUpdates.size(), 2u);
  EXPECT_EQ(*media_.lockCardUpdates[0].find("title"), tk::Value("Northbound"));
  EXPECT_EQ(*media_.lockCardUpdates[1].find("outputName"), tk::Value("Desk Speaker"));
  // The card's buttons come back as commands.
  media_.sendLockCardCommand("toggle");
  scheduler_.runPending();
  EXPECT_EQ(media_.controlCalls, std::vector<HostCall>{(HostCall{"send", 2})});
}

TEST_F(ShellNowPlayingTest, SpaceOverNowPlayingTogglesPlayback) {
  EXPECT_FALSE(shell_->handleKeyEvent(space())) << "nothing on top";
  showNowPlaying();
  EXPECT_FALSE(shell_->handleKeyEvent(space(tk::KeyEvent::Kind::up)));
  EXPECT_FALSE(shell_->handleKeyEvent({tk::KeyEvent::Kind::down, 65, "a"}));
  EXPECT_TRUE(shell_->handleKeyEvent(space()));
  scheduler_.runPending();
  // A single entry proves that the key release and the other key sent nothing. It is the same call
  // that the lock card's toggle command makes.
  EXPECT_EQ(media_.controlCalls, std::vector<HostCall>{(HostCall{"send", 2})});
}

TEST_F(ShellNowPlayingTest, AMediaKeyRestartsTheCountdownOnlyWhileTheCardIsExpanded) {
  showNowPlaying();
  // Collapsed: a media key starts nothing.
  (void)media_.sendMediaKey("playPause");
  scheduler_.advance(10s);
  EXPECT_EQ(shell_->lifecycle().state(), LifecycleState::collapsed);

  shell_->lifecycle().handleTap();
  scheduler_.advance(4s);
  (void)media_.sendMediaKey("playPause");
  scheduler_.advance(4s);
  // This is 8 s after the tap, past the 5 s countdown the tap began. The media key at 4 s moved
  // the end to 9 s, so the card is still open here and gone at 9.1 s.
  EXPECT_EQ(shell_->lifecycle().state(), LifecycleState::expanded);
  scheduler_.advance(1s + 100ms);
  EXPECT_NE(shell_->lifecycle().state(), LifecycleState::expanded);
}

TEST_F(ShellNowPlayingTest, AfterDisposeNothingAnswersTheMediaKeyOrReachesTheCard) {
  shell_->dispose();
  auto answer = media_.sendMediaKey("next");
  media_.nowPlaying.send(testing::playerEvent("com.example.Tunes", true, 0, scheduler_.now()));
  scheduler_.runPending();
  ASSERT_TRUE(answer.peek());
  // A disposed shell no longer handles the key, so the sender gets an error instead of waiting for
  // an answer.
  EXPECT_EQ(answer.peek()->error().kind, tk::ErrorKind::notImplemented);
  EXPECT_TRUE(media_.lockCardUpdates.empty());
  EXPECT_TRUE(shell_->nowPlaying() == std::nullopt);
}

}  // namespace
}  // namespace ui

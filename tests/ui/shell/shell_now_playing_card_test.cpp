/*
 * Mounts a whole shell in a view tester, registers a paused now-playing activity on its stack and
 * drives it with taps, keys and outside clicks. The fixture settles the collapsed pill first, and
 * each test opens the card by tapping and then setting the larger view size itself. The checks
 * read the element tree, the shell's lifecycle state and the calls recorded by the media host.
 */
#include <gtest/gtest.h>

#include "tests/ui/media_test_host.h"
#include "tests/ui/shell_test_host.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "ui/providers/now_playing/card/now_playing_activity.h"
#include "ui/providers/now_playing/card/now_playing_motion.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::MediaTestHost;

// The now-playing card as the shell's top activity, registered by hand.
class ShellNowPlayingCardTest : public ::testing::Test {
 protected:
  // The audio answers are in place before the shell is mounted, so a question asked from the first
  // pump on already has a reply. The shell core is looked up only after that pump, once the tree
  // exists.
  ShellNowPlayingCardTest() : host_(scheduler_), media_(host_.hostMessenger(), log_), tester_(scheduler_) {
    tk::MotionSettings::setReduceMotion(false);
    media_.audioAnswers["getVolume"] = MediaTestHost::replyWith(tk::Value());
    media_.audioAnswers["list"] = MediaTestHost::replyWith(tk::ValueList{});
    tester_.pumpView(tk::make<OrbelShell>(), {253, 41});
    tester_.pump(1ms);
    shell_ = findShellCore(*tester_.root().rootElement());
    NowPlayingSnapshot s;
    s.bundleIdentifier = "com.example.Tunes";
    s.title = "Northbound";
    s.artist = "The Lanterns";
    s.playing = false;
    s.elapsedSeconds = 30.0;
    s.durationSeconds = 200.0;
    s.timestamp = scheduler_.now();
    shell_->stack().registerActivity(buildNowPlayingActivity(s, std::nullopt, [] {}));
    tester_.pumpAndSettle();
  }
  // Swapping in an empty box takes the shell off the tree while the scheduler and hosts still
  // exist. The motion setting is static, so it is reset for the tests that follow.
  ~ShellNowPlayingCardTest() override {
    tester_.pumpView(tk::SizedBox::shrink(), {253, 41});
    tk::MotionSettings::reset();
  }

  tk::Element* card() const { return tester_.findOfType<NowPlayingCard>(); }
  double artworkSide() const { return tester_.rectOf(tester_.findAllOfType<SlideSwap>().at(0)).width(); }

  tk::ManualScheduler scheduler_;
  testing::ShellTestHost host_;
  std::vector<std::string> log_;
  MediaTestHost media_;
  tk::ViewTester tester_;
  ShellCore* shell_{nullptr};
};

TEST_F(ShellNowPlayingCardTest, ATapMorphsThePillIntoTheCardKeepingItsState) {
  ASSERT_TRUE(shell_);
  tk::Element* pill = card();
  ASSERT_TRUE(pill);
  const tk::StateBase* state = pill->state();
  EXPECT_DOUBLE_EQ(artworkSide(), 26.0);

  tester_.tap(QPointF(126, 20));
  tester_.setSize({360, 136});
  // 50 ms stops inside the morph, so the artwork must lie strictly between its end sizes of 26 and
  // 56.
  tester_.pump(50ms);
  const double midway = artworkSide();
  EXPECT_GT(midway, 26.0);
  EXPECT_LT(midway, 56.0);
  // Comparing addresses catches a card that was rebuilt rather than resized, which would lose its
  // state.
  EXPECT_EQ(card(), pill);
  EXPECT_EQ(card()->state(), state) << "one card through the morph";

  tester_.pumpAndSettle();
  EXPECT_EQ(shell_->lifecycle().state(), LifecycleState::expanded);
  EXPECT_DOUBLE_EQ(artworkSide(), 56.0);
  EXPECT_EQ(card()->state(), state);
  EXPECT_TRUE(tester_.hasSemanticsLabel("Play"));
}

TEST_F(ShellNowPlayingCardTest, CollapsingDropsAnOpenPicker) {
  tester_.tap(QPointF(126, 20));
  tester_.setSize({360, 136});
  tester_.pumpAndSettle();
  ASSERT_TRUE(tester_.tapSemantics("Audio Output: This Mac"));
  tester_.pump(300ms);
  ASSERT_TRUE(tester_.hasSemanticsLabel("This Mac, in use"));
  ASSERT_TRUE(tester_.hasText("No other audio devices found"));

  host_.outsideClick();
  tester_.pumpAndSettle();
  EXPECT_NE(shell_->lifecycle().state(), LifecycleState::expanded);
  // The view goes back to the pill's size before the next tap, so the second opening starts as the
  // first did.
  tester_.setSize({253, 41});
  tester_.pumpAndSettle();

  tester_.tap(QPointF(126, 20));
  tester_.setSize({360, 136});
  tester_.pumpAndSettle();
  EXPECT_FALSE(tester_.hasText("No other audio devices found"));
  // Shows that the card did open again, so the picker's text is not missing merely because the
  // card is closed.
  EXPECT_TRUE(tester_.hasSemanticsLabel("Play"));
}

TEST_F(ShellNowPlayingCardTest, SpaceTogglesPlaybackOnlyWhileTheCardIsOpen) {
  constexpr int kSpace = 32;
  const auto toggles = [this] { return media_.controlCalls.size(); };
  tester_.sendKey(kSpace);
  tester_.pump(10ms);
  EXPECT_EQ(toggles(), 0u) << "the collapsed pill takes no keys";

  tester_.tap(QPointF(126, 20));
  tester_.setSize({360, 136});
  tester_.pumpAndSettle();
  tester_.sendKey(kSpace);
  tester_.pump(10ms);
  EXPECT_EQ(toggles(), 1u);

  host_.outsideClick();
  tester_.pumpAndSettle();
  tester_.sendKey(kSpace);
  tester_.pump(10ms);
  // The count is cumulative: still 1 means the third press added nothing.
  EXPECT_EQ(toggles(), 1u) << "the collapsed pill gave its focus back";
}

}  // namespace
}  // namespace ui

/*
 * Exercises the clock tile for timers and stopwatches on the tester's virtual time: countdown,
 * last-minute glow, button sizes and spoken labels. Timer buttons call the actions the fixture
 * records in calls_, while the stopwatch buttons send messages over a bus to a fake host that logs
 * them in sent_. Either way a tap must restart the auto-collapse, which is counted separately.
 * Tests pump time themselves, as showTile does not wait for animations to end.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_clock.h"

#include <gtest/gtest.h>

#include "channels/clock_keys.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/motion/animated_size.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "ui/dashboard_test_tasks.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

class ClockTileTest : public ::testing::Test {
 protected:
  ClockTileTest() : bus_(tester_.scheduler()), control_(bus_.host(), std::string(clock::kControlChannel)) {
    setUiMessenger(&bus_.ui());
    // The host logs each request and then fails it, so the tile is tested against a Clock window
    // that cannot answer.
    control_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      sent_.push_back(call.method);
      result.error("unreachable", "The Clock window cannot be reached");
    });
    actions_->startAutoCollapse = [this] { ++autoCollapses_; };
    actions_->pauseTimer = [this](const TimerTask& task) { calls_.push_back("pause " + task.id()); };
    actions_->resumeTimer = [this](const TimerTask& task) { calls_.push_back("resume " + task.id()); };
    actions_->cancelTimer = [this](const TimerTask& task) { calls_.push_back("cancel " + task.id()); };
  }
  // The tile goes first, while the bus and the recorders still exist. Members are destroyed in
  // reverse order, so a tile left in tester_ would outlive everything its callbacks write to, and
  // the global messenger would point at a dead bus.
  ~ClockTileTest() override {
    tester_.pumpView(tk::SizedBox::shrink(), {348, 124});
    control_.setMethodCallHandler(nullptr);
    setUiMessenger(nullptr);
  }

  // A paused timer has no receive time, so its remaining time stands as given; a running one is
  // counted down from now.
  std::shared_ptr<const TimerTask> timer(tk::Duration remaining, bool paused = false, std::string title = "Tea",
                                         tk::Duration duration = 10min) {
    const auto now = tester_.scheduler().now();
    return std::make_shared<TimerTask>(
        now, ClockRunningTimer{.id = "t", .remaining = remaining, .title = std::move(title), .duration = duration,
                               .receivedAt = paused ? std::nullopt : std::optional<tk::WallTime>(now)},
        paused);
  }
  std::shared_ptr<const StopwatchTask> stopwatch(int laps) {
    // The laps are `laps` entries of 10 s each; the tests use only how many there are. An elapsed
    // time of 65 s reads 01:05.00.
    return std::make_shared<StopwatchTask>(
        tester_.scheduler().now(),
        ClockRunningStopwatch{.elapsed = 65s, .laps = std::vector<tk::Duration>(laps, 10s),
                              .receivedAt = tester_.scheduler().now()});
  }
  void showTile(const DashboardTaskPtr& task, TileSize size, double width = 348) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(),
                                         tk::make<TileCorners>(false, false, false, clockTile(task, size, actions_, width))),
                     {348, 124});
  }
  void showCollapsed(const DashboardTaskPtr& task) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), clockCollapsedPrimary(task, 184)), {253, 41});
  }
  // How orange the tile's top-left corner glows.
  int glowAt() {
    const QColor c = tk::ViewTester::colorAt(tester_.paint(2.0), {4, 6});
    // A neutral grey has equal red and blue and gives about 0, while orange raises red well above
    // blue. The tests take more than 8 as glowing.
    return c.red() - c.blue();
  }

  tk::ViewTester tester_;
  // Declared after tester_, whose scheduler it runs on, and before control_, which is built on its
  // host side.
  tk::MessageBus bus_;
  tk::MethodChannel control_;
  std::vector<std::string> sent_;
  std::vector<std::string> calls_;
  int autoCollapses_{0};
  std::shared_ptr<DashboardActions> actions_ = std::make_shared<DashboardActions>(*DashboardActions::none());
};

// The limit is inclusive: exactly 60 s glows and 60.001 s does not. The secondary tile stays plain
// even at 30 s.
TEST_F(ClockTileTest, LastMinuteGlowsOnFullAndPrimaryTilesOnly) {
  const struct {
    const char* name;
    tk::Duration remaining;
    TileSize size;
    bool glows;
  } cases[] = {
      {"60 s, full", 60s, TileSize::full, true},
      {"60 s, primary", 60s, TileSize::primary, true},
      {"60.001 s, full", 60001ms, TileSize::full, false},
      {"30 s, secondary", 30s, TileSize::secondary, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showTile(timer(c.remaining), c.size);
    EXPECT_EQ(glowAt() > 8, c.glows);
  }
  // A timer that crosses into its last minute starts glowing within half a second.
  showTile(timer(60400ms), TileSize::full);
  EXPECT_LE(glowAt(), 8);
  // 60.4 s less 0.5 s is 59.9 s, just inside the last minute.
  tester_.pump(500ms);
  EXPECT_GT(glowAt(), 8);
}

TEST_F(ClockTileTest, PausedTimerStandsStill) {
  const auto paused = timer(250s, true);
  const struct {
    TileSize size;
    // Null for the secondary tile, where no visible control text is checked; its button is still
    // reached through the spoken label below.
    const char* control;
  } cases[] = {{TileSize::full, "Resume"}, {TileSize::primary, "Resume"}, {TileSize::secondary, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tileSizeName(c.size).data());
    showTile(paused, c.size);
    tester_.pumpAndSettle();
    EXPECT_TRUE(tester_.hasText("00:04:10"));
    EXPECT_TRUE(tester_.hasText("Paused"));
    if (c.control) {
      EXPECT_TRUE(tester_.hasText(c.control));
    }
    // Checked after settling, so no timer left over from an animation can be counted.
    EXPECT_EQ(tester_.scheduler().pendingTimerCount(), 0u) << "nothing ticks for a paused timer";
    ASSERT_TRUE(tester_.tapSemantics("Resume timer"));
  }
  EXPECT_EQ(calls_, (std::vector<std::string>{"resume timer:t", "resume timer:t", "resume timer:t"}));
  EXPECT_EQ(autoCollapses_, 3);
}

TEST_F(ClockTileTest, RunningTimerCountsDownAndItsControlsCallTheShell) {
  showTile(timer(125s), TileSize::full);
  EXPECT_TRUE(tester_.hasText("00:02:05"));
  // One second takes 125 s to 124 s, from 00:02:05 to 00:02:04.
  tester_.pump(1000ms);
  EXPECT_TRUE(tester_.hasText("00:02:04"));
  ASSERT_TRUE(tester_.tapSemantics("Pause timer"));
  ASSERT_TRUE(tester_.tapSemantics("Cancel timer"));
  EXPECT_EQ(calls_, (std::vector<std::string>{"pause timer:t", "cancel timer:t"}));
  EXPECT_EQ(autoCollapses_, 2);
}

TEST_F(ClockTileTest, EmptyTimerShowsZeroAndEmptyBar) {
  showTile(timer(0ms), TileSize::full);
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasText("00:00:00"));
  // The bar's track only: no orange along its length.
  const QColor bar = tk::ViewTester::colorAt(tester_.paint(2.0), {20, 80});
  // The pixel lies on the bar near its left end, the first place a fill would show.
  EXPECT_LT(bar.red() - bar.blue(), 20);
  EXPECT_EQ(timerFraction(*timer(0ms), tester_.scheduler().now()), 0.0);
  // A total of zero must give a share of 0 rather than a division by zero, even with 10 s
  // remaining.
  EXPECT_EQ(timerFraction(*timer(10s, false, "", 0ms), tester_.scheduler().now()), 0.0);
}

TEST_F(ClockTileTest, StopwatchNumbersTheNextLapAndSendsLapAndStop) {
  // The label names the lap being run, one more than the laps recorded: none gives Lap 1, four
  // give Lap 5.
  showTile(stopwatch(0), TileSize::full);
  EXPECT_TRUE(tester_.hasText("Lap 1"));
  showTile(stopwatch(4), TileSize::primary);
  EXPECT_TRUE(tester_.hasText("Lap 5"));
  EXPECT_TRUE(tester_.hasText("01:05.00"));
  // The stopwatch shows hundredths, so 30 ms moves it from 01:05.00 to 01:05.03.
  tester_.pump(30ms);
  EXPECT_TRUE(tester_.hasText("01:05.03"));

  ASSERT_TRUE(tester_.tapSemantics("Lap"));
  ASSERT_TRUE(tester_.tapSemantics("Stop stopwatch"));
  // Messages cross the bus on the scheduler, so time must move before the host has logged them.
  tester_.pump(10ms);
  EXPECT_EQ(sent_, (std::vector<std::string>{"lap", "stop"}));
  EXPECT_EQ(autoCollapses_, 2) << "also when the host answers with an error";
}

TEST_F(ClockTileTest, ButtonFollowsItsNewSizeOverAnEighthOfASecond) {
  const auto paused = timer(250s, true);
  const auto pauseButtonWidth = [this] {
    const auto sized = tester_.findAllOfType<tk::AnimatedSize>();
    EXPECT_EQ(sized.size(), 2u);  // cancel, then pause
    // Measured afresh on each call, since the width is read in the middle of the animation.
    return tester_.rectOf(sized.back()).width();
  };
  showTile(paused, TileSize::full);
  tester_.pumpAndSettle();
  EXPECT_EQ(pauseButtonWidth(), 68);
  // The same task at a smaller size updates the button in place, so its width runs from 68 to 64
  // instead of jumping. It must be in between after 60 ms and there after 120 ms.
  showTile(paused, TileSize::primary);
  tester_.pump(60ms);
  EXPECT_GT(pauseButtonWidth(), 64);
  EXPECT_LT(pauseButtonWidth(), 68);
  tester_.pump(60ms);
  EXPECT_EQ(pauseButtonWidth(), 64);
}

TEST_F(ClockTileTest, CollapsedTimerSpeaksItsState) {
  showCollapsed(timer(250s, true));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Tea, paused, 00:04:10 remaining."));
  // An empty title is spoken as "Timer", and a running timer says nothing about its state.
  showCollapsed(timer(250s, false, ""));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Timer, 00:04:10 remaining."));
  showCollapsed(stopwatch(0));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Stopwatch, 01:05.00 elapsed."));
}

TEST_F(ClockTileTest, OtherTasksGetAnEmptySlot) {
  const auto download = dashboard_test::fakeTask("download:1", DashboardTaskKind::download);
  tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), clockTile(download, TileSize::primary, actions_, 278)),
                   {348, 124});
  EXPECT_EQ(tester_.find(tk::Key("clock-tile")), nullptr);
  // The primary slot at this width is 278 by 52, and the empty box must fill it.
  EXPECT_EQ(tester_.rectOf(tester_.findOfType<tk::SizedBox>()).size(), QSizeF(278, 52));
}

}  // namespace
}  // namespace ui

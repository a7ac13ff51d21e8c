/*
 * Drives the call tile in its full, primary and secondary sizes, plus the collapsed and chip
 * forms, through a view tester. The fixture builds a call that has already run for 75 seconds,
 * pumps it into a window and records the actions it triggers in a shared log. The tests then read
 * positions, texts, spoken labels and pixels back from the tester.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_call.h"

#include <gtest/gtest.h>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "ui/providers/dashboard/dashboard_tokens.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

class CallTileTest : public ::testing::Test {
 protected:
  CallTileTest() {
    actions_->startAutoCollapse = [this] { log_.push_back("autoCollapse"); };
    actions_->callTileAction = [this](const CallTask& task, CallAction) { log_.push_back("open " + task.id()); };
  }
  // The reduced-motion setting is global, so a test that turns it on would otherwise change the
  // ones that run after it.
  ~CallTileTest() override { tk::MotionSettings::reset(); }

  DashboardTaskPtr call(std::string app, std::optional<std::string> title) {
    // Connecting 75 seconds before the tester's clock makes the length read 01:15.
    return std::make_shared<CallTask>(
        tester_.scheduler().now(),
        CallEvent{.id = "c", .appName = std::move(app), .title = std::move(title),
                  .connectedAt = tester_.scheduler().now() - 75s});
  }
  void showTile(const DashboardTaskPtr& task, TileSize size, double width = 348) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(),
                                         tk::make<TileCorners>(false, false, false, callTile(task, size, actions_, width))),
                     {348, 124});
    // Lets running animations end, so that the rectangles and pixels read afterwards are final.
    tester_.pumpAndSettle();
  }
  QRectF rectOfKey(const char* key) { return tester_.rectOf(tester_.find(tk::Key(key))); }

  tk::ViewTester tester_;
  std::vector<std::string> log_;
  // A copy of the none() set, so the callbacks replaced in the constructor do not reach other
  // users of that set.
  std::shared_ptr<DashboardActions> actions_ = std::make_shared<DashboardActions>(*DashboardActions::none());
};

TEST_F(CallTileTest, NarrowSlotMovesTheTailSeventyPointsLeft) {
  for (const auto size : {TileSize::primary, TileSize::secondary}) {
    SCOPED_TRACE(tileSizeName(size).data());
    showTile(call("Zoom", "Standup"), size, 348);
    // The rectangles are held by value, because the next showTile lays the same window out again.
    const QRectF wideDot = rectOfKey("live-dot");
    const QRectF wideLength = rectOfKey("call-duration");
    // 348 - 278 = 70, the distance by which the dot and the length must move left.
    showTile(call("Zoom", "Standup"), size, 278);
    EXPECT_NEAR(rectOfKey("live-dot").left(), wideDot.left() - 70, 0.5);
    EXPECT_NEAR(rectOfKey("call-duration").left(), wideLength.left() - 70, 0.5);
  }
}

TEST_F(CallTileTest, SecondLineFollowsTheSize) {
  showTile(call("Zoom", "Standup"), TileSize::primary);
  EXPECT_TRUE(tester_.hasText("Zoom"));
  showTile(call("Zoom", "Standup"), TileSize::full);
  EXPECT_TRUE(tester_.hasText("Zoom · Voice"));
}

TEST_F(CallTileTest, OpenCallsTheActionThenRestartsAutoCollapse) {
  // A blank app name and no title leave nothing to name the call by, so the button falls back to
  // "Open Call".
  showTile(call("  ", std::nullopt), TileSize::full);
  ASSERT_TRUE(tester_.tapSemantics("Open Call"));
  // The log holds both callbacks in one list, which proves their order as well as that they ran.
  EXPECT_EQ(log_, (std::vector<std::string>{"open call:c", "autoCollapse"}));
  showTile(call("Zoom", std::nullopt), TileSize::secondary);
  EXPECT_TRUE(tester_.hasSemanticsLabel("Open Zoom"));
}

TEST_F(CallTileTest, CollapsedPrimaryShowsTheDotOnlyAbove190) {
  const struct {
    double width;
    bool dot;
  } cases[] = {{190, false}, {191, true}, {237, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), callCollapsedPrimary(call("Zoom", "Standup"), c.width)),
                     {253, 41});
    EXPECT_EQ(tester_.find(tk::Key("live-dot")) != nullptr, c.dot);
    EXPECT_TRUE(tester_.hasSemanticsLabel("Standup, in a call for 01:15."));
  }
}

TEST_F(CallTileTest, PressShrinksOrUnderReducedMotionFades) {
  showTile(call("Zoom", "Standup"), TileSize::full);
  tester_.press({150, 70});
  // Time moves on while the pointer is still down, so the tile is caught in its pressed look.
  tester_.pump(200ms);
  const QRectF pressed = rectOfKey("call-tile");
  const QImage pressedImage = tester_.paint(1.0);
  tester_.release();
  tester_.pumpAndSettle();
  EXPECT_EQ(pressed.size(), QSizeF(348, 98)) << "the slot keeps its size; only the paint shrinks";
  EXPECT_NE(pressedImage, tester_.paint(1.0));

  tk::MotionSettings::setReduceMotion(true);
  showTile(call("Zoom", "Standup"), TileSize::full);
  // One point in from the left edge, halfway down, where the tile's own background shows and its
  // alpha reveals the fade.
  const QColor before = tk::ViewTester::colorAt(tester_.paint(1.0), {1, 50});
  tester_.press({150, 70});
  tester_.pump(200ms);
  const QColor faded = tk::ViewTester::colorAt(tester_.paint(1.0), {1, 50});
  tester_.release();
  EXPECT_LT(faded.alpha(), before.alpha());
}

TEST_F(CallTileTest, ChipAndOtherKinds) {
  tester_.pumpView(tk::make<tk::Center>(callChip(call("Zoom", "Standup"))), {100, 41});
  EXPECT_EQ(tester_.rectOf(tester_.find(tk::Key("call-chip"))).size(), QSizeF(26, 25));
  // A task of another kind must yield a bare box of the slot's size, so that the layout around it
  // holds.
  const auto other = std::make_shared<NowPlayingTask>(tester_.scheduler().now(), NowPlayingSnapshot{});
  tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), callTile(other, TileSize::full, actions_, 348)),
                   {348, 124});
  EXPECT_EQ(tester_.find(tk::Key("call-tile")), nullptr);
  EXPECT_EQ(tester_.rectOf(tester_.findOfType<tk::SizedBox>()).size(), QSizeF(348, 98));
}

}  // namespace
}  // namespace ui

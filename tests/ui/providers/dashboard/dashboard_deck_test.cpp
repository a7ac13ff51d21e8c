/*
 * Drives the deck of task tiles through real layouts and checks what it shows between them:
 * ghosts, glides, rim pulses and the cross-fade between tile bodies. The fixture pumps every deck
 * into the same tester, so each show() animates from the one before, and the tests settle first to
 * start from rest. Taps, swipes and the switcher reach the fixture through callbacks, which add to
 * counters that run on for the whole test.
 */
#include "ui/providers/dashboard/dashboard_deck.h"

#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "ui/dashboard_test_tasks.h"
#include "ui/providers/dashboard/queue_switcher.h"

namespace ui {
namespace {

using dashboard_test::fakeTask;
using Kind = DashboardTaskKind;

class TileDeckTest : public ::testing::Test {
 protected:
  void show(const DashboardTasks& tasks, int page = 0, int direction = 0) {
    // Works on a copy, so the actions returned by none() are not changed for others.
    auto actions = std::make_shared<DashboardActions>(*DashboardActions::none());
    actions->focusTask = [this](const DashboardTask& task, QRectF slot) { focused_.emplace_back(task.id(), slot); };
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(),
                                         tk::make<TileDeck>(layoutExpanded(tasks, page), direction, actions,
                                                            [this] { ++nexts_; }, [this] { ++previouses_; })),
                     {348, 124});
  }
  tk::Element* tile(const std::string& id) const { return tester_.find(tk::Key(id)); }

  // Picks the detector by its drag handler, since other detectors in the deck may lack one. The
  // pointer leads into the current view tree, so fetch it again after another show(). Null means
  // that no swipe is on offer.
  const tk::GestureDetector* swipeDetector() const {
    for (auto* element : tester_.findAllOfType<tk::GestureDetector>()) {
      const auto& view = static_cast<const tk::GestureDetector&>(*element->view());
      if (view.gestures.onHorizontalDragEnd) return &view;
    }
    return nullptr;
  }

  tk::ViewTester tester_;
  std::vector<std::pair<std::string, QRectF>> focused_;
  int nexts_{0};
  int previouses_{0};
  DashboardTaskPtr timer_ = fakeTask("timer:1", Kind::timer);
  DashboardTaskPtr call_ = fakeTask("call:1", Kind::call);
  DashboardTaskPtr download_ = fakeTask("download:1", Kind::download);
};

TEST_F(TileDeckTest, FinishedTaskFadesAsAGhostAndGoesAt180Milliseconds) {
  show({timer_, call_});
  tester_.pumpAndSettle();
  show({call_});
  // The ghost has a key of its own, so it can be told from a live tile with the same id.
  ASSERT_NE(tester_.find(tk::Key("ghost:timer:1")), nullptr);
  tester_.pump(tk::milliseconds(100));
  EXPECT_NE(tester_.find(tk::Key("ghost:timer:1")), nullptr);
  tester_.pump(tk::milliseconds(80));
  EXPECT_EQ(tester_.find(tk::Key("ghost:timer:1")), nullptr);
}

TEST_F(TileDeckTest, ReturningTaskTakesItsGhostAwayAtOnce) {
  show({timer_, call_});
  tester_.pumpAndSettle();
  show({call_});
  tester_.pump(tk::milliseconds(50));
  show({timer_, call_});
  EXPECT_EQ(tester_.find(tk::Key("ghost:timer:1")), nullptr);
}

TEST_F(TileDeckTest, PromotedTileGlidesUpAndPulsesItsRim) {
  show({timer_, call_});
  tester_.pumpAndSettle();
  EXPECT_EQ(tester_.rectOf(tile("call:1")).top(), 84);

  show({call_});
  // Half of the 280 ms glide from the second slot at 84 to the full tile at 26, so the top must
  // lie strictly between them.
  tester_.pump(tk::milliseconds(140));
  const QRectF midway = tester_.rectOf(tile("call:1"));
  EXPECT_GT(midway.top(), 26);
  EXPECT_LT(midway.top(), 84);
  // At the pulse's peak its orange border shows along the tile's top edge.
  const QColor rim = tk::ViewTester::colorAt(tester_.paint(2.0), {174, midway.top() + 0.5});
  EXPECT_GT(rim.red(), 60);
  EXPECT_GT(rim.red(), rim.blue() + 30);

  tester_.pump(tk::milliseconds(140));
  EXPECT_EQ(tester_.rectOf(tile("call:1")), QRectF(0, 26, 348, 98));
  tester_.pumpAndSettle();
  const QColor after = tk::ViewTester::colorAt(tester_.paint(2.0), {174, 26.5});
  // The border has faded by now, and the same edge is dark again.
  EXPECT_LT(after.red(), 20);
}

// The rim pulses for a new generation only: a promoted tile that leaves and
// comes back (a task gone for a while, a timer paused and resumed) keeps
// its generation and shows no flash; its next promotion pulses again.
TEST_F(TileDeckTest, ATileComingBackWithItsGenerationDoesNotPulseAgain) {
  // The most orange pixel along the tile's top edge, wherever its entry has
  // moved it.
  const auto rimRedAt = [this](const std::string& id) {
    tester_.pump(tk::milliseconds(140));
    const QRectF rect = tester_.rectOf(tile(id));
    const QImage image = tester_.paint(2.0);
    // Red minus blue is 0 for any grey and large for orange. The search starts at -255, the lowest
    // value the difference can take.
    int orange = -255;
    for (double y = rect.top() - 10; y <= rect.top() + 2; y += 0.5) {
      const QColor c = tk::ViewTester::colorAt(image, {174, y});
      orange = std::max(orange, c.red() - c.blue());
    }
    // Ends the entry and the pulse, so the next show() is measured from rest.
    tester_.pumpAndSettle();
    return orange;
  };
  show({timer_, call_});
  tester_.pumpAndSettle();
  show({call_});  // promoted: generation 1
  EXPECT_GT(rimRedAt("call:1"), 30);
  // The call leaves the deck completely, and settling lets its ghost run out before it returns.
  show({timer_});
  tester_.pumpAndSettle();
  show({timer_, call_});  // back, below the timer, still at generation 1
  EXPECT_LT(rimRedAt("call:1"), 10);
  show({call_, timer_});  // moves up again: generation 2
  EXPECT_GT(rimRedAt("call:1"), 30);
}

TEST_F(TileDeckTest, TileChangingSizeCrossFadesBetweenItsBodies) {
  show({timer_, call_});
  tester_.pumpAndSettle();
  // The key joins the id, the size and the width, so each size is a body of its own and both can
  // be present during the fade.
  ASSERT_NE(tester_.find(tk::Key("timer:1/primary/348")), nullptr);
  show({timer_});
  tester_.pump(tk::milliseconds(70));
  EXPECT_NE(tester_.find(tk::Key("timer:1/primary/348")), nullptr);
  EXPECT_NE(tester_.find(tk::Key("timer:1/full/348")), nullptr);
  // 70 + 80 ms is 150 in all, by which time the old body has to be gone.
  tester_.pump(tk::milliseconds(80));
  EXPECT_EQ(tester_.find(tk::Key("timer:1/primary/348")), nullptr);
}

TEST_F(TileDeckTest, SwipeOverTheSecondSlotPagesOnlyBeyondTheThreshold) {
  show({timer_, call_, download_});
  tester_.pumpAndSettle();
  const auto* detector = swipeDetector();
  ASSERT_NE(detector, nullptr);
  // The counts are running totals, not per case. A speed of exactly 80 does nothing either way;
  // -81 goes to the next page, 81 to the previous one.
  const struct {
    double velocity;
    int nexts;
    int previouses;
  } cases[] = {{80, 0, 0}, {-80, 0, 0}, {-81, 1, 0}, {81, 1, 1}, {0, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.velocity);
    // Calls the handler directly, because a simulated drag would not give a speed exact enough to
    // test the threshold.
    detector->gestures.onHorizontalDragEnd(tk::DragEndDetails{c.velocity, QPointF(c.velocity, 0)});
    EXPECT_EQ(nexts_, c.nexts);
    EXPECT_EQ(previouses_, c.previouses);
  }
  // A real fling to the left pages forward.
  tester_.drag({140, 104}, {-60, 0}, 3, tk::milliseconds(16));
  EXPECT_EQ(nexts_, 2);
}

TEST_F(TileDeckTest, TapOnTheSecondTileStillFocusesIt) {
  show({timer_, call_, download_});
  tester_.pumpAndSettle();
  tester_.tap(QPointF(140, 104));
  ASSERT_EQ(focused_.size(), 1u);
  EXPECT_EQ(focused_[0].first, "call:1");
  // The slot passed on is the narrow one, 278 wide, as a third task brings the switcher in beside
  // it.
  EXPECT_EQ(focused_[0].second, QRectF(0, 84, 278, 40));
}

TEST_F(TileDeckTest, SwitcherNamesTheHiddenTasksAndShowsTheNextPage) {
  show({timer_, call_, download_});
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasSemanticsLabel("1 more task. Show next."));
  EXPECT_TRUE(tester_.hasText("+1"));
  EXPECT_NE(tester_.find(tk::Key("pager-dots")), nullptr);
  // The accessibility action and the tap at the switcher's centre below must each page once, hence
  // the total of 2.
  EXPECT_TRUE(tester_.tapSemantics("1 more task. Show next."));
  tester_.tap(QPointF(316, 104));
  EXPECT_EQ(nexts_, 2);
  EXPECT_EQ(QueueSwitcher::accessibilityLabel(3), "3 more tasks. Show next.");
}

}  // namespace
}  // namespace ui

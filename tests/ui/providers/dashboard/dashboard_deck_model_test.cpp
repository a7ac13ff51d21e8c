/*
 * Checks how the deck model turns two successive layouts into animation state. A tile that moves
 * up gets a new generation number, and a tile that disappears leaves a ghost for 180 ms, after
 * which the model calls back. Each test feeds in the previous and the next placements, then moves
 * a manual scheduler to run the ghost timers.
 */
#include "ui/providers/dashboard/dashboard_deck_model.h"

#include <gtest/gtest.h>

#include "toolkit/testing/manual_scheduler.h"
#include "ui/dashboard_test_tasks.h"

namespace ui {
namespace {

using dashboard_test::fakeTask;
using Kind = DashboardTaskKind;

class TileDeckModelTest : public ::testing::Test {
 protected:
  std::vector<TilePlacement> placements(const DashboardTasks& tasks, int page = 0) {
    return layoutExpanded(tasks, page).placements;
  }
  std::vector<std::string> ghostIds() const {
    std::vector<std::string> ids;
    for (const auto& ghost : model_.ghosts()) ids.push_back(ghost.task->id());
    return ids;
  }

  tk::ManualScheduler scheduler_;
  // Declared after the scheduler it installs and before the model that sets timers on it. Members
  // are built in this order and destroyed in reverse.
  tk::ScopedScheduler scope_{scheduler_};
  int drops_{0};
  TileDeckModel model_{[this] { ++drops_; }};
  DashboardTaskPtr timer_ = fakeTask("timer:1", Kind::timer);
  DashboardTaskPtr call_ = fakeTask("call:1", Kind::call);
  DashboardTaskPtr download_ = fakeTask("download:1", Kind::download);
};

TEST_F(TileDeckModelTest, TileMovingUpGetsANewGeneration) {
  const auto before = placements({timer_, call_});
  const auto after = placements({call_});
  model_.update(before, after);
  EXPECT_EQ(model_.generationOf("call:1"), 1);
  // An id that never moved up reads as 0.
  EXPECT_EQ(model_.generationOf("timer:1"), 0);

  // A tile staying where it is keeps its last generation.
  model_.update(after, after);
  EXPECT_EQ(model_.generationOf("call:1"), 1);
  // The counter is deck-wide.
  model_.update(after, placements({timer_, call_}));
  // The update before this one moved the call down, which used no number. Moving up again takes
  // the next one, 2.
  model_.update(placements({timer_, call_}), placements({call_}));
  EXPECT_EQ(model_.generationOf("call:1"), 2);
}

TEST_F(TileDeckModelTest, DepartedTileLeavesAGhostFor180Milliseconds) {
  model_.update(placements({timer_, call_}), placements({call_}));
  ASSERT_EQ(ghostIds(), std::vector<std::string>{"timer:1"});
  // The ghost keeps the size the tile had when it left.
  EXPECT_EQ(model_.ghosts().front().size, TileSize::primary);

  scheduler_.advance(tk::milliseconds(179));
  EXPECT_EQ(ghostIds().size(), 1u);
  EXPECT_EQ(drops_, 0);
  scheduler_.advance(tk::milliseconds(1));
  EXPECT_TRUE(ghostIds().empty());
  EXPECT_EQ(drops_, 1);
}

TEST_F(TileDeckModelTest, ReturningTileDropsItsGhostAtOnce) {
  model_.update(placements({timer_, call_}), placements({call_}));
  scheduler_.advance(tk::milliseconds(100));
  model_.update(placements({call_}), placements({timer_, call_}));
  EXPECT_TRUE(ghostIds().empty());
  // The return cancels the timer as well, so the callback doesn't run later for a ghost already
  // gone.
  EXPECT_EQ(scheduler_.pendingTimerCount(), 0u);
  scheduler_.advance(tk::milliseconds(200));
  EXPECT_EQ(drops_, 0);
}

TEST_F(TileDeckModelTest, GhostIsNotRestartedByALaterLayout) {
  model_.update(placements({timer_, call_}), placements({call_}));
  scheduler_.advance(tk::milliseconds(100));
  // The departed tile is still in the layout given as previous (a stale one).
  model_.update(placements({timer_, call_}), placements({call_}));
  scheduler_.advance(tk::milliseconds(80));
  // 100 + 80 ms is 180 from the first departure. A restarted ghost would last until 280.
  EXPECT_TRUE(ghostIds().empty());
}

TEST_F(TileDeckModelTest, PagedOutTileBecomesAGhost) {
  const DashboardTasks tasks{timer_, call_, download_};
  // Page 0 shows the timer and the call, page 1 the timer and the download. The download is new on
  // screen and has not moved up, so it stays at generation 0.
  model_.update(placements(tasks, 0), placements(tasks, 1));
  EXPECT_EQ(ghostIds(), std::vector<std::string>{"call:1"});
  EXPECT_EQ(model_.generationOf("download:1"), 0);
}

TEST(TileDeckModelLifetimeTest, GhostTimerOutlivingTheModelDoesNothing) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scope(scheduler);
  int drops = 0;
  {
    TileDeckModel model([&] { ++drops; });
    // An empty next layout leaves a ghost whose timer is still pending when the model is
    // destroyed.
    model.update(layoutExpanded({fakeTask("a", Kind::call)}, 0).placements, {});
  }
  scheduler.advance(tk::milliseconds(500));
  EXPECT_EQ(drops, 0);
}

}  // namespace
}  // namespace ui

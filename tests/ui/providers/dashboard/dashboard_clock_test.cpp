/*
 * Checks that the dashboard clock changes its text 50 ms after a minute begins and keeps one timer
 * only while it is shown. The tester runs on a manual scheduler, which supplies both the wall time
 * and the timers, so pumping moves the two together.
 */
#include "ui/providers/dashboard/dashboard_clock.h"

#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "ui/dashboard_test_tasks.h"

namespace ui {
namespace {

using dashboard_test::localInstant;

TEST(DashboardClockTest, TicksFiftyMillisecondsIntoEachMinute) {
  const struct {
    const char* name;
    tk::WallTime start;
    const char* before;
    const char* after;
    tk::WallTime tick;
  } cases[] = {
      {"morning", localInstant(2026, 5, 4, 9, 5, 20), "09:05", "09:06", localInstant(2026, 5, 4, 9, 6, 0)},
      {"top of the hour", localInstant(2026, 5, 4, 9, 59, 0), "09:59", "10:00", localInstant(2026, 5, 4, 10, 0, 0)},
      {"new year", localInstant(2026, 12, 31, 23, 59, 45), "23:59", "00:00", localInstant(2027, 1, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tk::ManualScheduler scheduler(c.start);
    tk::ViewTester tester(scheduler);
    tester.pumpView(tk::make<tk::Center>(tk::make<DashboardClock>()), {120, 40});
    EXPECT_TRUE(tester.hasText(c.before));

    // Pumps to 49 ms past the minute, whatever the start: from 09:05:20 that is 40.049 s. The next
    // millisecond reaches the tick.
    tester.pump(c.tick + tk::milliseconds(49) - scheduler.now());
    EXPECT_TRUE(tester.hasText(c.before));
    tester.pump(tk::milliseconds(1));
    EXPECT_TRUE(tester.hasText(c.after));
    // And on to the next minute.
    tester.pump(std::chrono::seconds(60));
    // The old text goes only if the first tick has set up another.
    EXPECT_FALSE(tester.hasText(c.after));
  }
}

TEST(DashboardClockTest, LeavesNoTimerOnceGone) {
  tk::ManualScheduler scheduler(localInstant(2026, 5, 4, 9, 5, 0));
  tk::ViewTester tester(scheduler);
  tester.pumpView(tk::make<DashboardClock>(), {120, 40});
  EXPECT_EQ(scheduler.pendingTimerCount(), 1u);
  // Replacing the clock removes it from the tree, which has to cancel its waiting timer.
  tester.pumpView(tk::SizedBox::expand(), {120, 40});
  tester.pumpAndSettle();
  EXPECT_EQ(scheduler.pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace ui

/*
 * Renders the dashboard in its collapsed and expanded faces and checks the texts, accessibility
 * labels, rectangles and colours that result from a given DashboardData. Time comes from a manual
 * scheduler started at 09:05 local time, so clock texts and countdowns are predictable. Most tests
 * follow one path: build the data, pump the view, let its motion end, then query the tester. The
 * last test registers the finished activity with a real shell and taps it open.
 */
#include "ui/providers/dashboard/dashboard_activity.h"

#include <gtest/gtest.h>

#include "tests/ui/shell_test_host.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "ui/dashboard_test_tasks.h"
#include "ui/providers/dashboard/dashboard_layout.h"
#include "ui/shell/surface/motion_widgets.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using dashboard_test::fakeTask;
using dashboard_test::localInstant;
using Kind = DashboardTaskKind;

// Charging and mains power are set together, so these tests do not cover a battery that is plugged
// in but not charging.
BatterySnapshot batteryAt(double level, bool charging = false) {
  return BatterySnapshot{.percentage = level, .isCharging = charging, .isOnACPower = charging};
}

// The countdown starts at now, whatever seenSeconds is; that argument shifts only the task's own
// time.
DashboardTaskPtr timerTask(tk::WallTime now, tk::Duration remaining, int seenSeconds = 0) {
  return std::make_shared<TimerTask>(
      now + std::chrono::seconds(seenSeconds),
      ClockRunningTimer{.id = "tea", .remaining = remaining, .title = "Tea", .duration = 5min, .receivedAt = now});
}

DashboardTaskPtr callTask(tk::WallTime now) {
  return std::make_shared<CallTask>(now, CallEvent{.id = "c", .appName = "Zoom", .title = "Standup"});
}

class DashboardViewTest : public ::testing::Test {
 protected:
  DashboardViewTest() : scheduler_(localInstant(2026, 5, 4, 9, 5, 0)), tester_(scheduler_) {}
  // The motion settings are reached through a static call and would outlive the fixture, so they
  // are put back for the next test.
  ~DashboardViewTest() override { tk::MotionSettings::reset(); }

  // The fixed box gives the row a known width of 253, from which the expected positions below are
  // worked out.
  void showCollapsed(const DashboardData& data) {
    tester_.pumpView(tk::make<tk::SizedBox>(253.0, 41.0, tk::make<DashboardCollapsed>(data)), {253, 41});
  }
  // Anchored at the top left, so the rectangles in the expectations are measured from the view's
  // corner.
  void showExpanded(const DashboardData& data) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), tk::make<DashboardExpanded>(data)), {360, 136});
  }
  tk::WallTime now() const { return scheduler_.now(); }

  // Must stay above tester_, which is constructed from it: members are initialised in declaration
  // order.
  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
};

TEST_F(DashboardViewTest, BatteryAloneShowsTheIdleRowAndCards) {
  const auto data = DashboardData{}.copyWith({.battery = batteryAt(0.8)});
  showCollapsed(data);
  EXPECT_TRUE(tester_.hasText("09:05"));
  EXPECT_TRUE(tester_.hasText("80%"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("09:05. Battery 80 percent, On battery."));

  showExpanded(data);
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasSemanticsLabel("Battery 80 percent, On battery."));
  EXPECT_TRUE(tester_.hasText("Weather unavailable"));
  EXPECT_TRUE(tester_.hasText("No Bluetooth devices"));
  // In the idle face the cards are read only through the summary.
  EXPECT_FALSE(tester_.hasSemanticsLabel("Weather unavailable"));
}

// Wi-Fi and Bluetooth items come and go ahead of the battery, whose rolling
// percentage keeps its state through them.
TEST_F(DashboardViewTest, TheBatteryKeepsItsRollingPercentAsItemsBeforeItComeAndGo) {
  const auto base = DashboardData{}.copyWith({.battery = batteryAt(0.8)});
  showCollapsed(base);
  const tk::Element* percent = tester_.findOfType<RollingText>();
  // Without this check, a missing element would compare equal to another missing one and the loop
  // would pass for nothing.
  ASSERT_NE(percent, nullptr);
  // Wi-Fi arrives, Bluetooth joins it, Wi-Fi leaves, then both are gone, so the battery's position
  // in the row shifts in both directions.
  const DashboardData changes[] = {
      base.copyWith({.wifi = DashboardWiFi{.name = "Home", .connected = true}}),
      base.copyWith({.wifi = DashboardWiFi{.name = "Home", .connected = true},
                     .bluetooth = std::vector<BluetoothDeviceBattery>{{.name = "Keys", .batteryPercent = 40}}}),
      base.copyWith({.bluetooth = std::vector<BluetoothDeviceBattery>{{.name = "Keys", .batteryPercent = 40}}}),
      base,
  };
  for (const DashboardData& data : changes) {
    showCollapsed(data);
    // Compares identity, not content: a rebuilt element would show the same text but would have
    // lost its rolling state.
    EXPECT_EQ(tester_.findOfType<RollingText>(), percent);
  }
}

// Numbers are rounded for speech, with 0.455 read as 46 percent and 21.5 as 22 degrees. Of two
// Bluetooth devices only the first is named, and with nothing known the closing full stop is all
// that remains.
TEST_F(DashboardViewTest, SummaryJoinsWhatIsKnown) {
  const struct {
    const char* name;
    DashboardData data;
    std::optional<QString> time;
    QString summary;
  } cases[] = {
      {"nothing", DashboardData{}, std::nullopt, "."},
      {"everything",
       DashboardData{.battery = batteryAt(0.455, true),
                     .weather = WeatherSnapshot{.temperatureCelsius = 21.5, .weatherCode = 0},
                     .wifi = DashboardWiFi{"Home", true},
                     .bluetooth = {{"AirPods", 40}, {"Mouse", 90}}},
       std::nullopt, "22 degrees, Clear. Wi-Fi Home. Bluetooth AirPods 40 percent. Battery 46 percent, Charging."},
      {"with a time the weather is left out",
       DashboardData{.weather = WeatherSnapshot{.temperatureCelsius = 3}, .wifi = DashboardWiFi{"Home", false}},
       QString("09:05"), "09:05. No Wi-Fi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dashboardSummary(c.data, c.time), c.summary);
  }
}

// The primary gives up 28 points at each step, from 184 to 156 to 128. The timer is listed after
// the call yet takes the lead, since it has 45 s left.
TEST_F(DashboardViewTest, TaskRowNarrowsThePrimaryAsChipsArrive) {
  const auto timer = timerTask(now(), 45s);
  const auto call = callTask(now());
  const auto download = fakeTask("download:1", Kind::download);
  const struct {
    const char* name;
    DashboardTasks tasks;
    double width;
    bool badge;
  } cases[] = {
      {"a timer under a minute and a call", {call, timer}, 184, false},
      {"and a download", {call, timer, download}, 156, false},
      {"and two more", {call, timer, download, fakeTask("download:2", Kind::download), fakeTask("download:3", Kind::download)},
       128, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    showCollapsed(DashboardData{.tasks = c.tasks});
    tester_.pumpAndSettle();
    const auto* primary = tester_.find(tk::Key("clock-collapsed"));
    ASSERT_NE(primary, nullptr) << "the timer in its last minute leads";
    EXPECT_EQ(tester_.rectOf(primary).width(), c.width);
    EXPECT_EQ(tester_.rectOf(primary).left(), 12);
    // The newer transfers take the two chips once they arrive; the call stays in the first two rows.
    EXPECT_EQ(tester_.find(tk::Key("chip:call:c")) != nullptr, !c.badge);
    // Five tasks less the primary and two chips leave two, which the badge counts.
    EXPECT_EQ(tester_.hasText("+2"), c.badge);
    EXPECT_EQ(tester_.hasSemanticsLabel("2 more tasks."), c.badge);
  }
}

// 8 + 237 leaves 8 points on the right as well, so a lone call sits centred in the 253-point row.
TEST_F(DashboardViewTest, CallAloneLeadsEightPointsInAt237) {
  showCollapsed(DashboardData{.tasks = {callTask(now())}});
  tester_.pumpAndSettle();
  const auto* primary = tester_.find(tk::Key("call-collapsed"));
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(tester_.rectOf(primary), QRectF(8, 0, 237, 41));
}

// The Bluetooth device is at 40 percent, but next to the playing chip its percentage must not be
// written out.
TEST_F(DashboardViewTest, NowPlayingAloneShowsTheWideChipAndABareBluetoothGlyph) {
  const auto data = DashboardData{.bluetooth = {{"AirPods", 40}},
                                  .tasks = {std::make_shared<NowPlayingTask>(now(), NowPlayingSnapshot{.title = "Song"})}};
  showCollapsed(data);
  tester_.pumpAndSettle();
  EXPECT_TRUE(tester_.hasSemanticsLabel("Now playing: Song"));
  EXPECT_FALSE(tester_.hasText("40%"));
  const auto* chip = tester_.find(tk::Key("np-chip"));
  ASSERT_NE(chip, nullptr);
  // The chip ends 12 points short of the right edge, at 241; the tolerance allows for fractional
  // layout.
  EXPECT_NEAR(tester_.rectOf(chip).right(), 253 - 12, 0.5);
}

TEST_F(DashboardViewTest, BatteryGlyphTakesTheBatteryColour) {
  // Looks for one pixel within 5 steps of the colour in each channel, because smoothing blends the
  // glyph's edges. The double-size painting gives more solid pixels to hit.
  const auto shows = [&](QColor color) {
    const QImage image = tester_.paint(2.0);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - color.red()) < 6 && std::abs(pixel.green() - color.green()) < 6 &&
            std::abs(pixel.blue() - color.blue()) < 6) {
          return true;
        }
      }
    }
    return false;
  };
  // The levels straddle the limits: 0.15 still has the first colour, while 0.16 and 0.20 have the
  // second. Charging at 0.95 gives the third.
  const struct {
    double level;
    bool charging;
    QColor color;
  } cases[] = {{0.15, false, tk::argb(0xFFFF453A)}, {0.16, false, tk::argb(0xFFFF9F0A)},
               {0.20, false, tk::argb(0xFFFF9F0A)}, {0.95, true, tk::argb(0xFF30D158)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    showCollapsed(DashboardData{.battery = batteryAt(c.level, c.charging)});
    tester_.pumpAndSettle();
    EXPECT_TRUE(shows(c.color));
  }
  // One percent above the last low level, the low-battery colour must be gone.
  showCollapsed(DashboardData{.battery = batteryAt(0.21)});
  tester_.pumpAndSettle();
  EXPECT_FALSE(shows(tk::argb(0xFFFF9F0A)));
}

// -0.5 is the telling case: rounding halves upward would give 0, not -1.
TEST_F(DashboardViewTest, HeaderRoundsDegreesHalfAwayFromZero) {
  const struct {
    double celsius;
    const char* shown;
  } cases[] = {{21.5, "22°"}, {-0.5, "-1°"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.celsius);
    showExpanded(DashboardData{.weather = WeatherSnapshot{.temperatureCelsius = c.celsius},
                               .tasks = {callTask(now())}});
    tester_.pumpAndSettle();
    EXPECT_TRUE(tester_.hasText(c.shown));
  }
}

// The timer leads, and the three downloads share the deck, one to a page, starting with
// download:3. Going back from that first page must wrap to the last, download:1.
TEST_F(DashboardViewTest, ExpandedDeckPagesAndWrapsBackwards) {
  int autoCollapses = 0;
  // Copies the shared no-op actions before replacing one callback, so the common instance stays
  // untouched.
  auto actions = std::make_shared<DashboardActions>(*DashboardActions::none());
  actions->startAutoCollapse = [&] { ++autoCollapses; };
  const auto data = DashboardData{.tasks = {timerTask(now(), 30s), fakeTask("download:1", Kind::download, 1),
                                            fakeTask("download:2", Kind::download, 2),
                                            fakeTask("download:3", Kind::download, 3)},
                                  .actions = actions};
  showExpanded(data);
  tester_.pumpAndSettle();
  ASSERT_NE(tester_.find(tk::Key("download:3")), nullptr);
  // The deck sits 6 pt in; the second slot beside the switcher.
  EXPECT_EQ(tester_.rectOf(tester_.find(tk::Key("download:3"))), QRectF(6, 90, 278, 40));

  // Previous from the first of three pages shows the last.
  tester_.drag({140, 110}, {80, 0}, 3, 16ms);
  tester_.pumpAndSettle();
  // The whole drag must start the auto-collapse once, not once for each movement.
  EXPECT_EQ(autoCollapses, 1);
  EXPECT_TRUE(tester_.hasSemanticsLabel("2 more tasks. Show next."));
  EXPECT_NE(tester_.find(tk::Key("download:1")), nullptr);
  // The page that arrives must come to rest at the same left inset as the one it replaced.
  EXPECT_EQ(tester_.rectOf(tester_.find(tk::Key("download:1"))).left(), 6);
}

TEST(DashboardActivityTest, DescribesTheDashboard) {
  const auto activity = buildDashboardActivity(DashboardData{.battery = batteryAt(0.5)});
  EXPECT_EQ(activity.id, "dashboard");
  EXPECT_EQ(activity.priority, ActivityPriority::dashboard);
  EXPECT_TRUE(activity.expandable);
  EXPECT_TRUE(activity.showsHoldCue);
  // Neither a lifetime nor a morph builder is set, so the activity carries no expiry of its own.
  EXPECT_FALSE(activity.lifetime);
  EXPECT_FALSE(activity.morphBuilder);
}

TEST(DashboardActivityTest, ShownByTheShellCollapsedThenExpanded) {
  tk::ManualScheduler scheduler(localInstant(2026, 5, 4, 9, 5, 0));
  testing::ShellTestHost host(scheduler);
  tk::ViewTester tester(scheduler);
  tester.pumpView(tk::make<OrbelShell>(), {253, 41});
  // The tree has to be built before the shell core can be looked up in it on the next line.
  tester.pump(1ms);
  auto* shell = findShellCore(*tester.root().rootElement());
  ASSERT_NE(shell, nullptr);
  const auto data = DashboardData{.battery = batteryAt(0.8),
                                  .tasks = {timerTask(scheduler.now(), 45s), callTask(scheduler.now()),
                                            fakeTask("download:1", Kind::download)}};
  shell->stack().registerActivity(buildDashboardActivity(data));
  // The timer ticks on, so the frames never settle: wait out the motion instead.
  tester.pump(1s);
  EXPECT_NE(tester.find(tk::Key("clock-collapsed")), nullptr);

  shell->lifecycle().handleTap();
  // The test resizes the view itself after the tap, giving the expanded face the same 360 by 136
  // area as in the tests above.
  tester.setSize({360, 136});
  tester.pump(1s);
  ASSERT_EQ(shell->lifecycle().state(), LifecycleState::expanded);
  // Of three tasks the timer leads and one fills the deck's visible page, which leaves one.
  EXPECT_TRUE(tester.hasSemanticsLabel("1 more task. Show next."));
  EXPECT_NE(tester.find(tk::Key("clock-tile")), nullptr);
  EXPECT_TRUE(tester.hasSemanticsLabel("Battery 80 percent, On battery."));
  // Replaces the shell with an empty box while the host and scheduler still exist; the shell
  // pointer must not be used after this.
  tester.pumpView(tk::SizedBox::shrink(), {253, 41});
}

}  // namespace
}  // namespace ui

/*
 * Pins down when the hold cue's line shows and how it looks, first on HoldCueClock alone and then
 * in the painted pixels of the HoldCue view. A clock test sets a deadline relative to the manual
 * scheduler's time, advances that time and reads line(), which is empty when nothing should be
 * drawn. To hold the cue, a test copies the clock's config, sets held and passes it back to
 * update().
 */
#include <gtest/gtest.h>

#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "ui/shell/surface/hold_cue.h"
#include "ui/shell/surface/hold_cue_clock.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// FrameScheduler is one instance shared by the process, so it is reset on both sides of a test to
// keep frames from reaching the next one. scheduler_ must stay declared before scoped_, which is
// built from it.
class HoldCueClockTest : public ::testing::Test {
 protected:
  HoldCueClockTest() : scoped_(scheduler_) { tk::FrameScheduler::instance().reset(); }
  ~HoldCueClockTest() override { tk::FrameScheduler::instance().reset(); }

  std::unique_ptr<HoldCueClock> makeClock(HoldCueConfig config) {
    // The callback counts window openings in the fixture, so a second clock in the same test adds
    // to the same count.
    return std::make_unique<HoldCueClock>(std::move(config), [this] { ++windowOpenings_; });
  }
  HoldCueConfig config(tk::Duration untilDeadline, std::optional<tk::Duration> span = std::nullopt,
                       HoldCueStyle style = HoldCueStyle::standard()) {
    // The deadline is fixed at the time of this call, so a config made after an advance starts a
    // fresh countdown. With no span given, the standard style drains over 2 s.
    return HoldCueConfig{scheduler_.now() + untilDeadline, false, span, style};
  }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  int windowOpenings_{0};
};

TEST_F(HoldCueClockTest, ThreeSecondAlertDrainsOverItsWholeLifetime) {
  auto clock = makeClock(config(3s, 3s));
  EXPECT_FALSE(clock->line(false, false)) << "fades in from nothing";
  scheduler_.advance(100ms);
  auto start = clock->line(false, false);
  ASSERT_TRUE(start);
  EXPECT_NEAR(start->scaleX, 1.0 - 0.1 / 3, 0.01);
  EXPECT_NEAR(start->alpha, 0.1, 0.02) << "half way through the 200 ms fade-in";
  EXPECT_DOUBLE_EQ(start->width, 52.0);

  scheduler_.advance(1400ms);
  auto middle = clock->line(false, false);
  ASSERT_TRUE(middle);
  EXPECT_NEAR(middle->scaleX, 0.5, 0.02);
  EXPECT_NEAR(middle->alpha, 0.2, 1e-9);

  // 100 + 1400 + 1520 = 3020 ms, just past the 3 s deadline.
  scheduler_.advance(1520ms);
  EXPECT_FALSE(clock->line(true, false)) << "drained away at the deadline";
}

// A cue that starts inside its span (an alert uncovered with 1 s left of a
// 2 s span) joins the drain where a full span would be, and reaches zero at
// the deadline, not before.
TEST_F(HoldCueClockTest, LateStartDrainsAtTheRateOfAFullSpanUntilTheDeadline) {
  auto clock = makeClock(config(1s));
  // 1 s left of a 2 s span is 1 / 2. In the same way 250 ms later gives 750 / 2000 = 0.375, and
  // 900 ms gives 100 / 2000 = 0.05.
  EXPECT_NEAR(clock->drain()->value(), 0.5, 1e-9);
  struct Probe {
    tk::Duration at;  // since the start
    double scaleX;
  };
  tk::Duration elapsed{0};
  for (const Probe p : {Probe{250ms, 0.375}, Probe{500ms, 0.25}, Probe{900ms, 0.05}}) {
    scheduler_.advance(p.at - elapsed);
    elapsed = p.at;
    auto line = clock->line(false, false);
    ASSERT_TRUE(line) << "still draining at " << p.at.count();
    EXPECT_NEAR(line->scaleX, p.scaleX, 0.01) << p.at.count();
  }
  scheduler_.advance(120ms);
  EXPECT_FALSE(clock->line(false, false)) << "gone at the deadline";
}

TEST_F(HoldCueClockTest, FiveSecondCardShowsTheLineOnlyInItsLastTwoSeconds) {
  auto clock = makeClock(config(5s));
  EXPECT_FALSE(clock->line(false, false));
  // The window opens at 5 s − 2 s = 3 s. One millisecond earlier there is neither a line nor a
  // callback; the next millisecond opens it once and starts the drain from full.
  scheduler_.advance(2999ms);
  EXPECT_FALSE(clock->line(false, false));
  EXPECT_EQ(windowOpenings_, 0);
  scheduler_.advance(1ms);
  EXPECT_EQ(windowOpenings_, 1);
  EXPECT_TRUE(clock->drain()->isRunning());
  EXPECT_NEAR(clock->drain()->value(), 1.0, 0.01);
  scheduler_.advance(1s);
  EXPECT_NEAR(clock->line(false, false)->scaleX, 0.5, 0.02);
  EXPECT_NEAR(clock->line(false, false)->alpha, 0.2, 1e-9);
}

TEST_F(HoldCueClockTest, PastDeadlineShowsNothingUnlessHeld) {
  auto clock = makeClock(config(-1s));
  EXPECT_FALSE(clock->line(false, false));
  // Only held changes. The deadline stays 1 s in the past, so this shows that a hold outranks an
  // expired deadline.
  HoldCueConfig held = clock->config();
  held.held = true;
  clock->update(held);
  auto line = clock->line(false, false);
  ASSERT_TRUE(line);
  EXPECT_DOUBLE_EQ(line->alpha, 0.4);
}

TEST_F(HoldCueClockTest, HoldingStopsTheDrainAndShowsTheBrighterFullLine) {
  auto clock = makeClock(config(2s));
  scheduler_.advance(1s);
  const double drained = clock->drain()->value();
  EXPECT_NEAR(drained, 0.5, 0.02);

  HoldCueConfig held = clock->config();
  held.held = true;
  clock->update(held);
  struct Case {
    bool compact;
    double width;
  };
  for (const Case c : {Case{false, 60.0}, Case{true, 40.0}}) {
    auto line = clock->line(c.compact, false);
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->alpha, 0.4);
    EXPECT_DOUBLE_EQ(line->scaleX, 1.0);
    EXPECT_DOUBLE_EQ(line->width, c.width);
  }
  // This runs 4 s past the deadline: while held, the cue neither drains further nor disappears.
  scheduler_.advance(5s);
  EXPECT_DOUBLE_EQ(clock->drain()->value(), drained) << "the drain stands still while held";
  EXPECT_DOUBLE_EQ(clock->line(false, false)->alpha, 0.4);

  // The shell restarts the countdown when the pointer leaves: a fresh 2 s drain.
  clock->update(config(2s));
  // Checked before any time is advanced: in the standard style the hold drops to 0 at once.
  EXPECT_DOUBLE_EQ(clock->hold()->value(), 0.0);
  scheduler_.advance(1s);
  EXPECT_NEAR(clock->line(false, false)->scaleX, 0.5, 0.02);
}

TEST_F(HoldCueClockTest, CallStyleSpringsIntoTheHeldLook) {
  const HoldCueStyle style = HoldCueStyle::call().withSpan(2s);
  auto clock = makeClock(config(1s, std::nullopt, style));
  HoldCueConfig held = clock->config();
  held.held = true;
  clock->update(held);
  // 17 ms in, the spring is still below its target; 217 ms in, it must rest on it, with the width
  // at 60 × 1.12 = 67.2.
  scheduler_.advance(17ms);
  auto early = clock->line(false, false);
  ASSERT_TRUE(early);
  EXPECT_LT(early->alpha, 0.45);
  scheduler_.advance(200ms);
  auto settled = clock->line(false, false);
  EXPECT_NEAR(settled->alpha, 0.45, 1e-9);
  EXPECT_NEAR(settled->width, 60.0 * 1.12, 1e-9);
}

TEST_F(HoldCueClockTest, ReducedMotionShowsAStillLineFromTheWindowOn) {
  auto clock = makeClock(config(5s));
  EXPECT_FALSE(clock->followsAnimations(true));
  EXPECT_FALSE(clock->line(true, true));
  scheduler_.advance(3s);
  // The view does not follow the drain here; the opening of the window tells it to repaint.
  EXPECT_EQ(windowOpenings_, 1);
  auto line = clock->line(true, true);
  ASSERT_TRUE(line);
  // The scale is full although the drain has begun: under reduced motion the line is either absent
  // or still.
  EXPECT_EQ(*line, (HoldCueLine{0.18, 1.0, 24.0}));

  // The call style keeps its held opacity under reduced motion.
  auto call = makeClock(config(1s, std::nullopt, HoldCueStyle::call().withSpan(2s)));
  HoldCueConfig held = call->config();
  held.held = true;
  call->update(held);
  scheduler_.advance(300ms);
  EXPECT_NEAR(call->line(true, true)->alpha, 0.38, 1e-9);
}

TEST(HoldCueView, StillLineAppearsWhenItsWindowOpensUnderReducedMotion) {
  tk::ViewTester tester;
  // The setting is static and outlives the tester, so the reset at the end keeps it from reaching
  // later tests.
  tk::MotionSettings::setReduceMotion(true);
  const tk::WallTime deadline = tester.scheduler().now() + 5s;
  tester.pumpView(tk::make<HoldCue>(deadline, false, true, std::nullopt, HoldCueStyle::standard()), {253, 41});
  // The bottom centre of the line: 2 points above the edge, 1.5 high.
  const QPointF lineCentre(126.5, 41 - 2 - 0.75);
  EXPECT_EQ(tk::ViewTester::colorAt(tester.paint(), lineCentre).alpha(), 0);
  tester.pump(3s);
  tester.pump();
  EXPECT_NEAR(tk::ViewTester::colorAt(tester.paint(), lineCentre).alphaF(), 0.18, 0.02);
  // The line reaches 12 points to either side of its centre, so 13 points out must be clear.
  EXPECT_EQ(tk::ViewTester::colorAt(tester.paint(), {126.5 + 13, lineCentre.y()}).alpha(), 0) << "24 points wide";
  tk::MotionSettings::reset();
}

}  // namespace
}  // namespace ui

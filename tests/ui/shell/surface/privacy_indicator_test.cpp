#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/testing/manual_scheduler.h"
#include "ui/shell/surface/privacy_indicator.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// What the pill shows of one source at a moment.
enum class Dot { hidden, moving, shown };

std::ostream& operator<<(std::ostream& os, Dot dot) {
  return os << (dot == Dot::hidden ? "hidden" : dot == Dot::moving ? "moving" : "shown");
}

// One row of a time table: at `atMs` either feed the controller or look.
struct Step {
  enum class Do { on, off, release, look } action;
  int atMs;
  bool banner{false};  // for look: the banner is on the stack
  Dot dot{Dot::hidden};
};

Step on(int ms) { return {Step::Do::on, ms}; }
Step off(int ms) { return {Step::Do::off, ms}; }
Step release(int ms) { return {Step::Do::release, ms}; }
Step look(int ms, bool banner, Dot dot) { return {Step::Do::look, ms, banner, dot}; }

struct TimeTable {
  std::string name;
  tk::Duration momentaryWithin;
  std::vector<Step> steps;
};

class PrivacyIndicatorTest : public ::testing::TestWithParam<TimeTable> {
 protected:
  PrivacyIndicatorTest() : scoped_(scheduler_), stack_(scheduler_) { tk::FrameScheduler::instance().reset(); }
  ~PrivacyIndicatorTest() override { tk::FrameScheduler::instance().reset(); }

  static Activity banner() {
    Activity a;
    a.id = "camera-activity";
    a.priority = ActivityPriority::alert;
    a.expandable = false;
    return a;
  }

  Dot dot(const PrivacyIndicatorController& c) const {
    const double v = c.dot()->value();
    return v <= 0 ? Dot::hidden : v >= 1 ? Dot::shown : Dot::moving;
  }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
  ActivityStack stack_;
};

TEST_P(PrivacyIndicatorTest, FollowsItsTimeTable) {
  const TimeTable& table = GetParam();
  PrivacyIndicatorController controller("camera-activity", banner, stack_, tk::TickerProvider::standard(),
                                        table.momentaryWithin, scheduler_);
  int nowMs = 0;
  for (const Step& step : table.steps) {
    scheduler_.advance(tk::milliseconds(step.atMs - nowMs));
    nowMs = step.atMs;
    switch (step.action) {
      case Step::Do::on:
        controller.handle(true);
        break;
      case Step::Do::off:
        controller.handle(false);
        break;
      case Step::Do::release:
        controller.release();
        break;
      case Step::Do::look:
        EXPECT_EQ(stack_.contains("camera-activity"), step.banner) << "banner at " << nowMs << " ms";
        EXPECT_EQ(dot(controller), step.dot) << "dot at " << nowMs << " ms";
        break;
    }
  }
}

constexpr tk::Duration kNone = tk::Duration::zero();
constexpr tk::Duration kMomentary = tk::milliseconds(400);

INSTANTIATE_TEST_SUITE_P(
    Uses, PrivacyIndicatorTest,
    ::testing::Values(
        // The banner for 5 s, then the dot for as long as the use lasts; then it fades.
        TimeTable{"OnFor20s",
                  kNone,
                  {on(0), look(1, true, Dot::hidden), look(4999, true, Dot::hidden), look(5000, false, Dot::hidden),
                   look(5450, false, Dot::moving), look(5950, false, Dot::shown), look(19999, false, Dot::shown), off(20000),
                   look(20450, false, Dot::moving), look(20950, false, Dot::hidden)}},
        // A use that ends during the banner: banner until 5 s, the dot from 5 s to 7 s.
        TimeTable{"OnFor3s",
                  kNone,
                  {on(0), off(3000), look(4999, true, Dot::hidden), look(5000, false, Dot::hidden),
                   look(6950, false, Dot::shown), look(7450, false, Dot::moving), look(7950, false, Dot::hidden)}},
        // A flash of screen recording: the banner stays 12 s after the end, then the dot 2 s.
        TimeTable{"MomentaryUse",
                  kMomentary,
                  {on(0), off(100), look(5000, true, Dot::hidden), look(12099, true, Dot::hidden),
                   look(12100, false, Dot::hidden), look(14050, false, Dot::shown), look(15050, false, Dot::hidden)}},
        // A screenshot releases the lingering banner at once; the dot still shows 2 s.
        TimeTable{"MomentaryUseReleased",
                  kMomentary,
                  {on(0), off(100), release(3000), look(3000, false, Dot::hidden), look(4950, false, Dot::shown),
                   look(5950, false, Dot::hidden), look(12200, false, Dot::hidden)}},
        // A use longer than the momentary window is an ordinary short use.
        TimeTable{"UseJustPastTheMomentaryWindow",
                  kMomentary,
                  {on(0), off(400), look(4999, true, Dot::hidden), look(6950, false, Dot::shown),
                   look(7950, false, Dot::hidden)}},
        // Release does nothing unless the banner lingers.
        TimeTable{"ReleaseOfAnOrdinaryBanner",
                  kMomentary,
                  {on(0), release(1000), off(3000), release(4000), look(4999, true, Dot::hidden),
                   look(6950, false, Dot::shown)}},
        // A repeated true neither restarts the banner nor hides the dot.
        TimeTable{"RepeatedTrue",
                  kNone,
                  {on(0), on(2000), look(4999, true, Dot::hidden), look(5000, false, Dot::hidden), on(6000),
                   look(6000, false, Dot::shown), on(9000), look(9000, false, Dot::shown)}},
        // A false without a use changes nothing.
        TimeTable{"FalseWhileIdle", kNone, {off(0), look(1, false, Dot::hidden), look(10000, false, Dot::hidden)}}),
    [](const ::testing::TestParamInfo<TimeTable>& info) { return info.param.name; });

TEST(PrivacyIndicatorDisposeTest, NoTimerActsAfterDispose) {
  tk::ManualScheduler scheduler;
  tk::ScopedScheduler scoped(scheduler);
  ActivityStack stack(scheduler);
  auto build = [] {
    Activity a;
    a.id = "microphone-activity";
    a.priority = ActivityPriority::alert;
    return a;
  };
  PrivacyIndicatorController controller("microphone-activity", build, stack, tk::TickerProvider::standard(),
                                        kMomentary, scheduler);
  controller.handle(true);
  controller.handle(false);
  controller.dispose();
  stack.remove("microphone-activity");
  scheduler.advance(60s);
  controller.handle(true);
  controller.release();
  scheduler.advance(60s);
  EXPECT_FALSE(stack.contains("microphone-activity"));
  EXPECT_EQ(controller.dot()->value(), 0.0);
}

}  // namespace
}  // namespace ui

#include <gtest/gtest.h>

#include <QPainter>
#include <map>

#include "tests/ui/shell_test_host.h"
#include "toolkit/motion/curves.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/testing/view_tester.h"
#include "ui/shell/surface/hold_cue.h"
#include "ui/shell/orbel_shell.h"
#include "ui/shell/surface/perimeter_timer.h"
#include "ui/shell/shell_core.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::ShellTestHost;

// An activity whose content is a 40 by 20 bar of `color` at the top centre of the pill.
Activity barActivity(const std::string& id, ActivityPriority priority, QColor color,
                     std::optional<tk::Duration> lifetime = std::nullopt) {
  Activity a;
  a.id = id;
  a.priority = priority;
  a.lifetime = lifetime;
  auto bar = [color](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<tk::Align>(tk::Alignment::topCenter(),
                               tk::make<tk::SizedBox>(40.0, 20.0, tk::make<tk::ColoredBox>(color)));
  };
  a.collapsedBuilder = bar;
  a.expandedBuilder = bar;
  return a;
}

// Content that counts the states it creates, by name, so a test can tell
// whether a change of the tree kept the content or built it anew.
class CountedContent final : public tk::StatefulView {
 public:
  CountedContent(std::string name, std::map<std::string, int>* created) : name(std::move(name)), created(created) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  std::string name;
  std::map<std::string, int>* created;
};

class CountedContentState final : public tk::State<CountedContent> {
 public:
  void initState() override { ++(*view().created)[view().name]; }
  tk::ViewPtr build(tk::BuildContext&) override {
    return tk::make<tk::Align>(tk::Alignment::topCenter(),
                               tk::make<tk::SizedBox>(40.0, 20.0, tk::make<tk::ColoredBox>(Qt::blue)));
  }
};

std::unique_ptr<tk::StateBase> CountedContent::createState() const { return std::make_unique<CountedContentState>(); }

// An activity whose collapsed and expanded content count their states as
// "<id> collapsed" and "<id> expanded".
Activity countedActivity(const std::string& id, ActivityPriority priority, std::map<std::string, int>& created,
                         std::optional<tk::Duration> lifetime = std::nullopt) {
  Activity a;
  a.id = id;
  a.priority = priority;
  a.lifetime = lifetime;
  a.collapsedBuilder = [id, &created](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<CountedContent>(id + " collapsed", &created);
  };
  a.expandedBuilder = [id, &created](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<CountedContent>(id + " expanded", &created);
  };
  return a;
}

class ShellSurfaceTest : public ::testing::Test {
 protected:
  ShellSurfaceTest() : host_(scheduler_), tester_(scheduler_) {
    tk::MotionSettings::setReduceMotion(false);
    tester_.pumpView(tk::make<OrbelShell>(), {253, 41});
    tester_.pump(1ms);
    shell_ = findShellCore(*tester_.root().rootElement());
  }
  ~ShellSurfaceTest() override {
    // Unmount the shell while the tester's tree still stands, so it tears down
    // as it does when the application replaces its screen.
    tester_.pumpView(tk::SizedBox::shrink(), {253, 41});
    tk::MotionSettings::reset();
  }

  QColor at(QPointF p) { return tk::ViewTester::colorAt(tester_.paint(), p); }
  // The mean row of the pixels of `color` in the pill's image, or -1 when none shows.
  double centroidRow(QColor color) {
    const QImage image = tester_.paint();
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const double match = color == Qt::red ? c.redF() : c.blueF();
        if (match > 0.2 && (color == Qt::red ? c.blueF() : c.redF()) < 0.1) {
          sum += y * match;
          weight += match;
        }
      }
    return weight > 0 ? sum / weight : -1;
  }

  tk::ManualScheduler scheduler_;
  ShellTestHost host_;
  tk::ViewTester tester_;
  ShellCore* shell_{nullptr};
};

TEST_F(ShellSurfaceTest, CollapsedPillIsABlackFullyRoundedPill) {
  ASSERT_TRUE(shell_);
  EXPECT_EQ(at({126, 20}), QColor(Qt::black));
  EXPECT_EQ(at({1, 20}), QColor(Qt::black)) << "the round end reaches the edge at mid-height";
  EXPECT_EQ(at({2, 2}).alpha(), 0) << "the corners are cut by the 20.5 radius";
  EXPECT_EQ(at({250, 38}).alpha(), 0);
  EXPECT_EQ(at({20, 1}), QColor(Qt::black));
}

TEST_F(ShellSurfaceTest, ExpandedCardHasCornersOf24) {
  shell_->lifecycle().handleTap();
  tester_.setSize({360, 136});
  tester_.pumpAndSettle();
  ASSERT_EQ(shell_->lifecycle().state(), LifecycleState::expanded);
  EXPECT_EQ(at({180, 68}), QColor(Qt::black));
  EXPECT_EQ(at({2, 2}).alpha(), 0);
  EXPECT_EQ(at({1, 68}), QColor(Qt::black)) << "straight sides below the corner";
  EXPECT_EQ(at({8, 8}), QColor(Qt::black));
  EXPECT_EQ(at({357, 133}).alpha(), 0);
}

TEST_F(ShellSurfaceTest, RingingActivityShowsTheDarkRedSurfaceAndNoHoldCue) {
  shell_->stack().registerActivity(barActivity("timer-ringing", ActivityPriority::ringingEvent, Qt::blue, 3s));
  tester_.pump(300ms);
  EXPECT_EQ(at({126, 35}), QColor::fromRgba(0xFF150A0A));
  const QColor edge = at({126, 40.5});
  EXPECT_GT(edge.red(), 0x90) << "red border along the edge";
  EXPECT_LT(edge.green(), 0x40);
  EXPECT_EQ(tester_.findOfType<HoldCue>(), nullptr);

  shell_->stack().registerActivity(barActivity("wifi-connection-1", ActivityPriority::alert, Qt::blue, 3s));
  shell_->stack().remove("timer-ringing");
  tester_.pump(300ms);
  EXPECT_EQ(at({126, 35}), QColor(Qt::black));
  EXPECT_NE(tester_.findOfType<HoldCue>(), nullptr);
}

TEST_F(ShellSurfaceTest, AlertCoversNowPlayingAndUncoversItOnExpiry) {
  shell_->stack().registerActivity(barActivity("now-playing", ActivityPriority::clock, Qt::red));
  tester_.pump(400ms);
  const double rest = centroidRow(Qt::red);
  ASSERT_NEAR(rest, 9.5, 0.5);

  shell_->stack().registerActivity(barActivity("wifi-connection-1", ActivityPriority::alert, Qt::blue, 3s));
  tester_.pump(180ms);
  const double falling = centroidRow(Qt::blue);
  ASSERT_GE(falling, 0);
  EXPECT_LT(falling, rest - 1) << "the alert drops in from above";
  EXPECT_LT(centroidRow(Qt::red), 0) << "now playing has sunk away";
  tester_.pump(300ms);
  EXPECT_NEAR(centroidRow(Qt::blue), rest, 0.5);

  // The alert has been on top for 480 ms of its 3 s.
  tester_.pump(2520ms);
  tester_.pump(180ms);
  ASSERT_EQ(shell_->stack().top()->id, "now-playing");
  const double rising = centroidRow(Qt::red);
  ASSERT_GE(rising, 0);
  EXPECT_GT(rising, rest + 0.5) << "now playing rises back from below";
  tester_.pump(400ms);
  EXPECT_NEAR(centroidRow(Qt::red), rest, 0.5);
}

// The sequential fade: the old top rises away within 140 ms before the new
// one settles from above. A cover would sink the old top; an uncover would
// raise the new one from below.
TEST_F(ShellSurfaceTest, EqualPrioritiesAndEverySwapUnderReducedMotionFadeInSequence) {
  struct Case {
    const char* name;
    ActivityPriority oldPriority;
    bool reducedMotion;
  };
  const Case cases[] = {
      {"two alerts", ActivityPriority::alert, false},
      {"an alert over now playing, motion reduced", ActivityPriority::clock, true},
      {"an alert uncovered by a more urgent top, motion reduced", ActivityPriority::call, true},
  };
  for (const Case& c : cases) {
    tk::MotionSettings::setReduceMotion(c.reducedMotion);
    shell_->stack().registerActivity(barActivity("old", c.oldPriority, Qt::red));
    tester_.pump(400ms);
    const double rest = centroidRow(Qt::red);
    ASSERT_NEAR(rest, 9.5, 0.5) << c.name;

    shell_->stack().registerActivity(barActivity("new", ActivityPriority::alert, Qt::blue));
    shell_->stack().remove("old");
    tester_.pump(100ms);
    EXPECT_LT(centroidRow(Qt::blue), 0) << c.name << ": the new top waits for the old to leave";
    const double leaving = centroidRow(Qt::red);
    ASSERT_GE(leaving, 0) << c.name;
    EXPECT_LT(leaving, rest - 1) << c.name << ": the old top rises away";
    tester_.pump(100ms);
    const double arriving = centroidRow(Qt::blue);
    ASSERT_GE(arriving, 0) << c.name;
    EXPECT_LT(arriving, rest - 1) << c.name << ": the new top settles from above";

    shell_->stack().remove("new");
    tester_.pump(400ms);
  }
}

TEST_F(ShellSurfaceTest, RegisteringTheSameTopAgainRefreshesInPlace) {
  shell_->stack().registerActivity(barActivity("downloads", ActivityPriority::alert, Qt::red));
  tester_.pump(400ms);
  shell_->stack().registerActivity(barActivity("downloads", ActivityPriority::alert, Qt::blue));
  tester_.pump(17ms);
  EXPECT_NEAR(centroidRow(Qt::blue), 9.5, 0.5) << "no swap motion";
  EXPECT_LT(centroidRow(Qt::red), 0);
}

// Frame by frame through a whole swap, the leaving content keeps the state it
// had and the arriving one creates its state once, whatever the motion.
TEST_F(ShellSurfaceTest, ASwapCreatesEachContentStateOnce) {
  struct Case {
    const char* name;
    ActivityPriority oldPriority, newPriority;
    bool removeOld;
  };
  const Case cases[] = {
      {"the sequential fade", ActivityPriority::alert, ActivityPriority::alert, true},
      {"a cover", ActivityPriority::clock, ActivityPriority::alert, false},
      {"an uncover", ActivityPriority::alert, ActivityPriority::clock, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, int> created;
    shell_->stack().registerActivity(countedActivity("old", c.oldPriority, created));
    tester_.pump(400ms);
    shell_->stack().registerActivity(countedActivity("new", c.newPriority, created));
    if (c.removeOld) shell_->stack().remove("old");
    for (int frame = 0; frame < 30; ++frame) tester_.pump(16ms);
    ASSERT_EQ(shell_->stack().top()->id, "new");
    EXPECT_EQ(created, (std::map<std::string, int>{{"old collapsed", 1}, {"new collapsed", 1}}));
    shell_->stack().remove("new");
    shell_->stack().remove("old");
    tester_.pump(400ms);
  }
}

// Expanding by a tap and collapsing by hand acknowledge an activity with a
// lifetime and nudge its content; the nudge moves the content it has and
// creates none.
TEST_F(ShellSurfaceTest, TheNudgeOfAnAcknowledgedAlertCreatesNoContent) {
  std::map<std::string, int> created;
  shell_->stack().registerActivity(countedActivity("wifi-connection-1", ActivityPriority::alert, created, 30s));
  tester_.pump(400ms);
  struct Step {
    const char* name;
    void (ShellLifecycle::*act)();
    QSizeF size;
    LifecycleState settled;
    int collapsedCreated, expandedCreated;
  };
  const Step steps[] = {
      {"a tap expands: the expanded content appears once", &ShellLifecycle::handleTap, {360, 136},
       LifecycleState::expanded, 1, 1},
      {"collapsing by hand: only the collapsed content comes back", &ShellLifecycle::handleOutsideClick, {253, 41},
       LifecycleState::collapsed, 2, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int acknowledgements = shell_->lifecycle().alertAcknowledgements();
    (shell_->lifecycle().*step.act)();
    tester_.setSize(step.size);
    for (int frame = 0; frame < 40; ++frame) tester_.pump(16ms);
    ASSERT_EQ(shell_->lifecycle().state(), step.settled);
    EXPECT_EQ(shell_->lifecycle().alertAcknowledgements(), acknowledgements + 1);
    EXPECT_EQ(created, (std::map<std::string, int>{{"wifi-connection-1 collapsed", step.collapsedCreated},
                                                   {"wifi-connection-1 expanded", step.expandedCreated}}));
  }
}

// The ringing border's opacity as a person sees it: how much of the red
// border (at its compact alpha of 0.6) shows over the surface next to it.
double ringingBorderOpacity(const QImage& image) {
  const QColor edge = tk::ViewTester::colorAt(image, {60, 0.5});
  const QColor surface = tk::ViewTester::colorAt(image, {60, 8});
  return (edge.redF() - surface.redF()) / (1 - surface.redF()) / 0.6;
}

// The border fades in over 220 ms (ease-out cubic) as a ringing activity
// comes to the top and out as it leaves, whatever overlays come and go
// beside it. The fade starts on the frame after the change.
TEST_F(ShellSurfaceTest, TheRingingBorderFadesInAndOut) {
  struct Case {
    const char* name;
    std::optional<bool> previousShowsHoldCue;  // none: the pill was empty
  };
  const Case cases[] = {
      {"over an activity with the hold cue", true},
      {"over an activity without it", false},
      {"on an empty pill", std::nullopt},
  };
  constexpr double kFrameMs = 16, kFadeMs = 220;
  const auto eased = [&](double ms) { return tk::Curves::easeOutCubic->transform(std::clamp(ms / kFadeMs, 0.0, 1.0)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.previousShowsHoldCue) {
      Activity previous = barActivity("wifi-connection-1", ActivityPriority::alert, Qt::blue, 30s);
      previous.showsHoldCue = *c.previousShowsHoldCue;
      shell_->stack().registerActivity(previous);
      tester_.pump(400ms);
    }
    EXPECT_NEAR(ringingBorderOpacity(tester_.paint()), 0, 0.02);
    shell_->stack().registerActivity(barActivity("timer-ringing", ActivityPriority::ringingEvent, Qt::blue));
    for (double ms = kFrameMs; ms <= 320; ms += kFrameMs) {
      tester_.pump(16ms);
      const double opacity = ringingBorderOpacity(tester_.paint());
      EXPECT_GE(opacity, eased(ms - 2 * kFrameMs) - 0.03) << ms << " ms in";
      EXPECT_LE(opacity, eased(ms) + 0.03) << ms << " ms in";
    }
    shell_->stack().remove("timer-ringing");
    for (double ms = kFrameMs; ms <= 320; ms += kFrameMs) {
      tester_.pump(16ms);
      const double opacity = ringingBorderOpacity(tester_.paint());
      EXPECT_LE(opacity, 1 - eased(ms - 2 * kFrameMs) + 0.03) << ms << " ms out";
      EXPECT_GE(opacity, 1 - eased(ms) - 0.03) << ms << " ms out";
    }
    shell_->stack().remove("wifi-connection-1");
    tester_.pump(400ms);
  }
}

TEST_F(ShellSurfaceTest, ScreenshotWithALifetimeGetsThePerimeterTimer) {
  shell_->stack().registerActivity(barActivity("screenshot", ActivityPriority::screenshot, Qt::blue, 30s));
  tester_.pump(300ms);
  EXPECT_NE(tester_.findOfType<PerimeterTimer>(), nullptr);
  EXPECT_GT(at({126, 37.5}).red(), 0x40) << "the stroke along the bottom";
}

// Content that counts how often it is painted.
class CountingBar final : public tk::CustomPainter {
 public:
  explicit CountingBar(int* paints) : paints_(paints) {}
  void paint(QPainter& painter, QSizeF size) const override {
    ++*paints_;
    painter.fillRect(QRectF(QPointF(), size), Qt::blue);
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const CountingBar&>(old).paints_ != paints_;
  }

 private:
  int* paints_;
};

TEST_F(ShellSurfaceTest, AFrameInWhichOnlyThePerimeterTimerMovesRepaintsOnlyIt) {
  int contentPaints = 0;
  Activity screenshot = barActivity("screenshot", ActivityPriority::screenshot, Qt::blue, 30s);
  const auto bar = [&contentPaints](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
    return tk::make<tk::Align>(tk::Alignment::topCenter(),
                               tk::make<tk::CustomPaint>(std::make_shared<CountingBar>(&contentPaints), nullptr,
                                                         QSizeF(40, 20)));
  };
  screenshot.collapsedBuilder = bar;
  screenshot.expandedBuilder = bar;
  shell_->stack().registerActivity(screenshot);
  tester_.pump(1s);  // the swap has settled; the timer runs on
  tester_.paint(2.0);
  tester_.paint(2.0);
  const int settled = contentPaints;
  for (int frame = 0; frame < 5; ++frame) {
    tester_.pump(16ms);
    ASSERT_TRUE(tester_.hasScheduledFrame());
    // Only repaint boundaries changed: a rectangle, not the whole view.
    EXPECT_FALSE(tester_.root().damagedRect().isEmpty());
    tester_.paint(2.0);
  }
  EXPECT_EQ(contentPaints, settled);
}

}  // namespace
}  // namespace ui

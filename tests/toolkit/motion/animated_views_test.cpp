#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"

namespace tk {
namespace {

ViewPtr box(QColor color, double side = 40) { return make<SizedBox>(side, side, make<ColoredBox>(color)); }

// ---- AnimatedSwitcher ----

class SwitcherTest : public ::testing::Test {
 protected:
  // Shows a switcher of duration_ over a Text keyed by its text, and records,
  // for each text, whether the builder last saw it incoming.
  void show(const QString& text, Key key = {}) {
    auto child = makeKeyed<Text>(key.isNull() ? Key(text) : key, text);
    tester_.pumpView(make<AnimatedSwitcher>(child, duration_,
                                            [this](const ViewPtr& c, const AnimationPtr<double>& a, bool incoming) {
                                              incoming_[static_cast<const Text&>(*c).text] = incoming;
                                              return AnimatedSwitcher::fadeTransition(c, a, incoming);
                                            }));
  }
  std::vector<QString> shownTexts() const {
    std::vector<QString> texts;
    for (Element* e : tester_.findAllOfType<Text>()) texts.push_back(static_cast<const Text&>(*e->view()).text);
    return texts;
  }

  ViewTester tester_;
  Duration duration_{milliseconds(100)};
  std::map<QString, bool> incoming_;
};

TEST_F(SwitcherTest, TheFirstChildAppearsWithoutAnimation) {
  show("a");
  EXPECT_FALSE(tester_.hasScheduledFrame());
  EXPECT_EQ(shownTexts(), std::vector<QString>{"a"});
}

TEST_F(SwitcherTest, RapidChangesKeepEveryOutgoingChildUntilItsAnimationEnds) {
  duration_ = milliseconds(300);
  show("a");
  tester_.pump(milliseconds(50));
  show("b");
  tester_.pump(milliseconds(50));
  show("c");
  tester_.pump(milliseconds(20));
  show("d");
  EXPECT_EQ(shownTexts(), (std::vector<QString>{"a", "b", "c", "d"}));
  EXPECT_FALSE(incoming_["a"]);
  EXPECT_FALSE(incoming_["b"]);
  EXPECT_FALSE(incoming_["c"]);
  EXPECT_TRUE(incoming_["d"]);
  // "b" and "c" had come in only part way and leave from there, quickly; "a"
  // leaves from fully shown and takes the whole 300 ms.
  tester_.pump(milliseconds(60));
  EXPECT_EQ(shownTexts(), (std::vector<QString>{"a", "d"}));
  tester_.pump(milliseconds(200));
  EXPECT_EQ(shownTexts(), std::vector<QString>{"d"});
  EXPECT_TRUE(tester_.pumpAndSettle());
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

TEST_F(SwitcherTest, TheSameKeyUpdatesInPlace) {
  show("one", Key("k"));
  show("two", Key("k"));
  EXPECT_EQ(shownTexts(), std::vector<QString>{"two"});
  tester_.pump();
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

// ---- Implicit animations ----

TEST(ImplicitAnimationsTest, ScaleShrinksAndGrowsOverItsOwnDurations) {
  ViewTester tester;
  const auto show = [&](double scale) {
    tester.pumpView(make<Center>(make<AnimatedScale>(scale, milliseconds(120), makeKeyed<SizedBox>("box", 100.0, 100.0),
                                                     Curves::linear, milliseconds(80))));
  };
  const auto width = [&] { return tester.rectOf(tester.find(Key("box"))).width(); };
  show(1.0);
  EXPECT_DOUBLE_EQ(width(), 100.0);
  show(0.5);
  tester.pump(milliseconds(40));
  EXPECT_GT(width(), 50.0);
  EXPECT_LT(width(), 100.0);
  tester.pump(milliseconds(50));
  EXPECT_DOUBLE_EQ(width(), 50.0);
  show(1.0);
  tester.pump(milliseconds(90));
  EXPECT_LT(width(), 100.0);
  tester.pump(milliseconds(40));
  EXPECT_DOUBLE_EQ(width(), 100.0);
  EXPECT_TRUE(tester.pumpAndSettle());
}

TEST(ImplicitAnimationsTest, ARetargetStartsFromWhereTheValueStands) {
  ViewTester tester;
  const auto show = [&](double opacity) {
    tester.pumpView(make<AnimatedOpacity>(opacity, milliseconds(100), box(Qt::red)), {40, 40});
  };
  const auto alpha = [&] { return ViewTester::colorAt(tester.paint(), {20, 20}).alpha(); };
  show(1.0);
  EXPECT_EQ(alpha(), 255);
  show(0.0);
  tester.pump(milliseconds(50));
  const int halfWay = alpha();
  EXPECT_GT(halfWay, 60);
  EXPECT_LT(halfWay, 200);
  show(1.0);  // turns round: no jump back to 0 or to 1
  EXPECT_NEAR(alpha(), halfWay, 25);
  tester.pump(milliseconds(110));
  EXPECT_EQ(alpha(), 255);
}

// A run turned round by a view that brings another curve (an entrance cut
// short by an exit, and back) goes on from what is on screen: the value is
// never read off the new curve at the old run's progress.
TEST(ImplicitAnimationsTest, ARetargetWithAnotherCurveStartsFromTheValueOnScreen) {
  const CurvePtr enter = std::make_shared<Cubic>(0.16, 1.0, 0.3, 1.0);
  const CurvePtr quickExit = std::make_shared<Cubic>(0.32, 0.0, 0.67, 0.0);
  const CurvePtr gentleExit = std::make_shared<Cubic>(0.45, 0.05, 0.55, 0.95);
  struct Case {
    const char* name;
    double from, to;  // the first run, then the turn back
    CurvePtr firstCurve, secondCurve;
    int firstMs, secondMs, turnAtMs;
  };
  const Case cases[] = {
      {"entrance cut by a quick exit early", 0, 1, enter, quickExit, 240, 100, 30},
      {"entrance cut by a quick exit late", 0, 1, enter, quickExit, 240, 100, 100},
      {"entrance cut by a gentle exit", 0, 1, enter, gentleExit, 280, 360, 90},
      {"exit cut by an entrance", 1, 0, gentleExit, enter, 360, 240, 180},
      {"quick exit cut by an entrance", 1, 0, quickExit, enter, 100, 240, 50},
  };
  // The steepest slope of a curve, sampled.
  const auto steepest = [](const CurvePtr& curve) {
    double slope = 0;
    for (int i = 0; i < 1000; ++i)
      slope = std::max(slope, (curve->transform((i + 1) / 1000.0) - curve->transform(i / 1000.0)) * 1000.0);
    return slope;
  };
  constexpr double kFrameMs = 8.333;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTester tester;
    double shown = -1;
    const auto show = [&](double target, const CurvePtr& curve, int ms) {
      tester.pumpView(make<TweenAnimationBuilder<double>>(
          target, milliseconds(ms),
          [&shown](BuildContext&, const double& v, const ViewPtr&) {
            shown = v;
            return SizedBox::shrink();
          },
          curve));
    };
    // What one frame of either run can carry at most.
    const double maxStep = 1.05 * std::abs(c.to - c.from) * kFrameMs *
                           std::max(steepest(c.firstCurve) / c.firstMs, steepest(c.secondCurve) / c.secondMs);
    show(c.from, c.firstCurve, c.firstMs);
    show(c.to, c.firstCurve, c.firstMs);
    tester.pump(milliseconds(c.turnAtMs));
    double before = shown;
    EXPECT_GT(std::abs(before - c.from), 0.01);  // really mid-run
    EXPECT_GT(std::abs(before - c.to), 0.01);
    show(c.from, c.secondCurve, c.secondMs);
    EXPECT_LE(std::abs(shown - before), maxStep) << "from " << before << " to " << shown;
    for (int frame = 0; frame < 3; ++frame) {
      before = shown;
      tester.pump(std::chrono::microseconds(8333));
      EXPECT_LE(std::abs(shown - before), maxStep) << "from " << before << " to " << shown;
    }
    EXPECT_TRUE(tester.pumpAndSettle());
    EXPECT_DOUBLE_EQ(shown, c.from);
  }
}

TEST(ImplicitAnimationsTest, ColorBoxBlendsToItsNewColour) {
  ViewTester tester;
  const auto show = [&](QColor c) { tester.pumpView(make<AnimatedColorBox>(c, milliseconds(220)), {40, 40}); };
  show(Qt::black);
  show(QColor(200, 0, 0));
  tester.pump(milliseconds(110));
  const QColor mid = ViewTester::colorAt(tester.paint(), {20, 20});
  EXPECT_GT(mid.red(), 40);
  EXPECT_LT(mid.red(), 160);
  tester.pump(milliseconds(120));
  EXPECT_EQ(ViewTester::colorAt(tester.paint(), {20, 20}), QColor(200, 0, 0));
  tester.pump();  // the rebuild asked for by the last tick
  EXPECT_FALSE(tester.hasScheduledFrame());
}

// ---- AnimatedBuilder ----

TEST(AnimatedBuilderTest, FollowsAnAnimationMadeAfreshOnEveryBuild) {
  // Each build wraps the controller in a new curved animation that only the
  // builder holds; the one it replaces must stay usable until the builder
  // has let go of it.
  ViewTester tester;
  auto controller = AnimationController::create(milliseconds(100));
  const auto show = [&] {
    tester.pumpView(make<AnimatedBuilder>(CurvedAnimation::create(controller, Curves::easeIn),
                                          [controller](BuildContext&, const ViewPtr&) {
                                            const double v = controller->value();
                                            return make<Text>(v <= 0 ? "start" : v >= 1 ? "end" : "moving");
                                          }));
  };
  show();
  show();
  controller->forward();
  tester.pump(milliseconds(50));
  EXPECT_TRUE(tester.hasText("moving"));
  show();
  tester.pumpAndSettle();
  EXPECT_TRUE(tester.hasText("end"));
}

}  // namespace
}  // namespace tk

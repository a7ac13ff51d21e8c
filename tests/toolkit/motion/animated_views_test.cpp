#include <gtest/gtest.h>

#include <map>
#include <string>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/implicit_animations.h"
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

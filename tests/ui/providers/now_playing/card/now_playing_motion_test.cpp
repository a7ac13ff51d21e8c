/*
 * Checks the card's animated text, playing indicator and content swap by stepping simulated time
 * and measuring what is on screen at chosen moments. Each fixture mounts one kind of view on a
 * view tester, pumps an exact number of milliseconds and then reads positions, gradient alphas,
 * painted pixels or the list of shown texts. Pure calculations such as scroll times and bar shapes
 * are tested directly, without mounting. Most scenarios also check that no frame stays scheduled
 * once motion ends. The reduced motion setting is shared by the whole process, so the fixtures
 * reset it when they are destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/filter_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "ui/providers/now_playing/card/now_playing_motion.h"

namespace ui {
namespace {

using tk::milliseconds;

const tk::TextStyle kStyle{.size = 14, .color = Qt::white};
const QString kLine = QStringLiteral("A long episode title that needs room");

// ---- MarqueeText ----

// A marquee given `overflow` pixels less than its line needs, with the
// pointer able to rest on it.
class MarqueeTest : public ::testing::Test {
 protected:
  // Reduced motion is a static setting that outlives the tester, so a test that turns it on would
  // otherwise change the ones after it.
  ~MarqueeTest() override { tk::MotionSettings::reset(); }

  // Measures the line with the real font and derives the width from it, so the overflow is exact
  // whichever font is installed. A negative overflow leaves room to spare.
  void mount(double overflow) { mountIn(tk::measureText(kLine, kStyle).width() - overflow, kLine, kStyle); }
  void mountIn(double width, const QString& line, const tk::TextStyle& style) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(),
                                         tk::make<tk::SizedBox>(width, 20.0, tk::make<MarqueeText>(line, style))),
                     {400, 40});
  }
  // How far the line is scrolled to the left.
  double offset() const {
    auto texts = tester_.findAllOfType<tk::Text>();
    return texts.empty() ? -1.0 : -tester_.rectOf(texts.front()).left();
  }
  // The alpha of the line's fade at its two ends, or none without a fade.
  std::optional<std::pair<int, int>> fadeEnds() const {
    const tk::Element* mask = tester_.findOfType<tk::GradientMask>();
    if (!mask) return std::nullopt;
    // The mask's first and last colours carry the fade in their alpha: 255 keeps the text fully
    // visible at that end and 0 fades it out.
    const auto& colors = static_cast<const tk::GradientMask&>(*mask->view()).gradient.colors;
    return std::pair(colors.front().alpha(), colors.back().alpha());
  }
  void hover() {
    tester_.hover({10, 10});
    tester_.pump();
  }
  // The marquee is 20 px high at the top of a 40 px surface, so a pointer at y 35 is outside it
  // whatever its width.
  void leave() {
    tester_.hover({390, 35});
    tester_.pump();
  }

  tk::ViewTester tester_;
};

TEST_F(MarqueeTest, ALineThatFitsOrOverflowsByHalfAPixelNeverScrolls) {
  // Half a pixel too much still counts as fitting, so rounding in the text measurement can't start
  // a scroll. The 3 s wait goes well beyond the 650 ms dwell.
  for (double overflow : {-20.0, 0.0, 0.5}) {
    SCOPED_TRACE(overflow);
    mount(overflow);
    hover();
    tester_.pump(milliseconds(3000));
    EXPECT_EQ(offset(), 0.0);
    EXPECT_FALSE(tester_.hasScheduledFrame());
    EXPECT_FALSE(fadeEnds()) << "no fade";
  }
}

TEST_F(MarqueeTest, ANewWidthTextOrStyleIsFittedAgain) {
  const double roomy = tk::measureText(kLine, kStyle).width() + 20.0;
  const tk::TextStyle larger{.size = 18, .color = Qt::white};
  struct Step {
    const char* what;
    double width;
    QString line;
    tk::TextStyle style;
    bool fades;
  };
  // The steps run in order on one tester, so each checks the change from the step before it,
  // including back to an earlier state. The narrower width is the line plus 20 minus 84, which is
  // 64 px too little.
  const Step steps[] = {
      {"fits", roomy, kLine, kStyle, false},
      {"the same again", roomy, kLine, kStyle, false},
      {"narrower", roomy - 84.0, kLine, kStyle, true},
      {"roomy again", roomy, kLine, kStyle, false},
      {"a longer line", roomy, kLine + " and then some", kStyle, true},
      {"a larger style", roomy, kLine, larger, true},
      {"as at first", roomy, kLine, kStyle, false},
  };
  for (const Step& step : steps) {
    mountIn(step.width, step.line, step.style);
    EXPECT_EQ(fadeEnds().has_value(), step.fades) << step.what;
  }
}

TEST_F(MarqueeTest, TheFadeSitsAtEachEndThatHidesText) {
  mount(64);
  EXPECT_EQ(fadeEnds(), std::pair(255, 0)) << "at rest the end hides text";
  hover();
  // The dwell takes 650 ms and 64 px take 2 s, so this is the middle of the run. Another 1050 ms
  // goes 50 ms past its end but stays within the pause there.
  tester_.pump(milliseconds(650 + 1000));
  EXPECT_EQ(fadeEnds(), std::pair(0, 0)) << "half way both ends hide text";
  tester_.pump(milliseconds(1050));
  EXPECT_EQ(fadeEnds(), std::pair(0, 255)) << "at the end only the start does";
}

TEST_F(MarqueeTest, SixtyFourPixelsScrollOverTwoSecondsAfterTheDwellPauseAndReturn) {
  mount(64);
  hover();
  tester_.pump(milliseconds(640));
  EXPECT_EQ(offset(), 0.0) << "still resting";
  // Brings the clock to 1650 ms after the hover, 1 s into the run. The tolerance of 1.5 px equals
  // about 47 ms at 32 px a second, enough for the steps between frames.
  tester_.pump(milliseconds(10 + 1000));
  EXPECT_NEAR(offset(), 32.0, 1.5) << "half way through the 2 s run";
  tester_.pump(milliseconds(1000 + 20));
  EXPECT_NEAR(offset(), 64.0, 0.01);
  // The clock is now at 3450 ms, 800 ms after the run ended at 2650, and the line must still rest
  // at its end.
  tester_.pump(milliseconds(780));
  EXPECT_NEAR(offset(), 64.0, 0.01) << "pausing at the end";
  tester_.pump(milliseconds(20 + 180));
  // At 3650 ms the line has to be on its way back. The wide bounds only rule out that it still
  // waits or has jumped home, so the easing curve can change freely.
  EXPECT_GT(offset(), 2.0);
  EXPECT_LT(offset(), 62.0);
  tester_.pump(milliseconds(180 + 20));
  EXPECT_EQ(offset(), 0.0) << "back within 360 ms";
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

TEST_F(MarqueeTest, LeavingHalfwayReturnsOver200Ms) {
  mount(64);
  hover();
  tester_.pump(milliseconds(650 + 1000));
  ASSERT_NEAR(offset(), 32.0, 1.5);
  leave();
  tester_.pump(milliseconds(90));
  EXPECT_GT(offset(), 8.0) << "still on its way back";
  // 90 and 130 ms make 220, just past the 200 ms return, so the line must be exactly at 0 by then.
  tester_.pump(milliseconds(130));
  EXPECT_EQ(offset(), 0.0);
}

TEST_F(MarqueeTest, LeavingDuringTheDwellNeverScrolls) {
  mount(64);
  hover();
  tester_.pump(milliseconds(400));
  leave();
  // Had the dwell gone on after the pointer left, the line would have been scrolling for 1750 ms
  // by now and be some 56 px along.
  tester_.pump(milliseconds(2000));
  EXPECT_EQ(offset(), 0.0);
}

TEST(MarqueeScrollDurationTest, ThirtyTwoPixelsASecondWithinBounds) {
  const struct {
    double overflow;
    std::int64_t ms;
  } cases[] = {{5, 300}, {9.6, 300}, {64, 2000}, {100, 3125}, {640, 20000}, {1000, 20000}};
  for (const auto& c : cases) {
    EXPECT_EQ(MarqueeText::scrollDuration(c.overflow), milliseconds(c.ms)) << c.overflow;
  }
}

TEST_F(MarqueeTest, UnderReducedMotionTheLineStaysStillAndShowsAToolTip) {
  // Set before mounting, so the marquee sees the setting from its first build.
  tk::MotionSettings::setReduceMotion(true);
  mount(64);
  hover();
  tester_.pump(milliseconds(640));
  // The tooltip repeats the line in a second Text view, so counting these views shows whether it
  // is open. It appears between 640 and 660 ms, after the same dwell that would otherwise start
  // the scroll.
  EXPECT_EQ(tester_.findAllOfType<tk::Text>().size(), 1u) << "no tooltip yet";
  tester_.pump(milliseconds(20));
  EXPECT_EQ(tester_.findAllOfType<tk::Text>().size(), 2u) << "the whole line in a tooltip";
  tester_.pump(milliseconds(3000));
  EXPECT_EQ(offset(), 0.0);
}

// ---- MorphIndicator ----

TEST(MorphIndicatorBarsTest, HeightsFollowTheLoopWithTheirPhasesAndPeaks) {
  // Height = A·a·(0.5 − 0.5·cos 2π((v − p) mod 1)) + 3, A = 11 − 2t.
  const struct {
    double v, t;
    std::array<double, 4> heights;
  } cases[] = {
      // At v = 0 the first bar rests; the others stand by their phases.
      {0.0, 0.0, {3.0, 3.0 + 11 * 1.0 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.78)),
                  3.0 + 11 * 0.86 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.54)),
                  3.0 + 11 * 0.58 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.86))}},
      // At v = 0.5 the first bar peaks.
      {0.5, 0.0, {3.0 + 11 * 0.72, 3.0 + 11 * 1.0 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.28)),
                  3.0 + 11 * 0.86 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.04)),
                  3.0 + 11 * 0.58 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.36))}},
      // In the card the reach is 9.
      {0.72, 1.0, {3.0 + 9 * 0.72 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.72)), 3.0 + 9 * 1.0,
                   3.0 + 9 * 0.86 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.26)),
                   3.0 + 9 * 0.58 * (0.5 - 0.5 * std::cos(2 * M_PI * 0.58))}},
  };
  for (const auto& c : cases) {
    const auto bars = MorphIndicator::barRects({22, 15}, c.v, c.t, false);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(bars[i].height(), c.heights[i], 1e-9) << "v " << c.v << " bar " << i;
      // Bars grow evenly up and down from the middle of the 15 px box, so their centres stay at
      // 7.5 at every height.
      EXPECT_NEAR(bars[i].center().y(), 7.5, 1e-9);
    }
  }
}

TEST(MorphIndicatorBarsTest, WidthGapAndColourMorphWithTheCard) {
  const auto pill = MorphIndicator::barRects({22, 15}, 0.3, 0.0, false);
  EXPECT_DOUBLE_EQ(pill[0].width(), 2.5);
  EXPECT_DOUBLE_EQ(pill[1].left() - pill[0].right(), 2.5);
  // Four bars and three gaps of 2.5 px make 17.5 px, which leaves 2.25 px on each side of the 22
  // px box.
  EXPECT_DOUBLE_EQ(pill[0].left(), (22 - 17.5) / 2) << "centred";
  // In the card, 4 × 2.2 + 3 × 2.4 = 16 px, so the bars fill the width of the box exactly.
  const auto card = MorphIndicator::barRects({16, 12}, 0.3, 1.0, false);
  EXPECT_DOUBLE_EQ(card[0].width(), 2.2);
  EXPECT_DOUBLE_EQ(card[1].left() - card[0].right(), 2.4);

  EXPECT_EQ(MorphIndicator::barColor(0).rgba(), QColor(255, 255, 255, qRound(0.85 * 255)).rgba());
  EXPECT_EQ(MorphIndicator::barColor(1).rgba(), QColor(0x30, 0xD1, 0x58, qRound(0.88 * 255)).rgba());

  // The last argument asks for still bars. They ignore the position 0.9 in the loop and take fixed
  // shares of the 11 px reach, so the first is 11 × 0.45 + 3 = 7.95 px high.
  const auto still = MorphIndicator::barRects({22, 15}, 0.9, 0.0, true);
  const double reach[] = {0.45, 1.0, 0.7, 0.3};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(still[i].height(), 11 * reach[i] + 3);
}

// Alpha of each pixel row in the indicator's box, top to bottom, summed.
std::vector<int> columnProfile(const QImage& image) {
  // Summing by row makes a change in bar height visible, while ink that only moves sideways within
  // a row leaves the sums as they were.
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    int sum = 0;
    for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
    rows.push_back(sum);
  }
  return rows;
}

class MorphIndicatorTest : public ::testing::Test {
 protected:
  ~MorphIndicatorTest() override { tk::MotionSettings::reset(); }
  void show(bool playing, double t = 0.0) { tester_.pumpView(tk::make<MorphIndicator>(playing, t), {22, 15}); }
  tk::ViewTester tester_;
};

TEST_F(MorphIndicatorTest, PausingFreezesTheBarsThenCrossFadesToThePlayGlyph) {
  show(true);
  tester_.pump(milliseconds(300));
  const QImage moving = tester_.paint(2.0);
  tester_.pump(milliseconds(100));
  EXPECT_NE(columnProfile(moving), columnProfile(tester_.paint(2.0))) << "the bars move while playing";

  show(false);
  // Painted before any time passes after the pause, so this image holds the heights at which the
  // bars must freeze.
  const QImage atPause = tester_.paint(2.0);
  tester_.pump(milliseconds(80));
  const QImage halfway = tester_.paint(2.0);
  // The bars stand where they were, half faded, over the incoming glyph.
  tester_.pumpAndSettle();
  EXPECT_FALSE(tester_.hasScheduledFrame()) << "a paused indicator asks for no frames";
  const QImage paused = tester_.paint(2.0);
  // The first bar, clear of the glyph, keeps its height while it fades.
  auto inkedRows = [](const QImage& image) {
    // The images are painted at twice the size, so pixel column 7 is x 3.5, inside the first bar,
    // which covers 2.25 to 4.75.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(7, y)) > 0) rows.push_back(y);
    return rows;
  };
  EXPECT_FALSE(inkedRows(atPause).empty());
  EXPECT_EQ(inkedRows(halfway), inkedRows(atPause));
  const QColor barTop = tk::ViewTester::colorAt(atPause, {3.0, 7.5});
  EXPECT_GT(tk::ViewTester::colorAt(halfway, {3.0, 7.5}).alpha(), 0);
  EXPECT_LT(tk::ViewTester::colorAt(halfway, {3.0, 7.5}).alpha(), std::max(barTop.alpha(), 1));
  EXPECT_NE(columnProfile(paused), columnProfile(atPause));
  // x 11.5 lies in the gap between the second bar, which ends at 9.75, and the third, which starts
  // at 12.25. Ink there can only come from the glyph.
  EXPECT_GT(tk::ViewTester::colorAt(paused, {11.5, 7.5}).alpha(), 100) << "the play glyph";
}

TEST_F(MorphIndicatorTest, PausedCardShowsDotsInsteadOfTheGlyph) {
  // The view is paused from its first build and painted straight away, so the dots must be there
  // without a cross-fade from the bars.
  show(false, 1.0);
  const QImage image = tester_.paint(2.0);
  // Four dots of 2.5 px, 2 px apart, centred: the first covers x 3..5.5.
  EXPECT_GT(tk::ViewTester::colorAt(image, {4.25, 7.5}).alpha(), 40);
  EXPECT_EQ(tk::ViewTester::colorAt(image, {6.5, 7.5}).alpha(), 0) << "a gap between dots";
}

TEST_F(MorphIndicatorTest, ReducedMotionHoldsTheBarsStill) {
  tk::MotionSettings::setReduceMotion(true);
  show(true);
  // The bars loop without end while playing, so a tree that settles shows that the loop was not
  // started.
  EXPECT_TRUE(tester_.pumpAndSettle());
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

// ---- SlideSwap ----

tk::ViewPtr swapOf(const QString& key, int direction, bool scaleMode = false) {
  return tk::make<tk::Align>(
      tk::Alignment::topLeft(),
      tk::make<tk::SizedBox>(100.0, 20.0,
                             tk::make<SlideSwap>(key, direction, tk::make<tk::Text>(key, kStyle), scaleMode)));
}

class SlideSwapTest : public ::testing::Test {
 protected:
  ~SlideSwapTest() override { tk::MotionSettings::reset(); }
  std::vector<QString> shownTexts() const {
    std::vector<QString> texts;
    for (tk::Element* e : tester_.findAllOfType<tk::Text>())
      texts.push_back(static_cast<const tk::Text&>(*e->view()).text);
    return texts;
  }
  // A text that isn't on screen gives a null rectangle, whose left and top are both 0.
  QRectF rectOfText(const QString& text) const {
    for (tk::Element* e : tester_.findAllOfType<tk::Text>())
      if (static_cast<const tk::Text&>(*e->view()).text == text) return tester_.rectOf(e);
    return {};
  }
  tk::ViewTester tester_;
};

TEST_F(SlideSwapTest, TwoQuickChangesLeaveOnlyTheLatestTwoChildren) {
  tester_.pumpView(swapOf("A", 0), {200, 40});
  tester_.pumpView(swapOf("B", 1), {200, 40});
  tester_.pump(milliseconds(100));
  EXPECT_EQ(shownTexts(), (std::vector<QString>{"A", "B"}));
  // C arrives while A is still leaving. A must be gone at once, or quick skips would pile up
  // children on top of each other.
  tester_.pumpView(swapOf("C", 1), {200, 40});
  tester_.pump(milliseconds(100));
  EXPECT_EQ(shownTexts(), (std::vector<QString>{"B", "C"}));
  // This makes 350 ms since C arrived, enough for B to finish leaving. The swap must then stop
  // asking for frames.
  tester_.pump(milliseconds(250));
  EXPECT_EQ(shownTexts(), (std::vector<QString>{"C"}));
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

TEST_F(SlideSwapTest, TheNewChildComesFromTheSideOfTheSkipOrRisesInPlace) {
  const struct {
    int direction;
    double dx, dy;
  } cases[] = {{1, 10, 0}, {-1, -10, 0}, {0, 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    tester_.pumpView(swapOf("old", 0), {200, 40});
    // From the second round on, the text of the round before is still shown, so its swap has to
    // finish before the one under test begins.
    tester_.pumpAndSettle();
    tester_.pumpView(swapOf("new", c.direction), {200, 40});
    tester_.pump(milliseconds(40));  // the incoming child waits 55 ms
    EXPECT_NEAR(rectOfText("new").left(), c.dx, 0.01);
    EXPECT_NEAR(rectOfText("new").top(), c.dy, 0.01);
    // The product is negative when the old child has moved to the side opposite the new one's
    // start, and 0 while it hasn't moved sideways.
    EXPECT_LE(rectOfText("old").left() * c.dx, 0.0) << "the old one leaves the other way";
    tester_.pumpAndSettle();
    EXPECT_EQ(rectOfText("new").topLeft(), QPointF(0, 0));
  }
}

TEST_F(SlideSwapTest, ReducedMotionFadesWithoutMovingIn140Ms) {
  tk::MotionSettings::setReduceMotion(true);
  tester_.pumpView(swapOf("old", 0), {200, 40});
  tester_.pumpView(swapOf("new", 1), {200, 40});
  // Half way through the 140 ms fade both children are still on screen, and both must sit at their
  // resting place even though the direction is 1.
  tester_.pump(milliseconds(70));
  EXPECT_EQ(rectOfText("new").topLeft(), QPointF(0, 0));
  EXPECT_EQ(rectOfText("old").topLeft(), QPointF(0, 0));
}

}  // namespace
}  // namespace ui

/*
 * Pumps small view trees through a ViewTester and checks how the animated views look between and
 * after changes. Showing the same kind of view again with other arguments updates the one in
 * place, which is what sets an animation going. The tests then pump time forward and read
 * rectangles, pixels or recorded builder calls. Values in mid-run are held to ranges since they
 * depend on when frames fall, and several tests also check that no frame stays scheduled while
 * nothing moves.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "toolkit/motion/animated_size.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/fractional_translation.h"
#include "toolkit/motion/frame_timeline.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"

namespace tk {
namespace {

using V = std::vector<ViewPtr>;

// Lets the child keep its own size in the corner instead of being stretched to the view, so that
// the measured rectangles show the animated size.
ViewPtr topLeft(ViewPtr child) { return make<Align>(Alignment::topLeft(), std::move(child)); }

// ---- The implicit tween builder and start delays ----

// A bar whose width is the animated value, shown by a TweenAnimationBuilder.
class TweenBarTest : public ::testing::Test {
 protected:
  // Called again, this gives the builder already on screen a new target, and the bar runs there
  // from its present width.
  void show(double width, Duration delay = Duration(0)) {
    auto bar = make<TweenAnimationBuilder<double>>(
        width, milliseconds(100),
        [](BuildContext&, const double& w, const ViewPtr&) { return makeKeyed<SizedBox>("bar", w, 10.0); });
    bar->delay = delay;
    tester_.pumpView(topLeft(bar), {400, 40});
  }
  // Measured from the laid-out bar, so the animated value is checked after it has gone through
  // build and layout.
  double width() const { return tester_.rectOf(tester_.find(Key("bar"))).width(); }

  ViewTester tester_;
};

TEST_F(TweenBarTest, TheFirstBuildShowsTheTargetAndANewTargetRunsToIt) {
  show(100);
  // The first target is shown as it is, with no run from zero and no frame asked for.
  EXPECT_DOUBLE_EQ(width(), 100);
  EXPECT_FALSE(tester_.hasScheduledFrame());
  show(200);
  tester_.pump(milliseconds(50));
  // Linear motion from 100 to 200 would be at 150 after 50 ms; the range leaves room for the frame
  // falling earlier.
  EXPECT_GT(width(), 120);
  EXPECT_LT(width(), 160);
  tester_.pump(milliseconds(60));
  EXPECT_DOUBLE_EQ(width(), 200);
  // One more pump lets a frame that was still pending go by before the check that none is
  // scheduled.
  tester_.pump();
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

TEST_F(TweenBarTest, ADelayHoldsTheValueThenRunsTheWholeDuration) {
  struct Checkpoint {
    std::int64_t atMs;  // since the change
    // Both limits are inclusive, so an equal pair demands an exact width.
    double min, max;
  };
  struct Row {
    std::int64_t delayMs;
    std::vector<Checkpoint> checks;
  };
  // The run starts when the delay is over and still takes its full 100 ms. With a delay of 40, the
  // check at 90 ms is 50 ms into the run, near 150, and the one at 160 ms comes 20 ms after its
  // end.
  const std::vector<Row> rows{
      {0, {{30, 110, 131}, {120, 200, 200}}},
      {40, {{30, 100, 100}, {90, 120, 151}, {160, 200, 200}}},
      {150, {{140, 100, 100}, {200, 120, 151}, {270, 200, 200}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.delayMs);
    show(100);
    tester_.pumpAndSettle();
    const MonoTime change = tester_.scheduler().monotonicNow();
    show(200, milliseconds(row.delayMs));
    for (const Checkpoint& check : row.checks) {
      // Pumps the rest of the way to a time counted from the change, so that small deviations in
      // one step do not add up over the next.
      tester_.pump(change + milliseconds(check.atMs) - tester_.scheduler().monotonicNow());
      EXPECT_GE(width(), check.min) << check.atMs << " ms";
      EXPECT_LE(width(), check.max) << check.atMs << " ms";
    }
    // Back to the start for the next row, without a delay.
    show(100);
    tester_.pumpAndSettle();
  }
}

TEST_F(TweenBarTest, ANewTargetDuringTheDelayWaitsAfresh) {
  show(100);
  show(200, milliseconds(60));
  tester_.pump(milliseconds(40));
  // The second change comes at 40 ms and waits until 100 ms. The width is therefore still 100 at
  // 90 ms, and the run is over at 200 ms, before the last check at 210 ms.
  show(300, milliseconds(60));
  tester_.pump(milliseconds(50));  // 90 ms after the first change: the first wait would have ended
  EXPECT_DOUBLE_EQ(width(), 100);
  tester_.pump(milliseconds(120));
  EXPECT_DOUBLE_EQ(width(), 300);
}

TEST(ImplicitDelayTest, AnOpacityWaitsForItsDelay) {
  ViewTester tester;
  const auto show = [&](double opacity) {
    auto view = make<AnimatedOpacity>(opacity, milliseconds(100), make<ColoredBox>(QColor(Qt::red)));
    view->delay = milliseconds(80);
    tester.pumpView(view, {40, 40});
  };
  // Reads the opacity from the middle pixel of the painted view: the opaque red box gives 255 at
  // full opacity and 0 when it is invisible.
  const auto alpha = [&] { return ViewTester::colorAt(tester.paint(), {20, 20}).alpha(); };
  show(1.0);
  const MonoTime change = tester.scheduler().monotonicNow();
  show(0.0);
  const auto pumpUntil = [&](std::int64_t ms) {
    tester.pump(change + milliseconds(ms) - tester.scheduler().monotonicNow());
  };
  pumpUntil(75);
  EXPECT_EQ(alpha(), 255);
  EXPECT_FALSE(tester.hasScheduledFrame());  // waiting costs no frames
  // 135 ms is 55 ms into the run after the delay of 80, where linear motion would leave an alpha
  // of about 115.
  pumpUntil(135);
  EXPECT_GT(alpha(), 60);
  EXPECT_LT(alpha(), 255);
  pumpUntil(200);
  EXPECT_EQ(alpha(), 0);
}

// ---- Animated position and size ----

TEST(AnimatedPositionedTest, TheRectangleGlidesToItsTarget) {
  ViewTester tester;
  const auto show = [&](QRectF rect) {
    tester.pumpView(make<Stack>(V{make<AnimatedPositioned>(rect, milliseconds(100), makeKeyed<ColoredBox>("tile", QColor(Qt::red)))},
                                Alignment::topLeft(), StackFit::expand),
                    {200, 200});
  };
  const auto tile = [&] { return tester.rectOf(tester.find(Key("tile"))); };
  show({0, 0, 20, 20});
  EXPECT_EQ(tile(), QRectF(0, 0, 20, 20));
  show({100, 50, 40, 60});
  tester.pump(milliseconds(50));
  const QRectF mid = tile();
  // Each of the four values must be in the middle half of its own way, so none may jump or lag
  // behind the others: left, going from 0 to 100, has to lie between 25 and 75.
  for (const auto& [value, from, to] : {std::tuple{mid.left(), 0.0, 100.0}, std::tuple{mid.top(), 0.0, 50.0},
                                        std::tuple{mid.width(), 20.0, 40.0}, std::tuple{mid.height(), 20.0, 60.0}}) {
    EXPECT_GT(value, from + (to - from) * 0.25);
    EXPECT_LT(value, from + (to - from) * 0.75);
  }
  tester.pump(milliseconds(60));
  EXPECT_EQ(tile(), QRectF(100, 50, 40, 60));
}

TEST(AnimatedSizeTest, FollowsTheChildsSizeWithTheChildPlacedByTheAlignment) {
  struct Row {
    Alignment alignment;
    QPointF childAtHalfway;  // relative to the box, for a 70 x 40 box around a 100 x 60 child
  };
  for (const Row& row : {Row{Alignment::topLeft(), {0, 0}}, Row{Alignment::center(), {-15, -10}},
                         Row{Alignment::bottomRight(), {-30, -20}}}) {
    SCOPED_TRACE(testing::Message() << row.alignment.x << ", " << row.alignment.y);
    ViewTester tester;
    const auto show = [&](QSizeF childSize) {
      tester.pumpView(topLeft(makeKeyed<AnimatedSize>(
                          "box",
                          makeKeyed<SizedBox>("child", childSize.width(), childSize.height(), make<ColoredBox>(QColor(Qt::blue))),
                          milliseconds(100), row.alignment)),
                      {300, 300});
    };
    const auto box = [&] { return tester.rectOf(tester.find(Key("box"))); };
    const auto child = [&] { return tester.rectOf(tester.find(Key("child"))); };
    show({40, 20});
    // The first size is taken over without a run; only a later change of the child is animated.
    EXPECT_EQ(box().size(), QSizeF(40, 20));
    EXPECT_FALSE(tester.hasScheduledFrame());
    show({100, 60});
    // Halfway through, laid out at exactly half the run.
    tester.scheduler().advance(milliseconds(50));
    // The clock was moved on without producing frames, so this pump lays out the box at the
    // halfway time.
    tester.pump();
    const QSizeF mid = box().size();
    ASSERT_NEAR(mid.width(), 70, 12);
    ASSERT_NEAR(mid.height(), 40, 8);
    // While growing, the box is smaller than its child and the leftover space is negative. For a
    // box of 70 x 40 it is (-30, -20), of which the centre alignment takes half, (-15, -10), and
    // the bottom right all.
    const QPointF expected = row.alignment.inscribe(mid, {100, 60});
    EXPECT_NEAR(child().left() - box().left(), expected.x(), 1e-9);
    EXPECT_NEAR(child().top() - box().top(), expected.y(), 1e-9);
    // What lies outside the box is clipped away.
    const QImage image = tester.paint();
    // Two pixels past the right edge, and then below the bottom edge, the blue child would show if
    // it were not clipped. The box sits at the view's origin, so its size gives these points
    // directly.
    EXPECT_EQ(ViewTester::colorAt(image, {mid.width() + 2, 2}).alpha(), 0);
    EXPECT_EQ(ViewTester::colorAt(image, {2, mid.height() + 2}).alpha(), 0);
    tester.pump(milliseconds(60));
    EXPECT_EQ(box().size(), QSizeF(100, 60));
    EXPECT_EQ(child(), box());
  }
}

TEST(FractionalTranslationTest, MovesByAShareOfTheChildsOwnSizeAndIsHitWhereSeen) {
  struct Row {
    // A fraction of the child's own size, not of its parent's: -0.12 of a height of 50 moves it up
    // by 6.
    QPointF share;
    QSizeF size;
    QPointF expectedTopLeft;
  };
  for (const Row& row : {Row{{0, -0.12}, {100, 50}, {0, -6}}, Row{{0.5, 0}, {40, 40}, {20, 0}},
                         Row{{-1, 1}, {30, 10}, {-30, 10}}, Row{{0, 0}, {30, 10}, {0, 0}}}) {
    // Centred in a 300 x 300 root, so the moved child stays inside its ancestors.
    SCOPED_TRACE(testing::Message() << row.share.x() << ", " << row.share.y());
    ViewTester tester;
    int taps = 0;
    auto target = makeKeyed<SizedBox>("target", row.size.width(), row.size.height(),
                                      make<GestureDetector>(make<ColoredBox>(QColor(Qt::red)), [&] { ++taps; }));
    tester.pumpView(make<Center>(make<FractionalTranslation>(row.share, target)), {300, 300});
    // Where the child would lie unmoved: (100, 125) for the 100 x 50 child, which the shift of -6
    // takes to (100, 119).
    const QPointF centred((300 - row.size.width()) / 2, (300 - row.size.height()) / 2);
    const QRectF rect = tester.rectOf(tester.find(Key("target")));
    EXPECT_EQ(rect, QRectF(centred + row.expectedTopLeft, row.size));
    // In the row that moves by (-1, 1) the centre lies wholly outside the unmoved rectangle, so
    // the tap arrives only if hit testing follows the shift.
    tester.tap(rect.center());
    EXPECT_EQ(taps, 1);
  }
}

// ---- AnimatedSwitcher's delays ----

class SwitcherDelayTest : public ::testing::Test {
 protected:
  // A switcher of 100 ms over a Text keyed by its text; records each child's
  // animation value as its transition last saw it, and which transition it was.
  void show(const QString& text) {
    auto switcher = make<AnimatedSwitcher>(
        makeKeyed<Text>(Key(text), text), milliseconds(100),
        [this](const ViewPtr& c, const AnimationPtr<double>& a, bool incoming) -> ViewPtr {
          // The cast relies on the switcher handing the builder the very Text it was given above.
          const QString& t = static_cast<const Text&>(*c).text;
          // Each call overwrites the entry, so a text that came in and is now leaving is listed as
          // leaving, with its latest value.
          seen_[t] = {a->value(), incoming};
          // An insertion slides in, a removal only fades.
          if (incoming) return Transform::translate(20 * (1 - a->value()), 0, c);
          return make<Opacity>(a->value(), c);
        });
    switcher->switchInDelay = inDelay_;
    switcher->switchOutDelay = outDelay_;
    tester_.pumpView(switcher, {200, 40});
  }
  // Includes children that are still on their way out, as these stay in the tree until their
  // removal has run.
  std::vector<QString> shownTexts() const {
    std::vector<QString> texts;
    for (Element* e : tester_.findAllOfType<Text>()) texts.push_back(static_cast<const Text&>(*e->view()).text);
    return texts;
  }

  struct Seen {
    double value;
    bool incoming;
  };
  ViewTester tester_;
  Duration inDelay_{0};
  Duration outDelay_{0};
  std::map<QString, Seen> seen_;
};

TEST_F(SwitcherDelayTest, InsertionAndRemovalStartAfterTheirOwnDelays) {
  struct Row {
    std::int64_t inMs, outMs;
    bool inMovedAt40, outMovedAt40;
  };
  // After 40 ms a delay of 60 is still running while a delay of 0 has let its child move. The four
  // rows show that neither delay affects the other child.
  for (const Row& row : {Row{0, 0, true, true}, Row{60, 0, false, true}, Row{0, 60, true, false}, Row{60, 60, false, false}}) {
    SCOPED_TRACE(testing::Message() << row.inMs << " / " << row.outMs);
    inDelay_ = milliseconds(row.inMs);
    outDelay_ = milliseconds(row.outMs);
    // All rows use the same two texts, so entries of the row before must not be taken for this
    // one's.
    seen_.clear();
    show("a");
    show("b");
    tester_.pump(milliseconds(40));
    EXPECT_TRUE(seen_["b"].incoming);
    EXPECT_FALSE(seen_["a"].incoming);
    // A child coming in starts from 0 and one going out from 1, so any departure from these shows
    // that the run has begun.
    EXPECT_EQ(seen_["b"].value > 0, row.inMovedAt40);
    EXPECT_EQ(seen_["a"].value < 1, row.outMovedAt40);
    // 170 ms in all cover the longest row, 60 of delay and 100 of run.
    tester_.pump(milliseconds(130));
    EXPECT_EQ(seen_["b"].value, 1.0);
    EXPECT_EQ(shownTexts(), std::vector<QString>{"b"});
    // Reset for the next row: a fresh tester.
    tester_.pumpView(make<SizedBox>(1.0, 1.0));
  }
}

TEST_F(SwitcherDelayTest, AChildStillWaitingToComeInLeavesAtOnce) {
  inDelay_ = milliseconds(80);
  show("a");
  show("b");
  tester_.pump(milliseconds(20));
  show("c");
  // After 20 of its 80 ms "b" has not begun to appear, so it has nothing to fade and goes at once,
  // while "a" is still in the middle of its removal.
  EXPECT_EQ(shownTexts(), (std::vector<QString>{"a", "c"}));
  tester_.pump(milliseconds(200));
  EXPECT_EQ(shownTexts(), std::vector<QString>{"c"});
  EXPECT_TRUE(tester_.pumpAndSettle());
}

// ---- FrameTimeline ----

TEST(FrameTimelineTest, RebuildsAtMostAtItsRateAndNotAtAllWhilePaused) {
  ViewTester tester;
  std::vector<WallTime> builds;
  const auto show = [&](double rate, bool paused) {
    tester.pumpView(make<FrameTimeline>(
        rate,
        [&](BuildContext&, WallTime now) {
          builds.push_back(now);
          return make<SizedBox>(10.0, 10.0);
        },
        paused));
  };
  struct Row {
    double rate;
    std::size_t minBuilds, maxBuilds;  // over one second
  };
  // One second at 30 a second gives 30 builds, with one either way for where the edges fall. A
  // rate of 1000 is held back by the frames themselves, and 1e-300 means a wait far too long for
  // an integer time, which must not wrap round into a short one.
  for (const Row& row : {Row{30, 29, 31}, Row{10, 9, 11}, Row{1000, 55, 61}, Row{1e-300, 0, 0}}) {
    SCOPED_TRACE(row.rate);
    show(row.rate, false);
    // Showing the view builds it too, and that build must not count towards the second measured
    // next.
    builds.clear();
    const std::uint64_t framesBefore = FrameScheduler::instance().frameCount();
    tester.pump(milliseconds(1000));
    EXPECT_GE(builds.size(), row.minBuilds);
    EXPECT_LE(builds.size(), row.maxBuilds);
    // Counts frames as well as builds: a slow timeline must ask for fewer frames, not merely skip
    // its build in most of them.
    EXPECT_LE(FrameScheduler::instance().frameCount() - framesBefore, row.maxBuilds + 1);
    for (std::size_t i = 1; i < builds.size(); ++i) EXPECT_GT(builds[i], builds[i - 1]);
  }
  // Paused: no frame asked for, and the picture keeps its time.
  show(30, true);
  // Lets a frame requested before the pause go by, so that it is not counted as one made while
  // paused.
  tester.pump();
  builds.clear();
  tester.pump(milliseconds(500));
  EXPECT_TRUE(builds.empty());
  EXPECT_FALSE(tester.hasScheduledFrame());
  // A rate that is no rate is a still picture too.
  show(0, false);
  tester.pump(milliseconds(500));
  // The change of arguments may itself cause one build; a second would mean that time still drives
  // it.
  EXPECT_TRUE(builds.empty() || builds.size() == 1);
  EXPECT_FALSE(tester.hasScheduledFrame());
  // Unpaused, it takes up the clock at once.
  builds.clear();
  show(30, false);
  // Ends the test here if nothing was built, since back() on an empty vector is undefined.
  ASSERT_FALSE(builds.empty());
  EXPECT_EQ(builds.back(), tester.scheduler().now());
}

}  // namespace
}  // namespace tk

/*
 * Drives the shell's small motion views through ViewTester and judges them mostly from outside, by
 * pixel colours and rectangles. A test pumps a view, starts a change (a controller run, a pointer
 * event, a new text or a delay), moves time on with pump(duration) and samples along the way. The
 * sample times are sums of the pumps so far, so changing one pump shifts the later checks in that
 * test.
 */
#include <gtest/gtest.h>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"
#include "toolkit/testing/view_tester.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/motion_widgets.h"

namespace ui {
namespace {

using tk::milliseconds;

// Centred in a 100-point window, the 40-point square spans 30 to 70 both ways. That gives the
// resting top of 30 and makes (50, 50) its middle. The key lets a test find it inside the view
// that wraps it.
tk::ViewPtr redSquare(const char* key = "probe") {
  return tk::makeKeyed<tk::SizedBox>(key, 40.0, 40.0, tk::make<tk::ColoredBox>(QColor(Qt::red)));
}

// ---- ExpansionStaged ----

class StagedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    expansion_ = tk::AnimationController::create(milliseconds(340), milliseconds(280));
    // StagedText is given only its child; it takes the expansion's progress from the
    // OrbelExpansion above it.
    tester_.pumpView(tk::make<OrbelExpansion>(expansion_, tk::make<tk::Center>(tk::make<StagedText>(redSquare()))),
                     {100, 100});
  }
  // Gives the place where the probe is shown, shift included, so movement can be measured even
  // while the probe is transparent.
  QRectF probeRect() const { return tester_.rectOf(tester_.find(tk::Key("probe"))); }
  int probeAlpha() const { return tk::ViewTester::colorAt(tester_.paint(), {50, 50}).alpha(); }

  tk::ViewTester tester_;
  tk::AnimationControllerPtr expansion_;
};

TEST_F(StagedTest, TextIsHiddenUntil100MsAndSettlesFromAboveBy320Ms) {
  EXPECT_EQ(probeAlpha(), 0);  // collapsed
  expansion_->forward();
  tester_.pump(milliseconds(99));
  EXPECT_EQ(probeAlpha(), 0);
  EXPECT_NEAR(probeRect().top(), 30.0 - 5.0, 1e-9);  // 5 points above its place
  // (210 − 100) / 220 = 0.5 of the stage. Opacity and shift are eased in between, so only bounds
  // are checked.
  tester_.pump(milliseconds(111));                  // 210 ms: half-way through its stage
  EXPECT_GT(probeAlpha(), 0);
  EXPECT_LT(probeAlpha(), 255);
  EXPECT_LT(probeRect().top(), 30.0);
  EXPECT_GT(probeRect().top(), 25.0);
  tester_.pump(milliseconds(130));  // 340 ms: the first frame after 320 ms
  EXPECT_EQ(probeAlpha(), 255);
  EXPECT_DOUBLE_EQ(probeRect().top(), 30.0);
}

TEST_F(StagedTest, StagedContentStaysWhileTheCardCollapses) {
  // Jumps to the open state so that the collapse has its full 280 ms to run. At 200 ms it is still
  // under way and the content is opaque; 300 ms is past the end.
  expansion_->setValue(1.0);
  expansion_->reverse();
  tester_.pump(milliseconds(200));
  EXPECT_EQ(probeAlpha(), 255);
  tester_.pump(milliseconds(100));
  EXPECT_EQ(probeAlpha(), 0);  // dismissed
}

TEST(StagedIconTest, OutsideAnExpansionItIsItsChildUnchanged) {
  tk::ViewTester tester;
  tester.pumpView(tk::make<tk::Center>(tk::make<StagedIcon>(redSquare())), {100, 100});
  EXPECT_EQ(tester.rectOf(tester.find(tk::Key("probe"))), QRectF(30, 30, 40, 40));
  EXPECT_EQ(tester.findOfType<tk::Transform>(), nullptr);
  EXPECT_EQ(tester.findOfType<tk::Opacity>(), nullptr);
}

// ---- PressFeedback ----

class PressFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tester_.pumpView(tk::make<tk::Center>(tk::make<PressFeedback>(
                         tk::makeKeyed<tk::SizedBox>("child", 100.0, 100.0, tk::make<tk::ColoredBox>(QColor(Qt::black))),
                         tk::BorderRadius::all(8), 0.96)),
                     {200, 200});
  }
  double childWidth() const { return tester_.rectOf(tester_.find(tk::Key("child"))).width(); }
  // Runs the frame that takes in an input event, then frames up to and
  // including the first one at least `ms` after it.
  void pumpThrough(std::int64_t ms) {
    // Without this first frame, the wait would be counted from before the animation began. The
    // added interval covers an end that falls between two frames.
    tester_.pump();
    tester_.pump(milliseconds(ms) + tk::FrameScheduler::kFrameInterval);
  }

  tk::ViewTester tester_;
};

TEST_F(PressFeedbackTest, SinksWithin80MsAndComesBackIn120Ms) {
  tester_.press({100, 100});
  pumpThrough(80);
  // The child is laid out at 100 points and the press scales it: 100 × 0.96 = 96.
  EXPECT_NEAR(childWidth(), 96.0, 1e-9);
  tester_.release();
  tester_.pump();
  tester_.pump(milliseconds(60));
  EXPECT_GT(childWidth(), 96.0);
  EXPECT_LT(childWidth(), 100.0);
  tester_.pump(milliseconds(60) + tk::FrameScheduler::kFrameInterval);
  EXPECT_NEAR(childWidth(), 100.0, 1e-9);
}

TEST_F(PressFeedbackTest, ACancelledPressAlsoRestoresTheScale) {
  tester_.press({100, 100});
  pumpThrough(80);
  tester_.cancel();
  pumpThrough(120);
  EXPECT_NEAR(childWidth(), 100.0, 1e-9);
}

TEST_F(PressFeedbackTest, HoverLaysAFaintWhiteHighlightOverTheChild) {
  EXPECT_EQ(tk::ViewTester::colorAt(tester_.paint(), {100, 100}), QColor(Qt::black));
  tester_.hover({100, 100});
  pumpThrough(120);
  const QColor lit = tk::ViewTester::colorAt(tester_.paint(), {100, 100});
  // About a tenth of white over black: 0.1 × 255 = 25.5.
  EXPECT_NEAR(lit.red(), 26, 2);
  tester_.exitWindow();
  pumpThrough(120);
  EXPECT_EQ(tk::ViewTester::colorAt(tester_.paint(), {100, 100}), QColor(Qt::black));
}

// ---- RollingText ----

class RollingTextTest : public ::testing::Test {
 protected:
  void show(const QString& text, int value) {
    // Pumping the same kind of view in the same place updates the one already there, so it can
    // compare the new value with the old and roll.
    tester_.pumpView(tk::make<tk::Center>(tk::make<RollingText>(text, tk::TextStyle{}, value)), {100, 60});
  }
  // The top of the line showing `text`, against where the line rests.
  double offsetOf(const QString& text) const {
    // During a roll the old and the new line are both in the tree, so the line is picked by its
    // text. restTop_ must have been measured first; a positive result lies below the resting
    // place, a negative one above.
    for (tk::Element* e : tester_.findAllOfType<tk::Text>()) {
      if (static_cast<const tk::Text&>(*e->view()).text == text) return tester_.rectOf(e).top() - restTop_;
    }
    ADD_FAILURE() << "no line shows " << text.toStdString();
    return 0.0;
  }
  std::size_t lineCount() const { return tester_.findAllOfType<tk::Text>().size(); }

  tk::ViewTester tester_;
  double restTop_{0};
};

TEST_F(RollingTextTest, RollsUpForARisingValueAndDownForAFallingOne) {
  show("3", 3);
  // Measured while nothing moves, and used for the later digits too, as they rest at the same
  // height.
  restTop_ = tester_.rectOf(tester_.findOfType<tk::Text>()).top();
  show("4", 4);
  tester_.pump(milliseconds(40));
  EXPECT_GT(offsetOf("4"), 0.0);  // the new text comes from below
  EXPECT_LT(offsetOf("3"), 0.0);  // the old one leaves upwards
  ASSERT_TRUE(tester_.pumpAndSettle());
  EXPECT_EQ(lineCount(), 1u);
  EXPECT_DOUBLE_EQ(offsetOf("4"), 0.0);

  show("2", 2);
  tester_.pump(milliseconds(40));
  EXPECT_LT(offsetOf("2"), 0.0);  // from above
  EXPECT_GT(offsetOf("4"), 0.0);  // away downwards
}

TEST_F(RollingTextTest, TheSameTextChangesNothing) {
  show("7", 7);
  // The value rises but the text does not change: no second line may appear, and no frame may be
  // left waiting.
  show("7", 8);
  EXPECT_EQ(lineCount(), 1u);
  tester_.pump();
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

// ---- CheckPop and DrawnCheck ----

TEST(CheckPopTest, WaitsForItsDelayThenPopsAndDrawsItsCheck) {
  tk::ViewTester tester;
  tester.pumpView(tk::make<tk::Center>(tk::make<CheckPop>(40.0, QColor(Qt::blue), QColor(Qt::white), std::nullopt,
                                                          milliseconds(300))),
                  {100, 100});
  // Looked up at each call, so it reads the view of the latest build.
  const auto progress = [&] { return static_cast<const DrawnCheck&>(*tester.findOfType<DrawnCheck>()->view()).progress; };
  // The disc covers 30 to 70, so (50, 40) lies inside it and, as the last check shows, off the
  // stroke. The pumps add up to 299, 330, 360 and 520 ms, with the pop starting at 300.
  tester.pump(milliseconds(299));
  EXPECT_EQ(tk::ViewTester::colorAt(tester.paint(), {50, 40}).alpha(), 0);
  tester.pump(milliseconds(31));  // 30 ms into the pop: the disc shows, no check yet
  EXPECT_GT(tk::ViewTester::colorAt(tester.paint(), {50, 40}).alpha(), 0);
  EXPECT_EQ(progress(), 0.0);
  tester.pump(milliseconds(30));  // 60 ms in
  EXPECT_GT(progress(), 0.0);
  EXPECT_LT(progress(), 1.0);
  tester.pump(milliseconds(160));  // 220 ms in
  EXPECT_EQ(progress(), 1.0);
  EXPECT_EQ(tk::ViewTester::colorAt(tester.paint(), {50, 40}), QColor(Qt::blue));
}

TEST(CheckPopTest, AViewRemovedDuringItsDelayNeverStarts) {
  tk::ViewTester tester;
  tester.pumpView(tk::make<CheckPop>(40.0, QColor(Qt::blue), QColor(Qt::white), std::nullopt, milliseconds(300)));
  // Replaces the CheckPop before its 300 ms are over. By 400 ms the delay would have run out, and
  // it must not start an animation for a view that is gone.
  tester.pumpView(tk::make<tk::SizedBox>(10.0, 10.0));
  tester.pump(milliseconds(400));
  EXPECT_FALSE(tester.hasScheduledFrame());
}

TEST(DrawnCheckTest, DrawsTheShareOfItsStrokeThatProgressAsks) {
  struct Case {
    double progress;
    bool start, corner, end;
  };
  // The mark on a 100-point square: start (24, 53), corner (43, 72), end (77, 33).
  const Case cases[] = {
      {0.0, false, false, false},
      {-1.0, false, false, false},
      {0.15, true, false, false},
      {1.0, true, true, true},
      {1.5, true, true, true},
  };
  // The two legs of the mark are about 26.9 and 51.7 points long, 78.6 together, so the corner
  // lies at a share of 0.34 and a progress of 0.15 stops well before it. Values outside 0 to 1 act
  // as the nearer end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    tk::ViewTester tester;
    tester.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), tk::make<DrawnCheck>(c.progress, QColor(Qt::green), 100.0)),
                    {100, 100});
    const QImage image = tester.paint();
    const auto inked = [&](QPointF p) { return tk::ViewTester::colorAt(image, p).alpha() > 0; };
    EXPECT_EQ(inked({24, 53}), c.start);
    EXPECT_EQ(inked({43, 72}), c.corner);
    // Sampled one point back from the tip, so that the check falls on the stroke and not on its
    // very edge.
    EXPECT_EQ(inked({76, 34}), c.end);
  }
}

}  // namespace
}  // namespace ui

#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/ink_splash.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"

namespace {

using tk::make;

// A 100×40 button at the root's top-left whose ink is opaque red, clipped to
// corners of radius 20, under a child that takes taps.
class InkSplashTest : public ::testing::Test {
 protected:
  InkSplashTest() {
    auto child = make<tk::GestureDetector>(make<tk::SizedBox>(100.0, 40.0), [this] { ++taps_; },
                                           tk::HitTestBehavior::opaque);
    auto ink = make<tk::InkSplash>(tk::InkSplash::Props{.child = child,
                                                        .shape = tk::InkSplash::roundedRect(tk::BorderRadius::all(20)),
                                                        .color = Qt::red,
                                                        .duration = tk::milliseconds(200)});
    tester_.pumpView(make<tk::Align>(tk::Alignment::topLeft(), ink), {200, 100});
  }
  int alphaAt(QPointF p) { return tk::ViewTester::colorAt(tester_.paint(), p).alpha(); }

  tk::ViewTester tester_;
  int taps_ = 0;
};

TEST_F(InkSplashTest, GrowsFromThePressToFillItsShapeThenFadesAfterRelease) {
  const QPointF pressAt{20, 20};
  const QPointF near{30, 20};       // 10 from the press
  const QPointF far{95, 20};        // 75 from the press, inside the shape
  const QPointF corner{1, 1};       // inside the box, outside the rounded shape
  const QPointF outside{150, 20};   // beside the box
  tester_.press(pressAt);
  EXPECT_EQ(alphaAt(pressAt), 0);  // nothing before the first frame
  struct Step {
    int advanceMs;  // 0: until nothing moves
    bool release;
    int nearAlpha, farAlpha;  // -1: partly faded, between 0 and 255
  };
  const std::vector<Step> steps = {
      {50, false, 255, 0},     // growing around the press
      {150, false, 255, 255},  // the whole shape at 200 ms
      {100, true, -1, -1},     // half faded 100 ms after release
      {0, false, 0, 0},        // gone
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.advanceMs);
    if (s.release) tester_.release();
    if (s.advanceMs > 0) {
      tester_.pump(tk::milliseconds(s.advanceMs));
    } else {
      tester_.pumpAndSettle();
    }
    for (auto [point, expected] : {std::pair{near, s.nearAlpha}, std::pair{far, s.farAlpha}}) {
      const int alpha = alphaAt(point);
      if (expected < 0) {
        EXPECT_GT(alpha, 40);
        EXPECT_LT(alpha, 215);
      } else {
        EXPECT_EQ(alpha, expected) << point.x();
      }
    }
    EXPECT_EQ(alphaAt(corner), 0);
    EXPECT_EQ(alphaAt(outside), 0);
  }
  EXPECT_EQ(taps_, 1);  // the ink watched the press and let the tap through
  EXPECT_FALSE(tester_.hasScheduledFrame());
}

TEST_F(InkSplashTest, ACancelledPressFadesToo) {
  tester_.press({50, 20});
  tester_.pump(tk::milliseconds(200));
  EXPECT_EQ(alphaAt({50, 20}), 255);
  tester_.cancel();
  tester_.pumpAndSettle();
  EXPECT_EQ(alphaAt({50, 20}), 0);
  EXPECT_EQ(taps_, 0);
}

}  // namespace

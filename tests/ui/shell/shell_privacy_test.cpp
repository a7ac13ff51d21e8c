/*
 * Paints the shell and samples single pixels to check where the privacy dots sit, how large they
 * are and which of them are shown. Sensor changes are fed straight into the shell's indicators,
 * and time is pumped past their banners before painting. The layout depends on the stack and the
 * lifecycle: spread dots over an empty stack, compact ones over an activity or on the expanded
 * card.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/shell_view_fixture.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// Colours are compared exactly, so the tests sample the centres of the dots and not their edges,
// where blending could change the value.
const QColor kMicrophone(0xFF, 0x9F, 0x0A);
const QColor kCamera(0x32, 0xD7, 0x4B);
const QColor kScreenRecording(0xBF, 0x5A, 0xF2);

// The shell on screen with its three indicators, driven by hand.
class ShellPrivacyTest : public testing::ShellViewTest {
 protected:
  // All three in use until their banners have given way to the dots.
  void allThreeInUse() {
    ShellPrivacy& privacy = shell_->privacy();
    privacy.microphone().handle(true);
    privacy.camera().handle(true);
    privacy.screenCapture().handle(true);
    tester_.pump(6500ms);
  }

  static Activity plainActivity() {
    Activity a;
    a.id = "dashboard";
    a.priority = ActivityPriority::dashboard;
    return a;
  }

  static QColor at(const QImage& image, QPointF p) { return tk::ViewTester::colorAt(image, p); }
};

TEST_F(ShellPrivacyTest, OverAnEmptyStackTheDotsAreSpreadAndCentred) {
  ASSERT_TRUE(shell_);
  allThreeInUse();
  // The banners are activities too, so they must have left the stack before the spread layout can
  // be checked.
  ASSERT_TRUE(shell_->stack().entries().empty());
  const QImage image = tester_.paint();
  // 6-point discs, right edges 12, 24 and 36 points from the pill's right
  // edge (253), centred on the pill's height (20.5); the microphone rightmost.
  EXPECT_EQ(at(image, {238, 20.5}), kMicrophone);
  EXPECT_EQ(at(image, {226, 20.5}), kCamera);
  EXPECT_EQ(at(image, {214, 20.5}), kScreenRecording);
  // The discs cover x from 235 to 241, 223 to 229 and 211 to 217. These points lie just outside
  // them or in the gaps between them.
  for (double x : {242.5, 232.0, 220.0, 209.5}) EXPECT_EQ(at(image, {x, 20.5}), QColor(Qt::black)) << x;
  EXPECT_EQ(at(image, {238, 16.5}), QColor(Qt::black)) << "6 points tall";
  EXPECT_TRUE(tester_.hasSemanticsLabel("Microphone in use."));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Camera in use."));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Screen Recording."));
}

TEST_F(ShellPrivacyTest, OverAnActivityTheDotsAreCompactAtTheTop) {
  allThreeInUse();
  shell_->stack().registerActivity(plainActivity());
  tester_.pump(600ms);
  const QImage image = tester_.paint();
  // 4-point discs 4 points from the top, right edges at 13, 19 and 25.
  EXPECT_EQ(at(image, {238, 6}), kMicrophone);
  // The camera's right edge is 253 - 19 = 234, so its 4-point disc runs from 230 to 234 with its
  // centre at 232.
  EXPECT_EQ(at(image, {232, 6}), kCamera);
  EXPECT_EQ(at(image, {226, 6}), kScreenRecording);
  // The microphone's centre is at x 238 in both layouts, so only the height tells them apart.
  EXPECT_EQ(at(image, {238, 20.5}), QColor(Qt::black)) << "no longer centred";
  EXPECT_EQ(at(image, {238, 9}), QColor(Qt::black)) << "4 points tall";

  // The stack empties again: the dots spread back.
  shell_->stack().remove("dashboard");
  tester_.pump(600ms);
  EXPECT_EQ(at(tester_.paint(), {238, 20.5}), kMicrophone);
}

TEST_F(ShellPrivacyTest, OnTheExpandedCardTheDotsAreCompact) {
  allThreeInUse();
  expand();
  ASSERT_EQ(shell_->lifecycle().state(), LifecycleState::expanded);
  const QImage image = tester_.paint();
  // The same offsets from the right edge of a 360-point card: 360 - 13 = 347, less half a disc
  // gives 345.
  EXPECT_EQ(at(image, {345, 6}), kMicrophone);
  EXPECT_EQ(at(image, {339, 6}), kCamera);
  EXPECT_EQ(at(image, {333, 6}), kScreenRecording);
  EXPECT_EQ(at(image, {345, 68}), QColor(Qt::black));
}

TEST_F(ShellPrivacyTest, OnlyTheDotsShownTakePlaces) {
  shell_->privacy().camera().handle(true);
  tester_.pump(6500ms);
  const QImage image = tester_.paint();
  // Places are counted from the right among the dots in use, so a lone camera takes x 238, which
  // the microphone holds when all three are shown.
  EXPECT_EQ(at(image, {238, 20.5}), kCamera) << "the camera moves to the first place";
  EXPECT_EQ(at(image, {226, 20.5}), QColor(Qt::black));
  EXPECT_FALSE(tester_.hasSemanticsLabel("Microphone in use."));
}

TEST_F(ShellPrivacyTest, ABannerOverTheExpandedCardCollapsesIt) {
  expand();
  ASSERT_EQ(shell_->lifecycle().state(), LifecycleState::expanded);
  shell_->privacy().microphone().handle(true);
  tester_.pump(1ms);
  EXPECT_EQ(shell_->stack().top()->id, "microphone-activity");
  // The banner took the top of the stack, and the card must not stay expanded around it.
  EXPECT_FALSE(shell_->lifecycle().isExpanded());
}

TEST_F(ShellPrivacyTest, DisposingTheShellStopsTheIndicators) {
  ShellPrivacy& privacy = shell_->privacy();
  privacy.microphone().handle(true);
  tester_.pump(1ms);
  shell_->dispose();
  // The indicators can still be called after dispose, but a change must no longer register a
  // banner.
  privacy.camera().handle(true);
  tester_.pump(30s);
  EXPECT_FALSE(shell_->stack().contains("camera-activity"));
  // The 30 s pumped are far more than the 6.5 s in which the other tests see the banners leave.
  EXPECT_TRUE(shell_->stack().contains("microphone-activity")) << "its banner timer no longer runs";
  EXPECT_EQ(privacy.microphone().dot()->value(), 0.0);
}

}  // namespace
}  // namespace ui

/*
 * Checks the screenshot activity from its lifetime and geometry up to the mounted card with its
 * drag, Finder button and exits. A position t runs from the pill at 0 to the card at 1. The first
 * tests call the pure functions directly; the fixture mounts the activity's morph builder and
 * records the methods that reach the host. Showing a new snapshot over an old one updates the same
 * card and plays its transitions, while pumping an empty view in between makes the next one start
 * fresh.
 */
#include "ui/providers/files/screenshot_activity.h"

#include <gtest/gtest.h>


#include "channels/screenshot_keys.h"
#include "tests/ui/activity_mount.h"
#include "tests/ui/providers/files/png_bytes.h"
#include "toolkit/channels/message_bus.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/testing/manual_scheduler.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/layout_views.h"
#include "ui/ui_messenger.h"

namespace ui {
namespace {

ScreenshotSnapshot shot(const char* name, std::int64_t width = 3024, std::int64_t height = 1964) {
  ScreenshotSnapshot s;
  s.name = name;
  s.width = width;
  s.height = height;
  return s;
}

TEST(ScreenshotActivity, LifetimeFollowsTheExitAndTheDrag) {
  ScreenshotSnapshot dragging = shot("a");
  dragging.isDragging = true;
  ScreenshotSnapshot deleting = shot("a");
  deleting.pendingDelete = true;
  // The 30 seconds passed in apply only to a resting card. A drag or a pending delete removes the
  // limit, so the card can't vanish under the pointer. An exit sets its own short time, 340 or 560
  // ms, even though both exits here start from a dragging snapshot.
  const std::pair<ScreenshotSnapshot, std::optional<tk::Duration>> cases[] = {
      {shot("a"), std::chrono::seconds(30)},
      {dragging, std::nullopt},
      {deleting, std::nullopt},
      {dragging.leaving(ScreenshotExit::deleted), tk::milliseconds(340)},
      {dragging.leaving(ScreenshotExit::draggedOut), tk::milliseconds(560)},
  };
  for (const auto& [snapshot, lifetime] : cases) {
    const Activity a = buildScreenshotActivity(snapshot, std::chrono::seconds(30));
    EXPECT_EQ(a.id, "screenshot");
    EXPECT_EQ(a.priority, ActivityPriority::screenshot);
    EXPECT_EQ(a.lifetime, lifetime);
    EXPECT_TRUE(a.expandable);
    EXPECT_FALSE(a.showsHoldCue);
    EXPECT_TRUE(a.morphBuilder);
  }
}

TEST(ScreenshotActivity, GeometryAndThumbnailSizes) {
  struct Geometry {
    double t, width, height, radius;
  };
  // All three values run linearly: halfway the width is (253 + 360) / 2 = 306.5 and the height (41
  // + 136) / 2 = 88.5. The pill's radius of 20.5 is half its height, which makes its ends fully
  // round.
  for (const Geometry& g : {Geometry{0, 253, 41, 20.5}, Geometry{0.5, 306.5, 88.5, 22.25}, Geometry{1, 360, 136, 24}}) {
    const ScreenshotGeometry at = ScreenshotGeometry::at(g.t);
    EXPECT_DOUBLE_EQ(at.width, g.width) << g.t;
    EXPECT_DOUBLE_EQ(at.height, g.height) << g.t;
    EXPECT_DOUBLE_EQ(at.radius, g.radius) << g.t;
  }
  EXPECT_EQ(screenshotThumbnailInner(0), QSizeF(24, 24));
  EXPECT_EQ(screenshotThumbnailInner(1), QSizeF(112, 72));

  // At 0 the picture covers the 24 by 24 box: the height fills it and the width runs over, 24 *
  // 1920 / 1080 = 42.67. At 1 it fits inside 112 by 72: the width fills it and the height is 112 *
  // 1080 / 1920 = 63.
  const QSizeF pill = screenshotThumbnailSize(1920, 1080, screenshotThumbnailInner(0), 0);
  EXPECT_NEAR(pill.width(), 42.67, 0.01);
  EXPECT_DOUBLE_EQ(pill.height(), 24);
  const QSizeF card = screenshotThumbnailSize(1920, 1080, screenshotThumbnailInner(1), 1);
  EXPECT_DOUBLE_EQ(card.width(), 112);
  EXPECT_DOUBLE_EQ(card.height(), 63);
  // A zero side gives no usable ratio, so 3:2 is used instead. That avoids a division by zero,
  // which would spread infinite or NaN sizes into the layout.
  for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{1920, 0}, {0, 1080}, {0, 0}}) {
    const QSizeF s = screenshotThumbnailSize(w, h, QSizeF(112, 72), 1);
    EXPECT_DOUBLE_EQ(s.width() / s.height(), 1.5) << w << "x" << h;
    EXPECT_TRUE(std::isfinite(screenshotThumbnailSize(w, h, QSizeF(24, 24), 0).height()));
  }
}

TEST(ScreenshotActivity, Marks) {
  // Both faces are fully faded at the midpoint, so the pill's and the card's versions don't
  // overlap there.
  const ScreenshotDeleteFaceLook half = ScreenshotDeleteFaceLook::at(0.5);
  EXPECT_EQ(half.pillOpacity, 0);
  EXPECT_EQ(half.cardOpacity, 0);
  EXPECT_EQ(ScreenshotDeleteFaceLook::at(0).pillOpacity, 1);
  EXPECT_EQ(ScreenshotDeleteFaceLook::at(1).cardOpacity, 1);

  // The stroke is not simply proportional: 2.85 is 0.075 of 38, but the same share of 16 would be
  // just 1.2.
  EXPECT_DOUBLE_EQ(screenshotBinStroke(16), 1.5);
  EXPECT_DOUBLE_EQ(screenshotBinStroke(38), 2.85);

  struct Beat {
    double ms;
    bool reduced;
    bool visible;
  };
  // The rows pin both edges. With full motion the check is hidden up to 25 ms, shows at 26 and is
  // gone at 460; with reduced motion it shows from the first millisecond and is gone at 560.
  const Beat beats[] = {{0, false, false},  {25, false, false},  {26, false, true},   {200, false, true},
                        {459, false, true}, {460, false, false}, {600, false, false}, {1, true, true},
                        {500, true, true},  {559, true, true},   {560, true, false}};
  for (const Beat& b : beats) EXPECT_EQ(ScreenshotCheckBeat::at(b.ms, b.reduced).opacity > 0, b.visible) << b.ms << " " << b.reduced;
  // Reduced motion leaves out the scaling and the stroke drawing: the check is whole at once.
  EXPECT_EQ(ScreenshotCheckBeat::at(300, true).scale, 1);
  EXPECT_EQ(ScreenshotCheckBeat::at(1, true).drawn, 1);
  EXPECT_LT(ScreenshotCheckBeat::at(400, false).lift, 0);
}

class ScreenshotCardTest : public ::testing::Test {
 protected:
  ScreenshotCardTest() : tester_(scheduler_), bus_(scheduler_), control_(bus_.host(), std::string(screenshot::kControlChannel)) {
    setUiMessenger(&bus_.ui());
    // Other methods succeed at once, but finderIcon results are stored, so a test decides when the
    // icon arrives and what it holds.
    control_.setMethodCallHandler([this](const tk::MethodCall& call, tk::MethodResult result) {
      calls_.push_back(call.method);
      if (call.method == "finderIcon") {
        iconReplies_.push_back(result);
      } else {
        result.success();
      }
    });
  }
  // The handler captures this fixture and the messenger belongs to bus_, so both are unset first.
  // Reduced motion is a global setting and would carry over into later tests.
  ~ScreenshotCardTest() override {
    control_.setMethodCallHandler(nullptr);
    setUiMessenger(nullptr);
    tk::MotionSettings::setReduceMotion(false);
  }

  // The builder is copied into the lambda because the activity is gone when this returns, while
  // the mounted view may build again on later frames.
  void show(const ScreenshotSnapshot& s, double t = 1) {
    const Activity a = buildScreenshotActivity(s, std::chrono::seconds(30));
    auto morph = *a.morphBuilder;
    tester_.pumpView(tk::make<tk::Builder>([morph, t](tk::BuildContext& c) { return morph(c, t); }), kCardContentSize);
  }

  long count(const char* method) const { return std::count(calls_.begin(), calls_.end(), method); }
  bool showsIcon(const char* name) const {
    auto icons = shownIconNames(tester_);
    return std::find(icons.begin(), icons.end(), name) != icons.end();
  }
  // The failed expectation doesn't stop the test, so a missing button still has to give some
  // point; the front of an empty list must not be read.
  QPointF finderButton() const {
    auto found = tester_.findAll([](const tk::Element& e) {
      const auto* v = dynamic_cast<const tk::Text*>(e.view().get());
      return v && v->text == "Show in Finder";
    });
    EXPECT_FALSE(found.empty());
    return found.empty() ? QPointF() : tester_.centerOf(found.front());
  }

  tk::ManualScheduler scheduler_;
  tk::ViewTester tester_;
  tk::MessageBus bus_;
  tk::MethodChannel control_;
  std::vector<std::string> calls_;
  std::vector<tk::MethodResult> iconReplies_;
};

TEST_F(ScreenshotCardTest, LabelsForEachState) {
  // The title drops the date and the "at" from the file name. The spoken label puts its own word
  // in front of that title, which is why "Screenshot" occurs twice.
  ScreenshotSnapshot s = shot("Screenshot 2025-03-14 at 9.41.07");
  show(s);
  EXPECT_TRUE(tester_.hasSemanticsLabel(
      "Screenshot Screenshot 9.41.07, 3024 \u00D7 1964. Drag it into another app, or drop it back here to delete it."));
  EXPECT_TRUE(tester_.hasText("Screenshot 9.41.07"));
  EXPECT_TRUE(tester_.hasText("3024 \u00D7 1964 · PNG"));
  // With both flags set, the pending delete decides the label.
  s.isDragging = true;
  s.pendingDelete = true;
  show(s);
  EXPECT_TRUE(tester_.hasSemanticsLabel("Release to delete this screenshot."));
  show(s.leaving(ScreenshotExit::deleted));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Screenshot deleted."));
  // Clears the deleted exit, so the next one starts on a new card instead of following on from it.
  tester_.pumpView(tk::SizedBox::shrink());
  show(s.leaving(ScreenshotExit::draggedOut));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Screenshot handed over."));
}

TEST_F(ScreenshotCardTest, PillShowsOnlyTheThumbnailAndName) {
  show(shot("Screenshot 2025-03-14 at 9.41.07"), 0);
  EXPECT_TRUE(tester_.hasText("Screenshot 9.41.07"));
  EXPECT_FALSE(tester_.hasText("Show in Finder"));
  // The image icon is the placeholder for a snapshot without thumbnail bytes; once there are bytes
  // it must be gone.
  EXPECT_TRUE(showsIcon("image"));
  ScreenshotSnapshot withThumb = shot("b", 1920, 1080);
  withThumb.thumbnailPng = pngBytes(192, 108);
  tester_.pumpView(tk::SizedBox::shrink());
  show(withThumb, 0);
  EXPECT_FALSE(showsIcon("image"));
}

TEST_F(ScreenshotCardTest, TheThumbnailCoversThePillsSquareAndFitsTheCard) {
  ScreenshotSnapshot s = shot("a", 1920, 1080);
  s.thumbnailPng = pngBytes(192, 108);
  // These are the sizes screenshotThumbnailSize gives for 1920 by 1080, now measured on the
  // mounted image. The bytes are a tenth of that size in the same ratio, so the box and not the
  // bitmap sets the drawn size.
  for (auto [t, size] : {std::pair<double, QSizeF>{0, QSizeF(42.67, 24)}, {1, QSizeF(112, 63)}}) {
    tester_.pumpView(tk::SizedBox::shrink());
    show(s, t);
    tester_.pumpAndSettle();
    auto images = tester_.findAllOfType<tk::Image>();
    ASSERT_EQ(images.size(), 1u) << t;
    const QRectF drawn = tester_.rectOf(images.front());
    EXPECT_NEAR(drawn.width(), size.width(), 0.01) << t;
    EXPECT_NEAR(drawn.height(), size.height(), 0.01) << t;
  }
}

TEST_F(ScreenshotCardTest, TheCursorIsAnOpenHandAndClosedWhileDragging) {
  ScreenshotSnapshot s = shot("a");
  show(s);
  tester_.hover({60, 60});
  tester_.pump();
  EXPECT_EQ(tester_.cursor(), Qt::OpenHandCursor);
  s.isDragging = true;
  show(s);
  // The pointer moves by one point so that a new hover event follows the rebuild.
  tester_.hover({61, 60});
  tester_.pump();
  EXPECT_EQ(tester_.cursor(), Qt::ClosedHandCursor);
}

TEST_F(ScreenshotCardTest, APanOnTheCardStartsTheDragButNotOnTheButton) {
  show(shot("a"));
  tester_.pumpAndSettle();
  // A pan that begins on the button is neither a card drag nor a tap. The second drag, from the
  // card itself, shows that the zero counts don't come from a drag that never works.
  tester_.drag(finderButton(), {0, 30});
  tester_.pumpAndSettle();
  EXPECT_EQ(count("startDragOut"), 0);
  EXPECT_EQ(count("reveal"), 0);
  tester_.drag({60, 60}, {30, 30});
  tester_.pumpAndSettle();
  EXPECT_EQ(count("startDragOut"), 1);
}

TEST_F(ScreenshotCardTest, ShowInFinderRevealsAndShowsItsCheckUntil600MsAfterTheLastTap) {
  show(shot("a"));
  tester_.pumpAndSettle();
  tester_.tap(finderButton());
  tester_.pump();
  EXPECT_EQ(count("reveal"), 1);
  EXPECT_TRUE(showsIcon("check"));
  // The second tap restarts the time. At 400 + 590 = 990 ms the first tap's 600 ms are long over,
  // but the check stays; 20 ms later, 610 ms after the second tap, it goes. Each tap still sends
  // its own reveal.
  tester_.pump(tk::milliseconds(400));
  tester_.tap(finderButton());
  tester_.pump(tk::milliseconds(590));
  EXPECT_TRUE(showsIcon("check"));
  tester_.pump(tk::milliseconds(20));
  tester_.pumpAndSettle();
  EXPECT_FALSE(showsIcon("check"));
  EXPECT_TRUE(showsIcon("folder_open"));
  EXPECT_EQ(count("reveal"), 2);
}

TEST_F(ScreenshotCardTest, TheFinderIconIsAskedOnceWhilePendingAndAgainAfterNothing) {
  show(shot("a"));
  tester_.pumpAndSettle();
  // The card is mounted anew while the first request is unanswered, and it must join that request
  // rather than send another.
  tester_.pumpView(tk::SizedBox::shrink());
  show(shot("a"));
  tester_.pumpAndSettle();
  EXPECT_EQ(count("finderIcon"), 1);
  // A success without a value means no icon, and that is not remembered: the next mount asks
  // again. Real bytes are kept, so the third mount sends nothing and shows the icon instead of the
  // folder.
  iconReplies_.back().success();
  scheduler_.runPending();
  tester_.pumpView(tk::SizedBox::shrink());
  show(shot("a"));
  tester_.pumpAndSettle();
  EXPECT_EQ(count("finderIcon"), 2);
  iconReplies_.back().success(tk::Value(pngBytes(30, 30)));
  scheduler_.runPending();
  tester_.pumpAndSettle();
  EXPECT_FALSE(showsIcon("folder_open"));
  tester_.pumpView(tk::SizedBox::shrink());
  show(shot("a"));
  tester_.pumpAndSettle();
  EXPECT_EQ(count("finderIcon"), 2);
  EXPECT_FALSE(showsIcon("folder_open"));
}

TEST_F(ScreenshotCardTest, ASecondScreenshotPlaysTheOldFaceOut) {
  auto titleRect = [this](const QString& title) {
    auto found = tester_.findAll([&title](const tk::Element& e) {
      const auto* v = dynamic_cast<const tk::Text*>(e.view().get());
      return v && v->text == title;
    });
    return found.empty() ? QRectF() : tester_.rectOf(found.front());
  };
  show(shot("first"));
  tester_.pumpAndSettle();
  const QRectF before = titleRect("first");
  show(shot("second"));
  // Long enough for the outward motion to reach its end, but the old face is still mounted and can
  // be measured.
  tester_.pump(tk::milliseconds(140));
  EXPECT_TRUE(tester_.hasText("second"));
  // Out by 130 ms: 7 pt down, shrunk to 0.94 about the card's centre.
  const QRectF after = titleRect("first");
  // 68 is half the card's height of 136. Scaling about that centre moves a top edge y to 68 + (y -
  // 68) * 0.94, and the 7 points down are added after; a top of 20 would land at 29.88.
  EXPECT_NEAR(after.top(), 7 + 68 + (before.top() - 68) * 0.94, 0.5);
  EXPECT_NEAR(after.height(), before.height() * 0.94, 0.5);
  tester_.pumpAndSettle();
  EXPECT_FALSE(tester_.hasText("first"));
}

TEST_F(ScreenshotCardTest, TheFaceKeepsItsButtonWhileTheOldFaceLeaves) {
  show(shot("first"));
  tester_.pumpAndSettle();
  tester_.tap(finderButton());
  tester_.pump();
  ASSERT_TRUE(showsIcon("check"));
  show(shot("second"));
  tester_.pump(tk::milliseconds(50));
  // The check was started by a tap on the first card, so seeing it now proves that the button kept
  // its state. Rebuilding the button with each face would lose it.
  EXPECT_TRUE(showsIcon("check"));
  EXPECT_EQ(count("finderIcon"), 1);
}

TEST_F(ScreenshotCardTest, ADragShrinksTheFaceExceptUnderReducedMotion) {
  for (bool reduced : {false, true}) {
    tk::MotionSettings::setReduceMotion(reduced);
    tester_.pumpView(tk::SizedBox::shrink());
    ScreenshotSnapshot s = shot("a");
    s.isDragging = true;
    show(s);
    bool shrunk = false;
    // This reads the scale the view aims for, not the animated value of the moment, so no time has
    // to pass after the card is shown.
    for (tk::Element* e : tester_.findAllOfType<tk::AnimatedScale>())
      shrunk = shrunk || static_cast<const tk::AnimatedScale&>(*e->view()).scale == 0.94;
    EXPECT_EQ(shrunk, !reduced) << reduced;
  }
}

TEST_F(ScreenshotCardTest, UnderReducedMotionThePartsOnlyFadeIn) {
  tk::MotionSettings::setReduceMotion(true);
  show(shot("a"));
  // The fade takes 150 ms, so at 160 the picture must already match the settled one pixel for
  // pixel; a part still moving or fading would differ.
  tester_.pump(tk::milliseconds(160));
  const QImage faded = tester_.paint();
  tester_.pumpAndSettle();
  EXPECT_EQ(faded, tester_.paint()) << "whole after 150 ms";
}

TEST_F(ScreenshotCardTest, ExitsLeaveNothingRunning) {
  for (ScreenshotExit exit : {ScreenshotExit::deleted, ScreenshotExit::draggedOut}) {
    tester_.pumpView(tk::SizedBox::shrink());
    ScreenshotSnapshot s = shot("a");
    s.isDragging = true;
    show(s);
    tester_.pumpAndSettle();
    show(s.leaving(exit));
    // 300 ms lies inside both exits, which last 340 and 560 ms, so a frame must be waiting. At 600
    // both are over, and a frame still scheduled would mean an animation that never stops.
    tester_.pump(tk::milliseconds(300));
    EXPECT_TRUE(tester_.hasScheduledFrame());
    tester_.pump(tk::milliseconds(300));
    EXPECT_FALSE(tester_.hasScheduledFrame());
  }
}

}  // namespace
}  // namespace ui

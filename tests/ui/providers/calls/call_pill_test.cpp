/*
 * Checks the whole call pill inside a shell: the timing arithmetic of its body first, then its
 * collapsed, expanded and ended forms as laid out, painted and announced. Events sent through
 * shell_->calls() get their lifetime and length there and end up on the stack; show() registers an
 * activity directly where a test needs a length or a missing start that this path would alter.
 * Tests move the clock with pump() and sample at instants chosen against the length of an
 * animation, so a changed duration can move a sample out of its phase.
 */
#include <gtest/gtest.h>

#include "tests/ui/shell_view_fixture.h"
#include "toolkit/views/icon.h"
#include "ui/providers/calls/call_activity.h"
#include "ui/providers/calls/call_motion.h"
#include "ui/providers/calls/call_pill_parts.h"
#include "ui/shell/surface/hold_cue.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

const QString kLiveVoice = "In a voice call, Design review on Zoom.";

TEST(CallBodyClockTest, ElementsReadBothClocksAtAnyInstant) {
  // arrive is a fraction of arriveMs, so 0.5 of 300 is 150 ms in. arrival() takes delay, then
  // duration: (150 - 130) / 190 = 20 / 190, and a delay of 200 has not yet passed, which gives 0.
  const CallBodyClock arriving{.arrive = 0.5, .arriveMs = 300};
  EXPECT_DOUBLE_EQ(arriving.arrival(130, 190), 20.0 / 190);
  EXPECT_DOUBLE_EQ(arriving.arrival(200, 100), 0.0);
  EXPECT_DOUBLE_EQ(arriving.morph(0, 240, tk::Curves::linear), 0.0) << "a live body has not begun to end";
  EXPECT_FALSE(arriving.ended());

  // Under reduced motion delay and duration are ignored: arrival() returns the plain 0.5, morph()
  // is complete although the end is at 0.2, and entrance() changes opacity but neither scale nor
  // position.
  const CallBodyClock reduced{.arrive = 0.5, .arriveMs = 150, .end = 0.2, .reduceMotion = true};
  EXPECT_DOUBLE_EQ(reduced.arrival(130, 190), 0.5) << "one plain fade, whatever the schedule";
  EXPECT_DOUBLE_EQ(reduced.morph(110, 170, tk::Curves::linear), 1.0);
  const CallEntrance plainFade = reduced.entrance(220, 25, -6, CallCurves::overshoot(), 0.84, 0.0);
  EXPECT_EQ(plainFade.scale, 1.0);
  EXPECT_EQ(plainFade.scaleX, 1.0);
  EXPECT_EQ(plainFade.dy, 0.0);
  EXPECT_DOUBLE_EQ(plainFade.opacity, tk::Curves::easeOutCubic->transform(0.5));

  // Half of the end stands for 170 ms here, since (170 - 110) / 170 = 60 / 170, so the whole end
  // takes 340 ms; an element due to finish at 100 ms is held at 1.
  const CallBodyClock ending{.arrive = 1.0, .end = 0.5};
  EXPECT_DOUBLE_EQ(ending.morph(110, 170, tk::Curves::linear), 60.0 / 170);
  EXPECT_DOUBLE_EQ(ending.morph(0, 100, tk::Curves::linear), 1.0);
  EXPECT_TRUE(ending.ended());
  EXPECT_FALSE(ending.fullyEnded());
  EXPECT_EQ(ending.entrance(220, 25, -6), CallEntrance{}) << "arrived elements stand still";

  const CallBodyClock early{.arrive = 0.1, .arriveMs = 300};  // 30 ms in
  // entrance() takes duration before delay, the reverse of arrival(): (30 - 20) / 230 = 10 / 230.
  // The scale runs on the given curve, while the shift from -4 to 0 runs on longEase.
  const CallEntrance mark = early.entrance(230, 20, -4, CallCurves::overshoot(), 0.84);
  const double e = 10.0 / 230;
  EXPECT_DOUBLE_EQ(mark.scale, 0.84 + 0.16 * CallCurves::overshoot()->transform(e));
  EXPECT_DOUBLE_EQ(mark.dy, -4 * (1 - CallCurves::longEase()->transform(e)));
  // The delay of 75 ms is past the 30 ms reached, so the width is still at its starting value of
  // 0.
  const CallEntrance divider = early.entrance(190, 75, 0, nullptr, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(divider.scaleX, 0.0) << "the divider has not begun to grow";
}

class CallPillTest : public testing::ShellViewTest {
 protected:
  CallEvent call(const std::string& id = "us.zoom.xos#1", std::optional<std::string> title = "Design review") {
    CallEvent e;
    e.id = id;
    e.appName = "Zoom";
    e.appId = "us.zoom.xos";
    e.title = std::move(title);
    // The start lies 65 s before the moment of creation, so the length reads 01:05 then and grows
    // as the test pumps.
    e.connectedAt = scheduler_.now() - 65s;
    e.actions = {CallAction::open};
    return e;
  }
  static CallEvent ended(CallEvent e) {
    e.state = CallState::ended;
    e.actions.clear();
    return e;
  }
  // Bypasses the controller, which would fill in a missing start with the arrival time and work
  // out the length itself.
  void show(const CallEvent& e, std::optional<tk::Duration> length = std::nullopt) {
    shell_->stack().registerActivity(buildCallActivity(e, length, nullptr, 5s));
  }

  QRectF rectOf(const tk::Element* e) const { return e ? tester_.rectOf(e) : QRectF(); }
  template <typename T>
  QRectF rectOfType() const {
    return rectOf(tester_.findOfType<T>());
  }
  bool shows(const QString& glyph) const {
    for (tk::Element* e : tester_.findAllOfType<tk::Icon>())
      if (static_cast<const tk::Icon&>(*e->view()).name == glyph) return true;
    return false;
  }
  // The brightest grey within `area`, 0..255.
  int brightest(const QRectF& area) {
    // The loops use view coordinates as pixel indexes, which fits a picture painted at a ratio of
    // one.
    const QImage image = tester_.paint();
    int best = 0;
    for (int y = int(area.top()); y < int(area.bottom()); ++y)
      for (int x = int(area.left()); x < int(area.right()); ++x) best = std::max(best, image.pixelColor(x, y).red());
    return best;
  }
};

void expectRect(const QRectF& actual, const QRectF& expected) {
  EXPECT_NEAR(actual.left(), expected.left(), 0.01);
  EXPECT_NEAR(actual.top(), expected.top(), 0.01);
  EXPECT_NEAR(actual.width(), expected.width(), 0.01);
  EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

TEST_F(CallPillTest, AnEndedPillShowsAHoldCueOnlyWhenItStaysLong) {
  CallEvent a = call();
  shell_->calls().handle(a);
  tester_.pump(500ms);
  EXPECT_NE(tester_.findOfType<HoldCue>(), nullptr);
  shell_->calls().handle(ended(a));  // on display: 900 ms
  tester_.pump(100ms);
  EXPECT_EQ(tester_.findOfType<HoldCue>(), nullptr);

  // The pauses matter: 100 ms plus 1 s outlasts the 900 ms pill of the first call, and 6 s
  // outlasts the 5 s pill of the second, so that one ends off display.
  tester_.pump(1s);
  CallEvent b = call("us.zoom.xos#2");
  shell_->calls().handle(b);
  tester_.pump(6s);  // its pill has timed out: only the dashboard lists the call
  ASSERT_TRUE(shell_->stack().top());
  ASSERT_EQ(shell_->stack().top()->id, "dashboard");
  shell_->calls().handle(ended(b));  // off display: 2500 ms
  tester_.pump(100ms);
  EXPECT_NE(tester_.findOfType<HoldCue>(), nullptr);
  EXPECT_EQ(shell_->stack().top()->holdCueStyle.span, tk::Duration(1500ms));
}

// 43 is the title's resting place. At 100 ms both titles must be between 1 and 18 px from it, one
// on either side, which catches the slide midway; an update with the same id must not move the
// title at all.
TEST_F(CallPillTest, ANewEventOfTheCallUpdatesInPlaceWhileANewCallSlidesIn) {
  CallEvent a = call();
  shell_->calls().handle(a);
  tester_.pump(1s);
  ASSERT_NEAR(textRect("Design review").left(), 43, 0.01);

  a.title = "Design review, part two";
  shell_->calls().handle(a);
  tester_.pump(16ms);
  EXPECT_NEAR(textRect("Design review, part two").left(), 43, 0.01) << "no slide for the same call";
  EXPECT_TRUE(textRect("Design review").isEmpty());

  CallEvent b = call("us.zoom.xos#2", "Standup");
  shell_->calls().handle(b);
  tester_.pump(100ms);
  const double leaving = textRect("Design review, part two").left();
  const double coming = textRect("Standup").left();
  EXPECT_LT(leaving, 43 - 1) << "the old call leaves to the left";
  EXPECT_GT(leaving, 43 - 18);
  EXPECT_GT(coming, 43 + 1) << "the new one comes in from the right";
  EXPECT_LT(coming, 43 + 18);
  tester_.pump(300ms);
  EXPECT_TRUE(textRect("Design review, part two").isEmpty());
  EXPECT_NEAR(textRect("Standup").left(), 43, 0.01);
}

TEST_F(CallPillTest, ADisplayedCallThatEndsMorphsIntoItsEndedForm) {
  CallEvent a = call();
  shell_->calls().handle(a);
  expand();
  ASSERT_NE(tester_.findOfType<OpenCapsule>(), nullptr);
  shell_->calls().handle(ended(a));
  // The end takes 340 ms, so at 170 ms both forms are in the tree; 200 ms more makes 370 ms, past
  // the end, and the live parts must be gone.
  tester_.pump(170ms);
  EXPECT_NE(tester_.findOfType<LiveDot>(), nullptr) << "half way, the dot is still fading out";
  EXPECT_NE(tester_.findOfType<OpenCapsule>(), nullptr);
  EXPECT_TRUE(shows("phone"));
  tester_.pump(200ms);
  EXPECT_EQ(tester_.findOfType<LiveDot>(), nullptr);
  EXPECT_EQ(tester_.findOfType<OpenCapsule>(), nullptr);
  EXPECT_TRUE(tester_.hasText("Ended"));
  EXPECT_TRUE(tester_.hasText("Zoom \u00B7 Call ended"));
}

// The ended glyph and label come in ahead of the live dot and the Open
// capsule: those keep their state while they fade out, so the dot's pulse
// goes on from where it stood and the capsule keeps its hover.
TEST_F(CallPillTest, TheEndOfADisplayedCallLeavesTheDotAndTheCapsuleTheirState) {
  CallEvent a = call();
  shell_->calls().handle(a);
  expand();
  tester_.pump(700ms);
  // Gives a state when exactly one view of the type is mounted and null otherwise, so a duplicate
  // made during the morph would fail the comparison just as a recreated state would.
  const auto stateOfType = [this](const std::type_info& type) -> const tk::StateBase* {
    const auto all = tester_.findAll([&type](const tk::Element& e) { return typeid(*e.view()) == type; });
    return all.size() == 1 ? all.front()->state() : nullptr;
  };
  const tk::StateBase* dot = stateOfType(typeid(LiveDot));
  const tk::StateBase* capsule = stateOfType(typeid(OpenCapsule));
  ASSERT_NE(dot, nullptr);
  ASSERT_NE(capsule, nullptr);
  shell_->calls().handle(ended(a));
  tester_.pump(16ms);
  EXPECT_EQ(stateOfType(typeid(LiveDot)), dot);
  EXPECT_EQ(stateOfType(typeid(OpenCapsule)), capsule);
  tester_.pump(60ms);
  EXPECT_EQ(stateOfType(typeid(LiveDot)), dot);
  EXPECT_EQ(stateOfType(typeid(OpenCapsule)), capsule);
}

TEST_F(CallPillTest, UnderReducedMotionTheEndSwapsAtOnceUnderAShortFade) {
  tk::MotionSettings::setReduceMotion(true);
  CallEvent a = call();
  shell_->calls().handle(a);
  tester_.pump(1s);
  const QRectF name = textRect("Design review");
  ASSERT_FALSE(name.isEmpty());
  shell_->calls().handle(ended(a));
  tester_.pump(16ms);
  EXPECT_EQ(tester_.findOfType<LiveDot>(), nullptr);
  EXPECT_TRUE(shows("phone"));
  // One frame after the end the title must be under 60 % of its settled brightness. The floor of
  // 150 on the settled value makes sure there is text in the area.
  const int fading = brightest(name);
  tester_.pump(120ms);
  const int settled = brightest(name);
  EXPECT_GT(settled, 150);
  EXPECT_LT(fading, settled * 6 / 10) << "the body fades back in from 0.35";

  // A new call cross-fades in place.
  shell_->calls().handle(call("us.zoom.xos#2", "Standup"));
  tester_.pump(70ms);
  EXPECT_NEAR(textRect("Standup").left(), 43, 0.01);
  tester_.pump(100ms);
  EXPECT_TRUE(textRect("Design review").isEmpty());
}

TEST_F(CallPillTest, AnEndedPillWithoutALengthShowsNoneCollapsedAndZeroExpanded) {
  // The missing length is left out of the collapsed form and the spoken label, but the expanded
  // form has a place for it and shows 00:00.
  show(ended(call()));
  tester_.pump(500ms);
  EXPECT_FALSE(tester_.hasText("00:00"));
  EXPECT_TRUE(shows("phone"));
  expand();
  EXPECT_TRUE(tester_.hasText("00:00"));
  EXPECT_TRUE(tester_.hasSemanticsLabel("Call ended."));
}

TEST_F(CallPillTest, ALiveCallWithoutAStartShowsAStillZero) {
  CallEvent a = call();
  a.connectedAt.reset();
  show(a);
  tester_.pump(500ms);
  EXPECT_TRUE(tester_.hasText("00:00"));
  tester_.pump(3s);
  EXPECT_TRUE(tester_.hasText("00:00"));
}

TEST_F(CallPillTest, TheMainStatesAtDevicePixelRatioTwo) {
  CallEvent a = call();
  shell_->calls().handle(a);
  tester_.pump(1500ms);
  {
    SCOPED_TRACE("collapsed live");
    const QImage image = tester_.paint(2.0);
    expectRect(rectOfType<CallMarkSquircle>(), {8, 7, 26, 26});
    expectRect(rectOfType<LiveDot>(), {8 + 176.4, 17, 6, 6});
    // The dot starts at 184.4 and is 6 wide, so 187.4 is its centre. Green is compared with red,
    // not with a fixed colour, because the pulse changes the shade.
    const QColor dot = tk::ViewTester::colorAt(image, {8 + 179.4, 20});
    EXPECT_GT(dot.green(), 100);
    EXPECT_GT(dot.green(), 2 * dot.red());
    EXPECT_NEAR(textRect("Design review").left(), 8 + 35, 0.01);
    EXPECT_NEAR(textRect("Design review").center().y(), 20, 0.5);
    EXPECT_NEAR(textRect("01:06").left(), 8 + 187, 0.01);
    EXPECT_EQ(tester_.semanticsLabels(), std::vector<QString>{kLiveVoice});
    EXPECT_EQ(tester_.findSemantics(kLiveVoice)->liveRegion, true);
  }
  expand();
  {
    SCOPED_TRACE("expanded live voice");
    const QImage image = tester_.paint(2.0);
    expectRect(rectOfType<CallMarkSquircle>(), {19, 16.5, 42, 42});
    expectRect(rectOfType<LiveDot>(), {18.5, 104.6, 10, 10});
    expectRect(rectOfType<OpenCapsule>(), {277, 98.45, 64.4, 24.3});
    EXPECT_NEAR(textRect("Design review").left(), 6 + 67.2, 0.01);
    EXPECT_NEAR(textRect("Design review").center().y(), 6 + 22.4, 0.5);
    EXPECT_NEAR(textRect("Zoom \u00B7 Voice").left(), 6 + 67.2, 0.01);
    EXPECT_TRUE(tester_.hasText("Open"));
    EXPECT_EQ(tk::ViewTester::colorAt(image, {206, 88}), QColor::fromRgba(0xFF121214));
    EXPECT_EQ(tk::ViewTester::colorAt(image, {3, 68}), QColor(Qt::black)) << "outside the 6 px inset";
    const QColor dot = tk::ViewTester::colorAt(image, {23.5, 109.6});
    EXPECT_GT(dot.green(), 2 * dot.red());
    EXPECT_EQ(tester_.semanticsLabels(), std::vector<QString>{kLiveVoice});
  }
  a.video = true;
  shell_->calls().handle(a);
  tester_.pump(100ms);
  {
    SCOPED_TRACE("expanded live video");
    EXPECT_TRUE(tester_.hasText("Zoom \u00B7 Video"));
    EXPECT_TRUE(shows("videocam"));
    EXPECT_EQ(tester_.semanticsLabels(), std::vector<QString>{"In a video call, Design review on Zoom."});
  }
  // 65 s at creation plus 1.5 s and 100 ms of pumping make 66.6 s; the time spent in expand()
  // brings the length past 67 s, hence 01:07.
  shell_->calls().handle(ended(a));
  tester_.pump(500ms);
  {
    SCOPED_TRACE("expanded ended");
    EXPECT_TRUE(tester_.hasText("Ended"));
    EXPECT_TRUE(tester_.hasText("Zoom \u00B7 Call ended"));
    EXPECT_EQ(tester_.findOfType<OpenCapsule>(), nullptr);
    EXPECT_EQ(tester_.findOfType<LiveDot>(), nullptr);
    EXPECT_NEAR(textRect("01:07").left(), 6 + 30.2, 0.01);
    EXPECT_EQ(tester_.semanticsLabels(), std::vector<QString>{"Call ended, 01:07."});
  }
  // A new id registered directly with a fixed 65 s, so the label does not depend on the time the
  // test has used. The 1 s pump below stays within its 5 s lifetime.
  show(ended(call("us.zoom.xos#3")), 65s);
  shell_->lifecycle().handleOutsideClick();
  tester_.setSize({253, 41});
  tester_.pump(1s);
  {
    SCOPED_TRACE("collapsed ended");
    EXPECT_EQ(tester_.findOfType<LiveDot>(), nullptr);
    EXPECT_TRUE(shows("phone"));
    EXPECT_NEAR(textRect("01:05").left(), 8 + 187, 0.01);
    EXPECT_EQ(tester_.semanticsLabels(), std::vector<QString>{"Call ended, 01:05."});
  }
}

}  // namespace
}  // namespace ui

/*
 * Puts a ringing card into the shell and checks its layout, painted colours, spoken labels and
 * button callbacks. ring() registers one activity with a builder for each face, expand() opens it,
 * and the checks read the tester's tree or a painted image. Taps end in two counters on the
 * fixture, which show which button ran.
 */
#include "ui/providers/calls/ringing_card.h"

#include <gtest/gtest.h>

#include "tests/ui/shell_view_fixture.h"
#include "toolkit/views/text.h"
#include "ui/shell/surface/hold_cue.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

class RingingCardTest : public testing::ShellViewTest {
 protected:
  // Has to run before expand(), since it puts the card on the stack and pumps 400 ms of frames.
  // The tone also picks the second button's word: warm gives Repeat, anything else Stop.
  void ring(QString title, RingingActionTone tone) {
    Activity a;
    a.id = "timer-ringing";
    a.priority = ActivityPriority::ringingEvent;
    // The title is captured by copy because the builder outlives this call.
    a.collapsedBuilder = [title](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
      return tk::make<RingingCollapsed>("timer", title, "Ringing", "00:00", "Timer ringing: " + title);
    };
    a.expandedBuilder = [this, title, tone](tk::BuildContext&, LifecycleState) -> tk::ViewPtr {
      return tk::make<RingingExpanded>(
          "timer", title, "05:00", "notifications_active", "Ringing", "Dismiss", [this] { ++primaryTaps_; },
          tone == RingingActionTone::warm ? "Repeat" : "Stop", tone, [this] { ++secondaryTaps_; },
          "Timer ringing: " + title);
    };
    shell_->stack().registerActivity(a);
    tester_.pump(400ms);
  }

  int primaryTaps_{0};
  int secondaryTaps_{0};
};

TEST_F(RingingCardTest, CollapsedLineSitsOnTheRedSurfaceAndCutsALongTitle) {
  ring("Pasta water for the whole family dinner tonight", RingingActionTone::warm);
  EXPECT_EQ(at({126, 37}), QColor::fromRgba(0xFF150A0A));
  EXPECT_GT(at({126, 40.5}).red(), 0x90) << "the red border";
  EXPECT_EQ(tester_.findOfType<HoldCue>(), nullptr);

  const QRectF value = textRect("00:00");
  ASSERT_FALSE(value.isEmpty());
  const QSizeF whole = tk::measureText("00:00", tk::TextStyle{.size = 15, .weight = 500, .tabularFigures = true});
  EXPECT_NEAR(value.width(), whole.width(), 0.5) << "the value stays whole";
  // The collapsed face is 253 wide with 12 kept free on the right, so the value may end at 241.5
  // at most, the half unit being tolerance.
  EXPECT_LE(value.right(), 253 - 12 + 0.5);
  const QRectF line = textRect("Pasta water for the whole family dinner tonight \u2022 Ringing");
  ASSERT_FALSE(line.isEmpty());
  EXPECT_LT(line.right(), value.left()) << "the title line gives way before the value";
  EXPECT_EQ(tester_.semanticsLabels(),
            std::vector<QString>{"Timer ringing: Pasta water for the whole family dinner tonight"});
  EXPECT_TRUE(tester_.findSemantics("Timer ringing: Pasta water for the whole family dinner tonight")->liveRegion);
}

TEST_F(RingingCardTest, ExpandedCardHasTwoButtonsColouredByTone) {
  for (RingingActionTone tone : {RingingActionTone::warm, RingingActionTone::danger}) {
    ring("Tea", tone);
    expand();
    const QString second = tone == RingingActionTone::warm ? "Repeat" : "Stop";
    const QRectF dismiss = textRect("Dismiss");
    const QRectF other = textRect(second);
    ASSERT_FALSE(dismiss.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    // The buttons' fills: 159 by 30 with their tops at 94, 10 apart.
    const QImage image = tester_.paint(2.0);
    const QColor expected = QColor::fromRgba(tone == RingingActionTone::warm ? 0xFFE0903A : 0xFFC4453F);
    // Across the card, 16 + 159 + 10 + 159 + 16 makes 360, so x 186 and x 343 lie one unit inside
    // the second button's two edges. The y of 109 is mid-height, 94 + 15.
    EXPECT_EQ(tk::ViewTester::colorAt(image, {16 + 159 + 10 + 1, 109}), expected);
    EXPECT_EQ(tk::ViewTester::colorAt(image, {360 - 16 - 1, 109}), expected);
    EXPECT_EQ(tk::ViewTester::colorAt(image, {16 + 1, 109}), QColor::fromRgba(0xFF2B2424));
    EXPECT_EQ(tk::ViewTester::colorAt(image, {16 + 159 + 5, 109}), QColor::fromRgba(0xFF150A0A)) << "the gap";
    // Probes half a unit to either side of 94 and 124 pin the button's top and bottom edges.
    EXPECT_EQ(tk::ViewTester::colorAt(image, {100, 93.5}), QColor::fromRgba(0xFF150A0A)) << "above the tops";
    EXPECT_EQ(tk::ViewTester::colorAt(image, {100, 94.5}), QColor::fromRgba(0xFF2B2424));
    EXPECT_EQ(tk::ViewTester::colorAt(image, {100, 123.5}), QColor::fromRgba(0xFF2B2424));
    EXPECT_EQ(tk::ViewTester::colorAt(image, {100, 124.5}), QColor::fromRgba(0xFF150A0A)) << "30 high";
    EXPECT_NEAR(dismiss.center().x(), 16 + 159 / 2.0, 0.5);
    EXPECT_NEAR(dismiss.center().y(), 94 + 15, 1.0);
    EXPECT_NEAR(other.center().x(), 16 + 159 + 10 + 159 / 2.0, 0.5);

    EXPECT_TRUE(tester_.hasSemanticsLabel("Timer ringing: Tea"));
    EXPECT_TRUE(tester_.findSemantics("Dismiss")->isButton);
    // The next round reuses this fixture and the same activity id, so the card is closed and the
    // view put back to its collapsed size before ring() runs again.
    shell_->lifecycle().handleOutsideClick();
    tester_.setSize({253, 41});
    tester_.pump(600ms);
  }
}

TEST_F(RingingCardTest, EachButtonRunsOnlyItsOwnCallbackAndTheCardStays) {
  ring("Tea", RingingActionTone::danger);
  expand();
  tester_.tap(textRect("Stop").center());
  tester_.pump(300ms);
  EXPECT_EQ(secondaryTaps_, 1);
  EXPECT_EQ(primaryTaps_, 0);
  // This button is pressed through its semantics and the other by position, which covers both
  // routes.
  EXPECT_TRUE(tester_.tapSemantics("Dismiss"));
  tester_.pump(300ms);
  EXPECT_EQ(primaryTaps_, 1);
  EXPECT_EQ(secondaryTaps_, 1);
  // The callbacks here just count, so this shows that a tap does not take the card away by itself.
  EXPECT_EQ(shell_->stack().top()->id, "timer-ringing");
}

}  // namespace
}  // namespace ui

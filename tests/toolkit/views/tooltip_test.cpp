/*
 * Pins down when a tooltip's label appears, when it goes and where it is drawn, in a small root
 * whose clock the tests move by hand. A shared helper builds the scene; the tests hover, pump time
 * up to or past the wait, then search the tree for the label's text. That order matters, because
 * the wait is counted from the hover and a check sees what has been built by then. The last two
 * tests also sample painted pixels, which a tree search cannot vouch for.
 */
#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/tooltip.h"

namespace {

using tk::make;

// A 40×20 target with a tooltip at `at` in a 200×100 root.
tk::ViewPtr targetAt(QPointF at, tk::Duration wait, int* taps = nullptr) {
  // The pointer is captured by value and may be null, in which case taps are swallowed uncounted.
  auto target = make<tk::GestureDetector>(make<tk::SizedBox>(40.0, 20.0, make<tk::ColoredBox>(Qt::blue)),
                                          [taps] { if (taps) ++*taps; });
  return make<tk::Stack>(std::vector<tk::ViewPtr>{make<tk::Positioned>(
      tk::Positioned::Edges{.left = at.x(), .top = at.y()}, make<tk::Tooltip>("Living Room", wait, target))});
}

constexpr QPointF kTarget{80, 10};
// The middle of the target, which spans 80 to 120 across and 10 to 30 down, so a move of 3 to the
// right stays inside it.
constexpr QPointF kOverTarget{100, 20};

TEST(TooltipTest, AppearsAfterItsDelayAndGoesOnExitOrPress) {
  enum class Leave { hoverAway, press, leaveWindow };
  struct Case {
    int waitMs;
    Leave leave;
  };
  // Two different waits show that the delay passed in is the one used.
  for (const Case c : {Case{450, Leave::hoverAway}, Case{650, Leave::press}, Case{450, Leave::leaveWindow}}) {
    SCOPED_TRACE(testing::Message() << c.waitMs << "/" << static_cast<int>(c.leave));
    tk::ViewTester tester;
    tester.pumpView(targetAt(kTarget, tk::milliseconds(c.waitMs)), {200, 100});
    tester.hover(kOverTarget);
    // With a wait of 450 this stops at 449, moves the pointer, then adds the last 1. Had the move
    // restarted the wait, the label would still be missing at 450.
    tester.pump(tk::milliseconds(c.waitMs - 1));
    tester.hover(kOverTarget + QPointF(3, 0));  // moving within does not restart the wait
    EXPECT_FALSE(tester.hasText("Living Room"));
    tester.pump(tk::milliseconds(1));
    // The wait ends in the pump above; this one gives the label a frame to be built in.
    tester.pump();
    EXPECT_TRUE(tester.hasText("Living Room"));

    switch (c.leave) {
      case Leave::hoverAway: tester.hover({10, 90}); break;
      case Leave::press: tester.press(kOverTarget); tester.release(); break;
      case Leave::leaveWindow: tester.exitWindow(); break;
    }
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.hasText("Living Room"));
    // Resting on after a press brings no tooltip back.
    tester.pump(tk::milliseconds(2000));
    EXPECT_FALSE(tester.hasText("Living Room"));
  }
}

TEST(TooltipTest, LeavingOrPressingBeforeTheDelayShowsNothing) {
  for (bool press : {false, true}) {
    SCOPED_TRACE(press);
    tk::ViewTester tester;
    int taps = 0;
    tester.pumpView(targetAt(kTarget, tk::milliseconds(450), &taps), {200, 100});
    tester.hover(kOverTarget);
    tester.pump(tk::milliseconds(300));
    if (press) {
      tester.tap(kOverTarget);
    } else {
      tester.hover({10, 90});
    }
    // The clock reaches 1300 after the first hover, far beyond 450, so a wait that was not
    // cancelled would have shown its label by now.
    tester.pump(tk::milliseconds(1000));
    EXPECT_FALSE(tester.hasText("Living Room"));
    EXPECT_EQ(taps, press ? 1 : 0);  // the tooltip watches the press, the target still gets it
  }
}

TEST(TooltipTest, ATargetThatGoesTakesItsLabelAlong) {
  tk::ViewTester tester;
  tester.pumpView(targetAt(kTarget, tk::milliseconds(450)), {200, 100});
  tester.hover(kOverTarget);
  tester.pump(tk::milliseconds(450));
  tester.pump();
  ASSERT_TRUE(tester.hasText("Living Room"));
  tester.root().setView(make<tk::SizedBox>(10.0, 10.0));
  tester.pumpAndSettle();
  EXPECT_FALSE(tester.hasText("Living Room"));
  // Ten below the target's old bottom edge at 30, where its label had room. A clear pixel shows
  // that nothing stays painted there after the element has gone.
  EXPECT_EQ(tk::ViewTester::colorAt(tester.paint(), {100, 40}).alpha(), 0);
}

TEST(TooltipTest, TheLabelStaysInsideTheRootBesideItsTarget) {
  struct Case {
    const char* name;
    QPointF target;
    bool below;
  };
  // Both targets touch a corner of the root. The first has no room above it, and the second,
  // ending at 200 by 100, has none below, so the side is forced.
  const std::vector<Case> cases = {
      {"top left: below, pushed in from the left edge", {0, 0}, true},
      {"bottom right: above, pushed in from the right edge", {160, 80}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::ViewTester tester;
    tester.pumpView(targetAt(c.target, tk::milliseconds(450)), {200, 100});
    tester.hover(c.target + QPointF(5, 5));
    tester.pump(tk::milliseconds(450));
    tester.pump();
    const auto labels = tester.findAll([](const tk::Element& e) {
      const auto* text = dynamic_cast<const tk::Text*>(e.view().get());
      return text && text->text == "Living Room";
    });
    // Stops the case here, since front() on an empty list is undefined.
    ASSERT_EQ(labels.size(), 1u);
    const QRectF label = tester.rectOf(labels.front());
    const QRectF target(c.target, QSizeF(40, 20));
    EXPECT_TRUE(QRectF(0, 0, 200, 100).contains(label)) << label.x() << "," << label.y();
    if (c.below) {
      EXPECT_GE(label.top(), target.bottom());
    } else {
      EXPECT_LE(label.bottom(), target.top());
    }
    // Drawn over the content: the label's dark backing is painted.
    const QColor backing = tk::ViewTester::colorAt(tester.paint(), label.topLeft() + QPointF(-1, 1));
    EXPECT_GT(backing.alpha(), 200);
    EXPECT_LT(backing.lightness(), 60);
  }
}

}  // namespace

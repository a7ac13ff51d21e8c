/*
 * Drives small view trees with made-up pointer and key input and checks which callbacks run, in
 * what order and with what values. A test mounts its tree with pumpView, sends input through the
 * ViewTester, then compares a list or counter that the callbacks fill. Changes to a mounted tree
 * go through setState or setView and are followed by a pump, since the frame is what brings hover,
 * cursor and focus up to date. The stateful views here exist to make such changes from inside a
 * tree, while GestureLog gives nested detectors one shared log, so that the winner of a press
 * shows in a single ordered list.
 */
#include <gtest/gtest.h>

#include "toolkit/views/focus.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/testing/view_tester.h"

namespace {

using tk::make;
using tk::makeKeyed;

// Without a child this is an empty area of a fixed size, enough for regions and focus views that
// need no painted content.
tk::ViewPtr box(double w, double h, tk::ViewPtr child = nullptr) { return make<tk::SizedBox>(w, h, child); }

// A mouse region at a left offset that the test moves by rebuilding.
class MovingRegion final : public tk::StatefulView {
 public:
  // The log belongs to the test; the view only carries the pointer to its state.
  explicit MovingRegion(std::vector<std::string>* events) : events(events) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  std::vector<std::string>* events;
};
class MovingRegionState final : public tk::State<MovingRegion> {
 public:
  // Reads `left` afresh each time, so a test moves the region by changing it in setState and
  // pumping a frame.
  tk::ViewPtr build(tk::BuildContext&) override {
    // Copied out so that the callbacks hold the log's pointer rather than this state.
    auto* events = view().events;
    auto region = make<tk::MouseRegion>(
        box(50, 50), [events](const tk::PointerDetails&) { events->push_back("enter"); },
        [events](const tk::PointerDetails&) { events->push_back("exit"); });
    // The region is 50 wide and covers x from `left` to `left` + 50: 0..50 at first, 100..150 for
    // 100.
    return make<tk::Stack>(std::vector<tk::ViewPtr>{make<tk::Positioned>(tk::Positioned::Edges{.left = left, .top = 0}, region)});
  }
  // Change it inside setState; a plain assignment would not ask for a rebuild.
  double left = 0;
};
std::unique_ptr<tk::StateBase> MovingRegion::createState() const { return std::make_unique<MovingRegionState>(); }

TEST(InputTest, MouseRegionGetsEnterAndExitWhenContentMovesUnderAStillPointer) {
  tk::ViewTester tester;
  std::vector<std::string> events;
  tester.pumpView(make<MovingRegion>(&events), {200, 100});
  // Inside the region's first place, 0..50 both ways. The pointer is not moved again until it
  // leaves the window.
  tester.hover({25, 25});
  EXPECT_EQ(events, std::vector<std::string>{"enter"});

  // The state is kept across rebuilds, so this one pointer serves both moves below.
  auto* state = tester.stateOf<MovingRegionState>();
  // The region now covers x 100..150 and the pointer still rests at 25. No pointer event is sent,
  // so the exit can come only from the new frame.
  state->setState([&] { state->left = 100; });
  tester.pump();
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "exit"}));

  // Back to x 10..60, which holds 25 again: a second enter, again without a pointer event.
  state->setState([&] { state->left = 10; });
  tester.pump();
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "exit", "enter"}));

  // Leaving the window counts as leaving the region, so each enter in the log has its exit.
  tester.exitWindow();
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "exit", "enter", "exit"}));
}

TEST(InputTest, HoverMovesWithinARegionReportLocalPositions) {
  tk::ViewTester tester;
  std::vector<QPointF> hovers;
  int enters = 0;
  auto region = make<tk::MouseRegion>(
      box(40, 40), [&](const tk::PointerDetails&) { ++enters; }, nullptr,
      [&](const tk::PointerDetails& d) { hovers.push_back(d.localPosition); });
  tester.pumpView(make<tk::Padding>(tk::EdgeInsets::all(10), make<tk::Align>(tk::Alignment::topLeft(), region)), {100, 100});
  // The padding puts the region's corner at (10, 10), so (15, 15) is (5, 5) inside it. The move
  // that enters is reported as a hover as well.
  tester.hover({15, 15});
  tester.hover({20, 30});
  // The second move stays inside the region and must not enter it again.
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(hovers, (std::vector<QPointF>{{5, 5}, {10, 20}}));
}

TEST(InputTest, InnermostTapHandlerWinsOverAnOuterOne) {
  tk::ViewTester tester;
  std::vector<std::string> taps;
  // Centred in the 100 x 100 outer box, this one covers 40..60 both ways, so a tap at (50, 50)
  // lies in both detectors and one at (5, 5) in the outer alone.
  auto inner = make<tk::GestureDetector>(box(20, 20, make<tk::ColoredBox>(Qt::white)), [&] { taps.push_back("inner"); });
  auto outer = make<tk::GestureDetector>(
      make<tk::ColoredBox>(Qt::black, make<tk::Center>(inner)), [&] { taps.push_back("outer"); });
  tester.pumpView(make<tk::Align>(tk::Alignment::topLeft(), box(100, 100, outer)), {100, 100});

  tester.tap(QPointF(50, 50));  // the centre: the inner box
  tester.tap(QPointF(5, 5));    // the outer box only
  // One entry for each tap: the outer handler stays silent when the inner one takes the tap.
  EXPECT_EQ(taps, (std::vector<std::string>{"inner", "outer"}));
}

TEST(InputTest, TapCallbacksRunInOrderAndMovingAwayCancels) {
  tk::ViewTester tester;
  std::vector<std::string> calls;
  tk::GestureDetector::Gestures g{
      .onTapDown = [&](const tk::PointerDetails&) { calls.push_back("down"); },
      .onTapUp = [&](const tk::PointerDetails&) { calls.push_back("up"); },
      .onTap = [&] { calls.push_back("tap"); },
      .onTapCancel = [&] { calls.push_back("cancel"); },
  };
  tester.pumpView(make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black), g), {200, 200});
  tester.tap(QPointF(10, 10));
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "tap"}));

  calls.clear();
  tester.press({10, 10});
  // Still inside the 200 x 200 detector: it is the travel of 90 that cancels the tap, not leaving
  // the box.
  tester.moveTo({10, 100});
  tester.release();
  // The cancel stands in for both "up" and "tap"; the later release adds nothing.
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "cancel"}));
}

TEST(InputTest, HorizontalDragTakesThePressFromATap) {
  tk::ViewTester tester;
  std::vector<std::string> calls;
  // Summed over all updates, so the result does not depend on how the travel is split into moves.
  double moved = 0;
  double velocity = 0;
  tk::GestureDetector::Gestures g{
      .onTap = [&] { calls.push_back("tap"); },
      .onTapCancel = [&] { calls.push_back("tapCancel"); },
      .onHorizontalDragStart = [&](const tk::PointerDetails&) { calls.push_back("start"); },
      .onHorizontalDragUpdate = [&](const tk::DragUpdateDetails& d) { moved += d.primaryDelta; },
      .onHorizontalDragEnd = [&](const tk::DragEndDetails& d) {
        calls.push_back("end");
        velocity = d.primaryVelocity;
      },
  };
  tester.pumpView(make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black), g), {200, 100});
  // Five moves of 20 px, 20 ms apart, along the detector's middle.
  tester.drag({20, 50}, {100, 0}, 5, tk::milliseconds(20));
  // The tap is given up before the drag starts, so a handler that shows a pressed look can clear
  // it first.
  EXPECT_EQ(calls, (std::vector<std::string>{"tapCancel", "start", "end"}));
  EXPECT_NEAR(moved, 100, 1e-9);  // the updates add up to the whole travel
  EXPECT_NEAR(velocity, 1000, 1);      // 20 px every 20 ms
}

TEST(InputTest, ListenerSeesThePressAndLetsTheTapThrough) {
  tk::ViewTester tester;
  std::vector<std::string> calls;
  auto detector = make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black), [&] { calls.push_back("tap"); });
  tester.pumpView(make<tk::Listener>(detector,
                                     tk::Listener::Handlers{
                                         .onPointerDown = [&](const tk::PointerDetails&) { calls.push_back("down"); },
                                         .onPointerUp = [&](const tk::PointerDetails&) { calls.push_back("up"); },
                                         .onPointerCancel = [&](const tk::PointerDetails&) { calls.push_back("cancel"); },
                                     }),
                  {100, 100});
  tester.tap(QPointF(10, 10));
  tester.press({10, 10});
  // Ends the second press without a release, so neither "up" nor "tap" follows its "down".
  tester.cancel();
  // The listener hears the release before the detector reports the tap, although the detector is
  // the view inside it.
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "tap", "down", "cancel"}));
}

TEST(InputTest, IgnorePointerHidesItsSubtreeFromTapsAndRegions) {
  tk::ViewTester tester;
  int taps = 0, enters = 0;
  auto inner = make<tk::MouseRegion>(
      make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black), [&] { ++taps; }),
      [&](const tk::PointerDetails&) { ++enters; });
  tester.pumpView(make<tk::IgnorePointer>(inner), {100, 100});
  // Taps and hovering are both tried, as a region could still be entered where taps are blocked.
  tester.hover({10, 10});
  tester.tap(QPointF(10, 10));
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(enters, 0);
}

TEST(InputTest, TapHitsThroughAScaleTransform) {
  tk::ViewTester tester;
  int taps = 0;
  // A 100-wide box shrunk to half about its centre covers x 25..75.
  auto target = make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black), [&] { ++taps; });
  tester.pumpView(tk::Transform::scale(0.5, target), {100, 100});
  // x 10 lies within the box as laid out, 0..100, but outside it as scaled. A hit test that left
  // out the transform would count a tap here.
  tester.tap(QPointF(10, 50));
  EXPECT_EQ(taps, 0);
  tester.tap(QPointF(30, 50));
  EXPECT_EQ(taps, 1);
}

TEST(InputTest, KeysGoToTheFocusedNodeThenBubbleUp) {
  tk::ViewTester tester;
  tk::FocusNode inner("inner"), outer("outer");
  std::vector<std::string> seen;
  // Makes a key handler that logs under `name`. Only one made with `handles` set ever reports a
  // key as handled, and then only Escape.
  auto handler = [&](const char* name, bool handles) {
    // `name` and `handles` are captured by value because they are parameters that end with this
    // call, while `seen` lives in the test.
    return [&seen, name, handles](tk::FocusNode&, const tk::KeyEvent& e) {
      seen.push_back(std::string(name) + (e.kind == tk::KeyEvent::Kind::up ? ":up" : ":down"));
      // The condition is the whole `handles && key` test; every other case is ignored, which lets
      // the key go on to the node above.
      return handles && e.key == Qt::Key_Escape ? tk::KeyEventResult::handled : tk::KeyEventResult::ignored;
    };
  };
  tester.pumpView(make<tk::Focus>(make<tk::Focus>(box(10, 10), &inner, handler("inner", false)), &outer,
                                  handler("outer", true)));
  tester.sendKey(Qt::Key_Escape);
  EXPECT_TRUE(seen.empty());  // nothing focused yet

  inner.requestFocus();
  EXPECT_TRUE(inner.hasFocus());
  tester.sendKey(Qt::Key_Escape);
  tester.sendKey(Qt::Key_Escape, tk::KeyEvent::Kind::up);
  // The inner node ignores the key, so the outer one gets it too. Press and release each make the
  // full trip, innermost first.
  EXPECT_EQ(seen, (std::vector<std::string>{"inner:down", "outer:down", "inner:up", "outer:up"}));

  inner.unfocus();
  EXPECT_FALSE(inner.hasFocus());
}

TEST(InputTest, AutofocusAndRemovalOfTheFocusedView) {
  tk::ViewTester tester;
  tk::FocusNode node("panel");
  int keys = 0;
  auto focus = make<tk::Focus>(box(10, 10), &node,
                               [&](tk::FocusNode&, const tk::KeyEvent&) {
                                 // Counts presses and releases alike.
                                 ++keys;
                                 return tk::KeyEventResult::handled;
                               },
                               true);
  tester.pumpView(focus);
  // No requestFocus was made: the last argument of Focus, `true`, gives the node the focus on
  // mounting.
  EXPECT_TRUE(node.hasFocus());
  tester.type("ab");
  // Two characters, each with a press and a release, make 4.
  EXPECT_EQ(keys, 4);
  // Replaces the view that holds the focus. The node itself lives on in the test, so it can be
  // asked afterwards whether it let go.
  tester.root().setView(box(10, 10));
  tester.pump();
  EXPECT_FALSE(node.hasFocus());
  tester.sendKey(Qt::Key_A);
  // Still 4: the handler of a removed view hears no more keys.
  EXPECT_EQ(keys, 4);
}

// A panel whose state owns the focus node of the Focus view it builds.
class FocusedPanel final : public tk::StatefulView {
 public:
  explicit FocusedPanel(int* keys) : keys(keys) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  int* keys;
};
// Owning the node here ties its life to the state: removing the panel destroys the node along with
// the view that uses it, which is the case the removal test needs.
class FocusedPanelState final : public tk::State<FocusedPanel> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    int* keys = view().keys;
    return make<tk::Focus>(box(10, 10), &node,
                           [keys](tk::FocusNode&, const tk::KeyEvent&) {
                             ++*keys;
                             return tk::KeyEventResult::handled;
                           },
                           true);
  }
  // A member and not a local of build(), as the view is given its address and the node has to last
  // from one build to the next.
  tk::FocusNode node{"panel"};
};
std::unique_ptr<tk::StateBase> FocusedPanel::createState() const { return std::make_unique<FocusedPanelState>(); }

TEST(InputTest, UnmountingAFocusedViewLeavesNoFocusBehind) {
  // The focused Focus view goes away with the state that owns its node, with
  // a node that died before its view, and with the whole tree.
  enum class Removal { withOwningState, afterItsNodeDied, withTheTree };
  // Each way of removal starts from a new tester, so no focus carries over from the one before.
  for (Removal removal : {Removal::withOwningState, Removal::afterItsNodeDied, Removal::withTheTree}) {
    SCOPED_TRACE(static_cast<int>(removal));
    int keys = 0;
    // Held by pointer so that one case can destroy the whole tree in the middle of the test.
    auto tester = std::make_unique<tk::ViewTester>();
    auto borrowed = std::make_unique<tk::FocusNode>("borrowed");
    if (removal == Removal::afterItsNodeDied) {
      // There is no key handler here, so `keys` stays 0 in this case.
      tester->pumpView(make<tk::Focus>(box(10, 10), borrowed.get(), nullptr, true));
      EXPECT_TRUE(borrowed->hasFocus());
      // The node goes while the view that was given its address is still mounted and focused; the
      // view is taken away only afterwards.
      borrowed.reset();
    } else {
      tester->pumpView(make<FocusedPanel>(&keys));
      tester->sendKey(Qt::Key_A);
      // Shows that the panel really had the focus before it is removed. sendKey sends a press
      // alone by default, hence 1.
      EXPECT_EQ(keys, 1);
    }
    if (removal == Removal::withTheTree) {
      // Destroys the tree with the focus still in it. Nothing is left to ask afterwards, so this
      // case checks only that the teardown runs through.
      tester.reset();
      continue;
    }
    tester->root().setView(box(10, 10));
    tester->pump();
    // The manager must hold no pointer to a node that is already destroyed.
    EXPECT_EQ(tester->root().focusManager().primaryFocus(), nullptr);
    tester->sendKey(Qt::Key_A);
    // The count is unchanged by the last key: 1 from the key sent before the removal, or 0 where
    // no handler was given.
    EXPECT_EQ(keys, removal == Removal::withOwningState ? 1 : 0);
  }
}

TEST(InputTest, RequestFocusBeforeMountingTakesEffectOnMount) {
  tk::ViewTester tester;
  tk::FocusNode node;
  // The node belongs to no tree yet, so the request has to wait; hasFocus() stays false until
  // then.
  node.requestFocus();
  EXPECT_FALSE(node.hasFocus());
  // Autofocus is not asked for, so the focus gained here comes from the earlier request.
  tester.pumpView(make<tk::Focus>(box(1, 1), &node));
  EXPECT_TRUE(node.hasFocus());
}


// Gesture callbacks that write "name:event" into one shared log.
struct GestureLog {
  std::vector<std::string> events;
  // The sum of the deltas of all pan and drag updates.
  QPointF moved;
  // Taken from the last pan or drag that ended; a cancelled one leaves it as it was.
  QPointF velocity;

  // Bits to be joined with `|`: `pan | drag` is 6 and gives one detector both.
  enum Recognisers { tap = 1, pan = 2, drag = 4 };
  // Only the callbacks of the chosen recognisers are set; the others stay empty. They all point to
  // this very log, so a copy of it would not see their events.
  tk::GestureDetector::Gestures gestures(const std::string& name, int recognisers) {
    // Called with an event's name, it returns the callback that logs it. `name` is copied because
    // the parameter is a reference that may not outlast this call.
    auto note = [this, name](const char* event) {
      return [this, name, event] { events.push_back(name + ":" + event); };
    };
    // The same for callbacks that take pointer details, which are dropped.
    auto notePointer = [note](const char* event) {
      return [n = note(event)](const tk::PointerDetails&) { n(); };
    };
    // Updates add to `moved` but write no event, so the expected lists do not depend on the number
    // of moves.
    auto update = [this](const tk::DragUpdateDetails& d) { moved += d.delta; };
    // Shared by pan and drag, so both log ":end"; the start event before it tells which of them
    // ran.
    auto end = [this, name](const tk::DragEndDetails& d) {
      events.push_back(name + ":end");
      velocity = d.velocity;
    };
    tk::GestureDetector::Gestures g;
    if (recognisers & tap) {
      g.onTapDown = notePointer("tapDown");
      g.onTap = note("tap");
      g.onTapCancel = note("tapCancel");
    }
    if (recognisers & pan) {
      g.onPanStart = notePointer("panStart");
      g.onPanUpdate = update;
      g.onPanEnd = end;
      g.onPanCancel = note("panCancel");
    }
    if (recognisers & drag) {
      g.onHorizontalDragStart = notePointer("dragStart");
      g.onHorizontalDragUpdate = update;
      g.onHorizontalDragEnd = end;
      g.onHorizontalDragCancel = note("dragCancel");
    }
    return g;
  }
};

// An outer 100×100 detector with a 40×40 detector in its centre.
tk::ViewPtr nestedDetectors(GestureLog& log, int outer, int inner) {
  // Centred, it covers 30..70 both ways, so a press at (50, 50) falls within both detectors.
  auto innerView =
      make<tk::GestureDetector>(box(40, 40, make<tk::ColoredBox>(Qt::white)), log.gestures("inner", inner));
  auto outerView = make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black, make<tk::Center>(innerView)),
                                             log.gestures("outer", outer));
  return make<tk::Align>(tk::Alignment::topLeft(), box(100, 100, outerView));
}

TEST(InputTest, TheInnermostPanOrDragTakesThePressAndCancelsItsTap) {
  using G = GestureLog;
  struct Case {
    const char* name;
    // Recogniser bits for each of the two detectors.
    int outer, inner;
    QPointF travel;
    std::vector<std::string> expected;
  };
  // Where both detectors take taps, the outer one logs no "tapDown": the press goes to the
  // innermost tap handler alone. Where they differ, a tap is cancelled before the winning pan or
  // drag starts, whichever detector holds it.
  const std::vector<Case> cases = {
      {"a pan cancels its own detector's tap", G::tap | G::pan, G::tap | G::pan, {6, 6},
       {"inner:tapDown", "inner:tapCancel", "inner:panStart", "inner:end"}},
      {"a pan cancels the tap of the detector around it", G::tap | G::pan, G::pan, {0, 10},
       {"outer:tapDown", "outer:tapCancel", "inner:panStart", "inner:end"}},
      {"an outer pan cancels the tap inside it", G::pan, G::tap, {-10, 0},
       {"inner:tapDown", "inner:tapCancel", "outer:panStart", "outer:end"}},
      {"a vertical move passes an inner horizontal drag to an outer pan", G::pan, G::drag, {0, 10},
       {"outer:panStart", "outer:end"}},
      {"a sideways move lets the inner horizontal drag win", G::pan, G::drag, {10, 0},
       {"inner:dragStart", "inner:end"}},
      {"an inner pan wins over an outer horizontal drag", G::drag, G::pan, {10, 0}, {"inner:panStart", "inner:end"}},
      {"on one detector the horizontal drag wins", G::tap, G::pan | G::drag, {10, 1},
       {"outer:tapDown", "outer:tapCancel", "inner:dragStart", "inner:end"}},
      {"a move within the slop stays a tap", G::tap | G::pan, G::tap | G::pan, {3, 2},
       {"inner:tapDown", "inner:tap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::ViewTester tester;
    GestureLog log;
    tester.pumpView(nestedDetectors(log, c.outer, c.inner), {100, 100});
    // The whole travel is one move, followed by the release. (3, 2) is too short to start a pan,
    // while (6, 6) and 10 along one axis are enough.
    tester.drag({50, 50}, c.travel, 1);
    EXPECT_EQ(log.events, c.expected);
  }
}

TEST(InputTest, DragAndPanUpdatesAddUpToTheWholeTravelAndEndWithItsVelocity) {
  // 20 moves of a twentieth each, 10 ms apart: the first falls within the
  // slop and still counts.
  using G = GestureLog;
  struct Case {
    const char* name;
    int recognisers;
    QPointF travel;
    QPointF moved;
    QPointF velocity;
  };
  // 20 moves of 10 ms take 0.2 s, so 30 px across gives 150 px/s and 40 px down gives 200. The
  // horizontal drag reports 0 for the vertical part of the same travel.
  const std::vector<Case> cases = {
      {"pan", G::pan, {30, 40}, {30, 40}, {150, 200}},
      {"horizontal drag", G::drag, {30, 40}, {30, 0}, {150, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::ViewTester tester;
    GestureLog log;
    tester.pumpView(make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black), log.gestures("d", c.recognisers)),
                    {200, 200});
    tester.drag({20, 20}, c.travel, 20, tk::milliseconds(10));
    // The sum is held to rounding error; the velocity below may be off by 1 px/s.
    EXPECT_NEAR(log.moved.x(), c.moved.x(), 1e-9);
    EXPECT_NEAR(log.moved.y(), c.moved.y(), 1e-9);
    EXPECT_NEAR(log.velocity.x(), c.velocity.x(), 1);
    EXPECT_NEAR(log.velocity.y(), c.velocity.y(), 1);
  }
}

TEST(InputTest, ACancelledDragOrPanReportsItsCancelAndNeverAnEnd) {
  using G = GestureLog;
  enum class Ending { release, cancel, leaveWindow };
  struct Case {
    int recognisers;
    Ending ending;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {G::drag, Ending::release, {"d:dragStart", "d:end"}},
      {G::drag, Ending::cancel, {"d:dragStart", "d:dragCancel"}},
      {G::drag, Ending::leaveWindow, {"d:dragStart", "d:dragCancel"}},
      {G::pan, Ending::release, {"d:panStart", "d:end"}},
      {G::pan, Ending::cancel, {"d:panStart", "d:panCancel"}},
      {G::pan, Ending::leaveWindow, {"d:panStart", "d:panCancel"}},
  };
  for (const Case& c : cases) {
    // Labels a failure with the two numbers: "4/1" is a drag ended by a cancel, "2/2" a pan ended
    // by leaving the window.
    SCOPED_TRACE(testing::Message() << c.recognisers << "/" << static_cast<int>(c.ending));
    tk::ViewTester tester;
    GestureLog log;
    tester.pumpView(make<tk::GestureDetector>(make<tk::ColoredBox>(Qt::black), log.gestures("d", c.recognisers)),
                    {200, 100});
    tester.press({20, 50});
    // 40 px sideways is enough to start either a drag or a pan, so every ending below meets a
    // gesture already under way.
    tester.moveTo({60, 50});
    switch (c.ending) {
      case Ending::release: tester.release(); break;
      case Ending::cancel: tester.cancel(); break;
      // The button is still down when the pointer leaves, and the gesture is cancelled rather than
      // ended.
      case Ending::leaveWindow: tester.exitWindow(); break;
    }
    EXPECT_EQ(log.events, c.expected);
  }
}

// Regions nested as outer (100×100, pointing hand) > middle (60×60, no
// cursor of its own) > inner (20×20, open hand unless closed).
class CursorRegions final : public tk::StatefulView {
 public:
  std::unique_ptr<tk::StateBase> createState() const override;
};
class CursorRegionsState final : public tk::State<CursorRegions> {
 public:
  // All three regions share the top-left corner, so inner covers 0..20, middle 0..60 and outer
  // 0..100 both ways.
  tk::ViewPtr build(tk::BuildContext&) override {
    // Chosen at each build, so the shape follows `closed` only after setState and a frame.
    auto inner = make<tk::MouseRegion>(box(20, 20), closed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    auto middle = make<tk::MouseRegion>(box(60, 60, make<tk::Align>(tk::Alignment::topLeft(), inner)));
    auto outer = make<tk::MouseRegion>(box(100, 100, make<tk::Align>(tk::Alignment::topLeft(), middle)),
                                       Qt::PointingHandCursor);
    return make<tk::Align>(tk::Alignment::topLeft(), outer);
  }
  bool closed = false;
};
std::unique_ptr<tk::StateBase> CursorRegions::createState() const { return std::make_unique<CursorRegionsState>(); }

TEST(InputTest, TheCursorIsTheInnermostHoveredRegionsThatSetsOne) {
  tk::ViewTester tester;
  tester.pumpView(make<CursorRegions>(), {200, 200});
  // No value means that no region sets a cursor, which is different from asking for the arrow.
  const std::vector<std::pair<QPointF, std::optional<Qt::CursorShape>>> cases = {
      {{10, 10}, Qt::OpenHandCursor},       // inner
      {{40, 40}, Qt::PointingHandCursor},   // middle sets none: the outer one's
      {{80, 80}, Qt::PointingHandCursor},   // outer
      {{150, 150}, std::nullopt},           // no region: left to what lies beneath
  };
  for (const auto& [at, expected] : cases) {
    SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
    tester.hover(at);
    EXPECT_EQ(tester.cursor(), expected);
  }

  // A rebuild under a still pointer changes the shape; leaving clears it.
  tester.hover({10, 10});
  auto* state = tester.stateOf<CursorRegionsState>();
  // The pointer is not moved between this and the check, so the new shape has to come from the
  // frame alone.
  state->setState([&] { state->closed = true; });
  tester.pump();
  EXPECT_EQ(tester.cursor(), Qt::ClosedHandCursor);
  tester.exitWindow();
  EXPECT_EQ(tester.cursor(), std::nullopt);
}

}  // namespace

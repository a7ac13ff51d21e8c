/*
 * Checks how the pill's content changes when the top activity changes. SwapBookkeeping compares
 * each new top with the one before and records the kind of swap; swapMotion turns such a record
 * and an animation value into opacity, offset and scale for the incoming or outgoing child. The
 * tests first walk the bookkeeping through a sequence of tops, then check which motion is chosen,
 * then its key positions. A last test covers the special surface of ringing activities.
 */
#include "ui/shell/surface/surface_transitions.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

// The defaults describe a swap with no call, no screenshot and full motion, so a test names just
// what matters to it. The focus rectangle stays at its own default.
SwapContext swapContext(SwapKind kind, CallSwap callSwap = CallSwap::none, bool screenshotLeft = false,
                        bool reducedMotion = false) {
  SwapContext c;
  c.swapKind = kind;
  c.callSwap = callSwap;
  c.screenshotLeft = screenshotLeft;
  c.reducedMotion = reducedMotion;
  return c;
}

Activity activity(const std::string& id, ActivityPriority priority) {
  Activity a;
  a.id = id;
  a.priority = priority;
  return a;
}

TEST(SwapBookkeeping, ChoosesTheSwapByPriorityAndCallState) {
  const Activity nowPlaying = activity("now-playing", ActivityPriority::clock);
  const Activity wifi = activity("wifi-connection-1", ActivityPriority::alert);
  const Activity bluetooth = activity("bluetooth-connection-2", ActivityPriority::alert);
  const Activity call = activity("call", ActivityPriority::call);
  const Activity screenshot = activity("screenshot", ActivityPriority::screenshot);
  const Activity dashboard = activity("dashboard", ActivityPriority::dashboard);

  struct Step {
    const char* name;
    const Activity* top;
    std::optional<CallState> callState;
    SwapKind kind;
    CallSwap callSwap;
    bool screenshotLeft;
  };
  // The rows form one sequence: each is judged against the top of the row before, so reordering
  // them changes the expected values. A higher priority covers, a lower one uncovers, and an equal
  // one or an empty side is plain. When a call leaves, the state passed along is that of the
  // leaving call: still live gives a hand-off, ended gives a leave.
  const Step steps[] = {
      {"first top", &nowPlaying, std::nullopt, SwapKind::plain, CallSwap::none, false},
      {"an alert covers now playing", &wifi, std::nullopt, SwapKind::cover, CallSwap::none, false},
      {"an alert of the same priority", &bluetooth, std::nullopt, SwapKind::plain, CallSwap::none, false},
      {"now playing uncovered", &nowPlaying, std::nullopt, SwapKind::uncover, CallSwap::none, false},
      {"a live call arrives", &call, CallState::inCall, SwapKind::cover, CallSwap::arrive, false},
      {"the live call hands off", &nowPlaying, CallState::inCall, SwapKind::uncover, CallSwap::handoff, false},
      {"an ended call arrives", &call, CallState::ended, SwapKind::cover, CallSwap::endedIn, false},
      {"the ended call leaves", &screenshot, CallState::ended, SwapKind::uncover, CallSwap::leave, false},
      {"the screenshot leaves for a more urgent top", &call, CallState::inCall, SwapKind::cover, CallSwap::arrive, true},
      {"the call leaves", &dashboard, CallState::inCall, SwapKind::uncover, CallSwap::handoff, false},
      {"the stack empties", nullptr, std::nullopt, SwapKind::plain, CallSwap::none, false},
  };
  SwapBookkeeping book;
  std::uint64_t generation = book.swapGeneration;
  for (const Step& s : steps) {
    book.update(s.top, s.callState);
    EXPECT_EQ(book.swapKind, s.kind) << s.name;
    EXPECT_EQ(book.callSwap, s.callSwap) << s.name;
    EXPECT_EQ(book.screenshotLeft, s.screenshotLeft) << s.name;
    // Every change of top, including the one to an empty stack, must advance the generation by
    // exactly one.
    EXPECT_EQ(book.swapGeneration, ++generation) << s.name;
  }
}

TEST(SwapBookkeeping, SameTopKeepsItsGenerationAndReportsEmptiness) {
  SwapBookkeeping book;
  const Activity a = activity("downloads", ActivityPriority::alert);
  // The return value reports a change between empty and not empty, so the repeated update below
  // returns false.
  EXPECT_TRUE(book.update(&a, std::nullopt)) << "no longer empty";
  const auto generation = book.swapGeneration;
  EXPECT_FALSE(book.update(&a, std::nullopt));
  EXPECT_EQ(book.swapGeneration, generation) << "a refresh of the same top is no swap";
  EXPECT_TRUE(book.update(nullptr, std::nullopt));
  EXPECT_TRUE(book.wasEmpty);
}

TEST(SwapMotion, PicksTheMotionForTheSwap) {
  struct Case {
    const char* name;
    SwapContext context;
    ChildMotion (*expected)(double, bool);
  };
  auto seq = [](double v, bool in) { return sequentialFade(v, in); };
  auto shot = [](double v, bool in) { return screenshotLeaveMotion(v, in); };
  auto handoff = [](double v, bool in) { return callFade(v, in, true); };
  auto endedIn = [](double v, bool in) { return callFade(v, in, false); };
  // The rows fix the precedence: reduced motion beats a call arrival, a departed screenshot beats
  // the priority order, and a call swap beats the plain cover or uncover. The unary plus turns a
  // captureless lambda into the function pointer that the table stores.
  const Case cases[] = {
      {"equal priorities", swapContext(SwapKind::plain), +seq},
      {"reduced motion over a cover", swapContext(SwapKind::cover, CallSwap::arrive, false, true), +seq},
      {"screenshot left, whatever the priorities", swapContext(SwapKind::uncover, CallSwap::none, true), +shot},
      {"call hand-off", swapContext(SwapKind::uncover, CallSwap::handoff), +handoff},
      {"ended call in", swapContext(SwapKind::cover, CallSwap::endedIn), +endedIn},
  };
  for (const Case& c : cases)
    for (double v : {0.1, 0.3, 0.5, 0.8})
      for (bool incoming : {false, true})
        EXPECT_EQ(swapMotion(c.context, v, incoming), c.expected(v, incoming)) << c.name << " v=" << v;
}

TEST(SwapMotion, ReducedMotionFadesEverySwapInSequence) {
  // All 60 combinations of kind, call swap and screenshot flag are tried at two values and in both
  // directions, so no special case can slip in ahead of reduced motion.
  for (SwapKind kind : {SwapKind::cover, SwapKind::uncover, SwapKind::plain})
    for (CallSwap call : {CallSwap::none, CallSwap::arrive, CallSwap::handoff, CallSwap::endedIn, CallSwap::leave})
      for (bool screenshotLeft : {false, true})
        for (double v : {0.2, 0.6})
          for (bool incoming : {false, true})
            EXPECT_EQ(swapMotion(swapContext(kind, call, screenshotLeft, true), v, incoming), sequentialFade(v, incoming))
                << static_cast<int>(kind) << "/" << static_cast<int>(call) << "/" << screenshotLeft;
}

TEST(SwapMotion, CoverDropsTheNewTopInAndSinksTheOld) {
  const SwapContext cover = swapContext(SwapKind::cover);
  // Outgoing: gone after 40% of the run, sinking and shrinking.
  const ChildMotion out = swapMotion(cover, 0.6, false);
  // An outgoing child's value runs from 1 down to 0, so 0.6 means that 40% of the run has passed.
  EXPECT_DOUBLE_EQ(out.opacity, 0.0);
  EXPECT_DOUBLE_EQ(out.dy, 3.0);
  EXPECT_DOUBLE_EQ(out.scaleX, 0.93);
  // Incoming: waits 28% of the run, then falls 9 points from above.
  const ChildMotion waiting = swapMotion(cover, 0.2, true);
  EXPECT_DOUBLE_EQ(waiting.opacity, 0.0);
  EXPECT_DOUBLE_EQ(waiting.dy, -9.0);
  EXPECT_DOUBLE_EQ(waiting.scaleX, 0.96);
  // A default ChildMotion is the resting place. The incoming child must land on it exactly, or it
  // would stay slightly shifted or scaled after the run.
  EXPECT_EQ(swapMotion(cover, 1.0, true), ChildMotion{});
}

TEST(SwapMotion, UncoverRaisesTheOldTopFromBelow) {
  const SwapContext uncover = swapContext(SwapKind::uncover);
  // Value 0 is the end of the outgoing run: the old top has risen by 7 points. The incoming one
  // starts 4 points low at 0.28, the moment its wait ends.
  const ChildMotion out = swapMotion(uncover, 0.0, false);
  EXPECT_DOUBLE_EQ(out.dy, -7.0);
  EXPECT_DOUBLE_EQ(out.scaleX, 0.96);
  const ChildMotion in = swapMotion(uncover, 0.28, true);
  EXPECT_DOUBLE_EQ(in.dy, 4.0);
  EXPECT_DOUBLE_EQ(in.scaleX, 0.93);
  EXPECT_EQ(swapMotion(uncover, 1.0, true), ChildMotion{});
}

TEST(SwapMotion, SequentialFadeLeavesWithin140msThenEnters) {
  // The run is taken as 360 ms, so 140 ms is about 0.389 going in and 0.611 going out. Both
  // children have zero opacity at that moment, which keeps them from showing together.
  const ChildMotion out = sequentialFade(1.0 - 140.0 / 360.0, false);
  EXPECT_NEAR(out.opacity, 0.0, 1e-12);
  EXPECT_NEAR(out.dy, -6.0, 1e-12);
  EXPECT_DOUBLE_EQ(sequentialFade(140.0 / 360.0, true).opacity, 0.0);
  EXPECT_DOUBLE_EQ(sequentialFade(140.0 / 360.0, true).dy, -6.0);
  EXPECT_EQ(sequentialFade(1.0, true), ChildMotion{});
}

TEST(SwapMotion, CoverGrowsOutOfATappedTile) {
  SwapContext c = swapContext(SwapKind::cover);
  c.focusRect = QRectF(10, 20, 90, 68);
  const ChildMotion start = swapMotion(c, 0.28, true);
  EXPECT_TRUE(start.scaleAboutTopLeft);
  EXPECT_DOUBLE_EQ(start.dx, 10);
  EXPECT_DOUBLE_EQ(start.dy, 20);
  // The tile's size is measured against the expanded pill of 360 by 136: 90 / 360 = 0.25 and 68 /
  // 136 = 0.5. Scaling about the top left corner lets the offset be the tile's own position.
  EXPECT_DOUBLE_EQ(start.scaleX, 0.25);
  EXPECT_DOUBLE_EQ(start.scaleY, 0.5);
  const ChildMotion end = swapMotion(c, 1.0, true);
  EXPECT_DOUBLE_EQ(end.dx, 0);
  EXPECT_DOUBLE_EQ(end.scaleX, 1);
}

TEST(ActivitySurface, OnlyRingingActivitiesGetTheRingingSurface) {
  auto ringing = ActivitySurface::forPriority(ActivityPriority::ringingEvent);
  ASSERT_TRUE(ringing);
  EXPECT_EQ(ringing->background.rgba(), 0xFF150A0Au);
  // The border colour is fully opaque; its strength is held apart, since it differs between the
  // collapsed and the expanded pill.
  EXPECT_EQ(ringing->border.rgba(), 0xFFFF453Au);
  EXPECT_DOUBLE_EQ(ringing->borderAlpha, 0.6);
  EXPECT_DOUBLE_EQ(ringing->expandedBorderAlpha, 0.28);
  EXPECT_FALSE(ActivitySurface::forPriority(ActivityPriority::call));
  EXPECT_FALSE(ActivitySurface::forPriority(ActivityPriority::alert));
}

}  // namespace
}  // namespace ui

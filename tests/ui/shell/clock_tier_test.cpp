/*
 * Runs a table of stopwatch, timer and now-playing states through the resolver that picks which of
 * them holds the clock slot, with the timer set on and one microsecond past its limits of 10 s and
 * 60 s.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ui/shell/clock_tier.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

struct TierCase {
  bool stopwatchOpen;
  // Empty means there is no timer. Zero is still a timer, and the 0s row expects it to win.
  std::optional<tk::Duration> timerRemaining;
  bool nowPlayingOpen;
  ClockTierWinner winner;
};

TEST(ClockTierTest, EveryRowWithItsBoundaries) {
  // Both limits are inclusive: at exactly 10 s the timer takes the slot from the stopwatch, one
  // microsecond earlier it does not.
  constexpr auto justOver10s = tk::Duration(10s) + 1us;
  constexpr auto justOver60s = tk::Duration(60s) + 1us;
  const TierCase cases[] = {
      // The stopwatch holds the slot unless a timer is in its last 10 s.
      {true, std::nullopt, false, ClockTierWinner::stopwatch},
      {true, std::nullopt, true, ClockTierWinner::stopwatch},
      {true, justOver10s, true, ClockTierWinner::stopwatch},
      {true, 2min, false, ClockTierWinner::stopwatch},
      {true, 10s, false, ClockTierWinner::timer},
      {true, 0s, true, ClockTierWinner::timer},
      // Without it, now playing holds it unless a timer is in its last minute.
      {false, std::nullopt, true, ClockTierWinner::nowPlaying},
      {false, justOver60s, true, ClockTierWinner::nowPlaying},
      {false, 2min, true, ClockTierWinner::nowPlaying},
      {false, std::nullopt, false, ClockTierWinner::none},
      {false, justOver60s, false, ClockTierWinner::timer},
      {false, 60s, true, ClockTierWinner::timer},
      {false, 60s, false, ClockTierWinner::timer},
      {false, 5s, true, ClockTierWinner::timer},
  };
  for (const TierCase& c : cases) {
    // The call takes both bools first, unlike the field order, and the compiler would accept them
    // swapped.
    EXPECT_EQ(resolveClockTierWinner(c.stopwatchOpen, c.nowPlayingOpen, c.timerRemaining), c.winner)
        << "stopwatch " << c.stopwatchOpen << ", timer "
        << (c.timerRemaining ? std::to_string(c.timerRemaining->count()) + " us" : "none") << ", now playing "
        << c.nowPlayingOpen;
  }
}

}  // namespace
}  // namespace ui

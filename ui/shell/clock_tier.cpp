/*
 * Settles the slot by a fixed order of checks, without state: an open stopwatch first, then a
 * timer near its end, then now playing, then a longer timer.
 */
#include "ui/shell/clock_tier.h"

namespace ui {
namespace {

constexpr tk::Duration kOverStopwatch = tk::seconds(10);
constexpr tk::Duration kOverNowPlaying = tk::seconds(60);

}  // namespace

ClockTierWinner resolveClockTierWinner(bool stopwatchOpen, bool nowPlayingOpen,
                                       std::optional<tk::Duration> timerRemaining) {
  if (stopwatchOpen) {
    // Now playing cannot win here; exactly 10 s left already favours the timer.
    return timerRemaining && *timerRemaining <= kOverStopwatch ? ClockTierWinner::timer : ClockTierWinner::stopwatch;
  }
  if (timerRemaining && *timerRemaining <= kOverNowPlaying) return ClockTierWinner::timer;
  if (nowPlayingOpen) return ClockTierWinner::nowPlaying;
  return timerRemaining ? ClockTierWinner::timer : ClockTierWinner::none;
}

}  // namespace ui

#pragma once

#include <optional>

#include "macos/Runner/lock_card/LockCardView.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "toolkit/views/view.h"

namespace runner {

// The card's scrubber: a thin track with the played part filled, the elapsed
// time at its left and the total at its right. The track thickens once the
// pointer dwells on it; a press (a plain click too) seeks, with the time left
// in a bubble over the knob while the button is down. The shown time derives
// from the model's anchor at the block's own clock, which ticks 10 times a
// second only while the track plays and the screens are awake.
class ProgressBlock final : public tk::StatefulView {
 public:
  ProgressBlock(LockCardModel& model, Ink ink) : model(&model), ink(ink) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  static constexpr double kTrackX = 56;
  static constexpr double kTrackWidth = 280;
  static constexpr double kTrackCentreY = 92;
  static constexpr double kBubbleMinWidth = 46;
  static constexpr tk::Duration kDwell = std::chrono::milliseconds(120);
  static constexpr tk::Duration kTick = std::chrono::milliseconds(100);

  // The total the track spans: at least 1 s, 1 s without a duration, and
  // infinite for an endless one.
  static double total(std::optional<double> duration);
  // The track's thickness.
  static double trackHeight(bool active) { return active ? 5.5 : 3.5; }
  // The share of the track under `x`, from the track's left edge.
  static double fractionAt(double x);
  // The bubble's left edge for the knob at `fraction`: it follows the knob
  // and stays over the track.
  static double bubbleLeft(double fraction);

  LockCardModel* model;
  Ink ink;
};

}  // namespace runner

#pragma once

#include <QString>

#include "macos/Runner/lock_card/LockCardView.h"
#include "macos/Runner/lock_card/LockMotion.h"
#include "toolkit/views/view.h"

namespace runner {

// The card's volume row: a speaker that mutes and unmutes, and a 56-point
// slider that writes the output's volume on every movement of a press. An
// output whose volume cannot be set shows a dim track and takes no input.
class VolumeControl final : public tk::StatefulView {
 public:
  VolumeControl(LockCardModel& model, Ink ink) : model(&model), ink(ink) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  static constexpr double kSliderWidth = 56;
  static constexpr double kButtonWidth = 20;
  static constexpr double kGap = 4;
  static constexpr double kHeight = 28;

  // The speaker for the state: slashed when muted or nearly silent, then
  // more waves as the level rises.
  static QString symbolFor(bool muted, float volume);
  // The knob's left edge in the slider for `level`, keeping it inside.
  static double knobLeft(double level, double knob);

  LockCardModel* model;
  Ink ink;
};

}  // namespace runner

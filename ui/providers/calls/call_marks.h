#pragma once

#include "toolkit/views/view.h"

namespace ui {

// The word "zoom" in white, centred in a square of side `size`.
class ZoomWordmark final : public tk::StatelessView {
 public:
  explicit ZoomWordmark(double size) : size(size) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;
  double size;
};

// The Google Meet camera mark, drawn in a square of side `size`.
class GoogleMeetLogo final : public tk::StatelessView {
 public:
  explicit GoogleMeetLogo(double size) : size(size) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;
  double size;
};

// The Microsoft Teams mark, drawn in a square of side `size`.
class TeamsLogo final : public tk::StatelessView {
 public:
  explicit TeamsLogo(double size) : size(size) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;
  double size;
};

}  // namespace ui

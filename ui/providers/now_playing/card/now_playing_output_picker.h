#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/views/view.h"
#include "ui/providers/now_playing/audio_route_values.h"
#include "ui/providers/now_playing/card/now_playing_card_state.h"

namespace ui {

// The card's list of output devices, filling the card while open: a header
// with a back button, the devices in a scrolling column, a hint when there is
// nothing else to choose, and an amber line while a switch has failed.
class OutputPicker final : public tk::StatelessView {
 public:
  static constexpr double kRowsTop = 36.0;
  static constexpr double kRowsHeight = 94.0;
  static constexpr double kRowsHeightFailed = 58.0;
  static constexpr double kBannerTop = 98.0;

  struct Props {
    std::vector<AudioOutputDevice> devices;
    std::optional<std::string> routeName;
    OutputSwitchState state{OutputSwitchState::idle};
    std::optional<AudioOutputDevice> target;
    std::function<void()> onBack;
    std::function<void(const AudioOutputDevice&)> onSelect;
    std::function<void()> onRetry;
  };
  explicit OutputPicker(Props props) : props(std::move(props)) {}
  tk::ViewPtr build(tk::BuildContext&) const override;

  // The devices to list: the given ones, or without any the route alone
  // (id −1, "This Mac" without a route name, built in then), in use.
  static std::vector<AudioOutputDevice> shownDevices(const std::vector<AudioOutputDevice>& devices,
                                                     const std::optional<std::string>& routeName);

  Props props;
};

// One device of the picker: its glyph and name, "Connecting…" and a spinner
// while it is the one being switched to, a check mark when in use (dimmed
// while any switch runs). Always tappable.
class PickerRow final : public tk::StatelessView {
 public:
  static constexpr double kHeight = 28.0;

  PickerRow(AudioOutputDevice device, bool connecting, bool busy, std::function<void()> onTap)
      : device(std::move(device)), connecting(connecting), busy(busy), onTap(std::move(onTap)) {}
  tk::ViewPtr build(tk::BuildContext&) const override;

  AudioOutputDevice device;
  bool connecting;
  bool busy;
  std::function<void()> onTap;
};

}  // namespace ui

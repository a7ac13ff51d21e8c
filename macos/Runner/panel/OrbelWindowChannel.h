#pragma once

#include <memory>
#include <optional>

#include "channels/window_keys.h"
#include "platform/windows/cubic_curve.h"
#include "platform/windows/mouse_monitor.h"
#include "platform/windows/screens.h"
#include "platform/support/subscription.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/foundation/value.h"

namespace runner {

class MainPanelWindow;

// The host side of "marovell/window": the UI layer asks for the screen's
// geometry, says whether the panel may take the keyboard and moves the panel;
// the host reports presses outside the program and screen changes. Lives as
// long as its panel; destroying it removes its handler, monitor and observer.
// Loop-thread only.
class OrbelWindowChannel final {
 public:
  static constexpr const char* kChannelName = ui::window::kChannel.data();
  static constexpr platform::CubicCurve kDefaultCurve{0.16f, 1.0f, 0.3f, 1.0f};

  // Creates the channel on `messenger`, installs the outside-press monitor, the
  // screen-change observer and the handler of the UI layer's calls.
  static std::unique_ptr<OrbelWindowChannel> registerOn(MainPanelWindow& panel, tk::BinaryMessenger& messenger,
                                                        platform::Screens& screens,
                                                        platform::MouseMonitor& mouseMonitor);
  ~OrbelWindowChannel();
  OrbelWindowChannel(const OrbelWindowChannel&) = delete;
  OrbelWindowChannel& operator=(const OrbelWindowChannel&) = delete;

  // The main screen, else the first screen, else none.
  static std::optional<platform::Screen> targetScreen(const platform::Screens& screens);
  // "screenWidth", "screenHeight", "safeAreaTop", "menuBarHeight" and
  // "backingScaleFactor" of `screen`, all real numbers.
  static tk::Value geometryPayload(const platform::Screen& screen);

 private:
  OrbelWindowChannel(MainPanelWindow& panel, tk::BinaryMessenger& messenger, platform::Screens& screens);
  void handle(const tk::MethodCall& call, const tk::MethodResult& result);
  void notchGeometry(const tk::MethodResult& result);
  void setInteractive(const tk::Value& arguments, const tk::MethodResult& result);
  void animateToFrame(const tk::Value& arguments, const tk::MethodResult& result);

  MainPanelWindow& panel_;
  platform::Screens& screens_;
  tk::MethodChannel channel_;
  platform::Subscription outsideClickMonitor_;
  platform::Subscription screenParametersObserver_;
};

}  // namespace runner

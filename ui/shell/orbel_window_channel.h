#pragma once

#include <functional>

#include "channels/window_keys.h"
#include "toolkit/motion/curves.h"
#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/shell/surface/pill_geometry.h"

namespace ui {

// The UI side of the method channel "marovell/window", made on uiMessenger().
// It asks the host for the screen's geometry, for keyboard focus and for panel
// frames, and hands the host's "outsideClick" and "screenParametersChanged"
// calls to the shell through two process-wide slots. Static only;
// loop-thread only.
class OrbelWindowChannel final {
 public:
  static constexpr const char* kChannelName = window::kChannel.data();

  using OutsideClickCallback = std::function<void()>;
  using ScreenChangedCallback = std::function<void(const NotchGeometry&)>;

  OrbelWindowChannel() = delete;

  // Asks "notchGeometry". Fails with the host's error, or with "bad_args" when
  // the reply is not a map holding the five numbers. No time-out.
  static tk::Future<NotchGeometry> notchGeometry();
  // Asks "setInteractive" with the bare boolean; callers need not wait.
  static tk::Future<void> setInteractive(bool interactive);
  // Asks "animateToFrame" with "x", "y", "width", "height" (points, from the
  // screen's top-left corner, y downwards), "durationMs" (whole milliseconds)
  // and "curve" (x1, y1, x2, y2), all as doubles. Fails with the host's error.
  static tk::Future<void> animateToFrame(double x, double y, double width, double height, tk::Duration duration,
                                         const tk::Cubic& curve);

  // Installs the handler of the host's calls on the first call for the
  // present uiMessenger(); later calls for the same messenger do nothing.
  static void ensureDispatcherInstalled();
  // An empty callback empties the slot; host calls then get an empty success.
  static void setOutsideClickCallback(OutsideClickCallback callback);
  static void setScreenChangedCallback(ScreenChangedCallback callback);

  // Forgets the installed handler and empties both slots, for tests that give
  // each case a fresh messenger.
  static void resetForTesting();
};

}  // namespace ui

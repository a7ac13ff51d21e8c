#pragma once

#include <functional>

#include "toolkit/motion/animation.h"

namespace tk {

// The platform's request to reduce motion, as animated views read it. Until a
// value is set, the first read takes it once from the desktop's settings
// (GTK's gtk-enable-animations, KDE's animation speed); with no desktop (the
// offscreen platform, tests) it is false. Listeners run when it changes.
// Loop-thread only.
class MotionSettings final {
 public:
  static bool reduceMotion();
  // Sets the flag (the platform layer, or a test); listeners run on a change.
  static void setReduceMotion(bool reduce);
  static ListenerId addListener(std::function<void()> listener);
  static void removeListener(ListenerId id);

  // Forgets the value so the next read asks the desktop again (between tests).
  static void reset();

  MotionSettings() = delete;
};

}  // namespace tk

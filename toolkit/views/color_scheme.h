#pragma once

#include <functional>

#include "toolkit/foundation/listener_list.h"

namespace tk {

enum class ColorScheme { light, dark };

// The desktop's colour scheme, as views read it while they build. Until a
// scheme is set, it follows the application's palette: a dark window colour
// means dark (Qt 6.4 has no query for the scheme itself); without a GUI
// application it is light. Listeners run when it changes, also when the
// desktop changes the palette while the scheme follows it. Loop-thread only.
class ColorSchemeSettings final {
 public:
  static ColorScheme colorScheme();
  static bool isDark() { return colorScheme() == ColorScheme::dark; }
  // Sets the scheme (the platform layer, or a test), which then no longer
  // follows the palette; listeners run on a change.
  static void setColorScheme(ColorScheme scheme);
  static ListenerId addListener(std::function<void()> listener);
  static void removeListener(ListenerId id);

  // Forgets a set scheme: the next read follows the palette again (between tests).
  static void reset();

  ColorSchemeSettings() = delete;
};

}  // namespace tk

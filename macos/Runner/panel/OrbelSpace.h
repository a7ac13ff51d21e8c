#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/processes/logger.h"
#include "platform/windows/panel_window.h"
#include "platform/windows/window_server.h"

namespace runner {

// Moves a window into a private window-server space of a fixed absolute level:
// the panel's space above every ordinary and full-screen window, and a second
// one for the lock-screen card. Where the window server's framework or one of
// its required functions is missing, windows stay in their ordinary spaces.
// One per process; loop-thread only.
class OrbelSpace final {
 public:
  static constexpr std::int32_t kPanelLevel = 2147483647;
  static constexpr std::int32_t kLockScreenLevel = 400;
  static constexpr const char* kFrameworkPath = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";

  OrbelSpace(platform::WindowServerLibrary& windowServer, platform::Logger& logger);
  OrbelSpace(const OrbelSpace&) = delete;
  OrbelSpace& operator=(const OrbelSpace&) = delete;

  // True when the window is in the panel's space afterwards.
  bool attach(const platform::PanelWindow& window);
  // The same for the lock-screen card's space.
  bool attachForLockScreen(const platform::PanelWindow& window);

  // The spaces once created; 0 until then.
  platform::SpaceId space() const { return space_; }
  platform::SpaceId lockSpace() const { return lockSpace_; }

 private:
  struct Symbols {
    platform::ConnectionId connection{0};
    platform::WindowServerFunctions functions;
  };

  bool attachTo(platform::SpaceId& space, std::int32_t level, const platform::PanelWindow& window);
  std::optional<Symbols> load();
  std::optional<platform::SpaceId> makeSpace(int flag, std::int32_t level);
  std::vector<platform::SpaceId> spaces(platform::WindowNumber window);

  platform::WindowServerLibrary& windowServer_;
  platform::Logger& logger_;
  platform::SpaceId space_{0};
  platform::SpaceId lockSpace_{0};
  std::optional<Symbols> loaded_;
};

}  // namespace runner

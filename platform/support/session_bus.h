#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace platform {

// The address of the desktop session's message bus: the one the session
// announces in DBUS_SESSION_BUS_ADDRESS, else the per-user socket
// $XDG_RUNTIME_DIR/bus that systemd user sessions provide; none otherwise.
// Never an autolaunch, which would start a bus of its own that no player
// is on. Header-only: the stand-in tools use it too.
inline std::optional<std::string> sessionBusAddress() {
  if (const char* announced = std::getenv("DBUS_SESSION_BUS_ADDRESS"); announced && *announced)
    return std::string(announced);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info{};
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

}  // namespace platform

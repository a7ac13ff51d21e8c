#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

using ConnectionId = std::int32_t;
using SpaceId = std::int32_t;
using WindowNumber = std::int64_t;

// The window server's private space functions as a framework opened at run
// time provides them. A function the framework lacks is left empty.
struct WindowServerFunctions {
  std::function<ConnectionId()> mainConnectionId;
  // (connection, flag, options) -> the new space, 0 on failure.
  std::function<SpaceId(ConnectionId, int, int)> spaceCreate;
  // (connection, space, absolute level)
  std::function<void(ConnectionId, SpaceId, int)> spaceSetAbsoluteLevel;
  // (connection, spaces)
  std::function<void(ConnectionId, const std::vector<std::int64_t>&)> showSpaces;
  // (connection, space, window numbers, mask)
  std::function<void(ConnectionId, SpaceId, const std::vector<std::int64_t>&, int)> spaceAddWindowsAndRemoveFromSpaces;
  // (connection, mask, window numbers) -> the spaces the windows are in, or nothing. Optional.
  std::function<std::optional<std::vector<std::int64_t>>(ConnectionId, int, const std::vector<std::int64_t>&)>
      copySpacesForWindows;
};

// Opens the window server's private framework by path. Loop-thread only.
class WindowServerLibrary {
 public:
  virtual ~WindowServerLibrary() = default;
  // nullopt when the framework cannot be opened.
  virtual std::optional<WindowServerFunctions> open(const std::string& path) = 0;
};

// A stand-in window server keeping spaces, their levels and the windows in
// them. Linux has no such framework; the stand-in gives the host the five
// required functions and the optional one, and tests can make the framework
// missing, drop any function or make space creation fail.
class SimulatedWindowServer final : public WindowServerLibrary {
 public:
  static constexpr ConnectionId kConnection = 1;

  struct Space {
    int level{0};
    bool shown{false};
    std::set<WindowNumber> windows;
  };

  std::optional<WindowServerFunctions> open(const std::string& path) override;

  // What tests change.
  void setAvailable(bool available) { available_ = available; }
  // Names as the framework exports them, e.g. "SLSCopySpacesForWindows".
  void setFunctionMissing(const std::string& name, bool missing = true);
  void setSpaceCreationFails(bool fails) { creationFails_ = fails; }

  // What tests look at.
  int openCount() const { return openCount_; }
  const std::string& lastOpenedPath() const { return lastPath_; }
  int spaceCreateCount() const { return createCount_; }
  const std::map<SpaceId, Space>& spaces() const { return spaces_; }
  std::vector<SpaceId> spacesOf(WindowNumber window) const;

 private:
  bool has(const std::string& name) const { return missing_.count(name) == 0; }

  bool available_{true};
  bool creationFails_{false};
  std::set<std::string> missing_;
  int openCount_{0};
  int createCount_{0};
  std::string lastPath_;
  SpaceId nextSpace_{1000};
  std::map<SpaceId, Space> spaces_;
};

}  // namespace platform

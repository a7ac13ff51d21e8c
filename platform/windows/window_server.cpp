/*
 * Keeps spaces, their levels and their windows in memory and hands out functions that act on them.
 * Opening builds a function table in which an entry stays unset when its name is not available.
 * The functions share this object's state through a captured pointer, so the object must outlive
 * the table.
 */
#include "platform/windows/window_server.h"

namespace platform {

// Takes effect at the next open; a table already handed out keeps its functions.
void SimulatedWindowServer::setFunctionMissing(const std::string& name, bool missing) {
  if (missing) {
    missing_.insert(name);
  } else {
    missing_.erase(name);
  }
}

std::vector<SpaceId> SimulatedWindowServer::spacesOf(WindowNumber window) const {
  std::vector<SpaceId> result;
  for (const auto& [id, space] : spaces_) {
    if (space.windows.count(window) != 0) result.push_back(id);
  }
  return result;
}

std::optional<WindowServerFunctions> SimulatedWindowServer::open(const std::string& path) {
  // Counted and recorded before the availability check, so failed attempts show too.
  ++openCount_;
  lastPath_ = path;
  if (!available_) return std::nullopt;

  WindowServerFunctions f;
  if (has("SLSMainConnectionID")) f.mainConnectionId = [] { return kConnection; };
  if (has("SLSSpaceCreate")) {
    f.spaceCreate = [this](ConnectionId, int, int) -> SpaceId {
      ++createCount_;
      // An id of 0 reports the failure; the attempt is still counted, but no id is used up.
      if (creationFails_) return 0;
      const SpaceId id = nextSpace_++;
      spaces_[id] = Space{};
      return id;
    };
  }
  if (has("SLSSpaceSetAbsoluteLevel")) {
    f.spaceSetAbsoluteLevel = [this](ConnectionId, SpaceId space, int level) {
      if (auto it = spaces_.find(space); it != spaces_.end()) it->second.level = level;
    };
  }
  if (has("SLSShowSpaces")) {
    f.showSpaces = [this](ConnectionId, const std::vector<std::int64_t>& spaces) {
      for (auto id : spaces) {
        if (auto it = spaces_.find(static_cast<SpaceId>(id)); it != spaces_.end()) it->second.shown = true;
      }
    };
  }
  if (has("SLSSpaceAddWindowsAndRemoveFromSpaces")) {
    f.spaceAddWindowsAndRemoveFromSpaces = [this](ConnectionId, SpaceId space,
                                                  const std::vector<std::int64_t>& windows, int) {
      auto target = spaces_.find(space);
      // An unknown target leaves the windows in the spaces they were in.
      if (target == spaces_.end()) return;
      for (auto window : windows) {
        // Removing the window from every space first keeps it in one space at most.
        for (auto& [id, other] : spaces_) other.windows.erase(window);
        target->second.windows.insert(window);
      }
    };
  }
  if (has("SLSCopySpacesForWindows")) {
    f.copySpacesForWindows = [this](ConnectionId, int, const std::vector<std::int64_t>& windows)
        -> std::optional<std::vector<std::int64_t>> {
      std::vector<std::int64_t> result;
      for (auto window : windows) {
        // Ids are not merged: two windows in space 5 give 5 twice, and a window in no space adds
        // nothing.
        for (SpaceId id : spacesOf(window)) result.push_back(id);
      }
      return result;
    };
  }
  return f;
}

}  // namespace platform

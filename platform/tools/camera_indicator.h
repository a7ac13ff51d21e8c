#pragma once

// The camera's status indicator for marovell-log: on while another process
// holds a video capture device (the folder's video* nodes) open. Opens and
// closes come as inotify notifications on the nodes, so nothing is polled;
// whether a close was the last one is read from /proc (which file
// descriptors of which processes name a node), which the node's events alone
// cannot tell when a descriptor was shared or a node went away.

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include <sys/inotify.h>
#include <unistd.h>

#include "platform/tools/inotify_events.h"

namespace marovell_log {

class CameraIndicator final {
 public:
  explicit CameraIndicator(const std::filesystem::path& folder) : folder_(resolved(folder)) {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ >= 0) folderWatch_ = ::inotify_add_watch(fd_, folder_.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_ONLYDIR);
    watchDevices();
    inUse_ = openElsewhere();
  }
  ~CameraIndicator() {
    if (fd_ >= 0) ::close(fd_);
  }
  CameraIndicator(const CameraIndicator&) = delete;
  CameraIndicator& operator=(const CameraIndicator&) = delete;

  // Readable when a notification is waiting; -1 without inotify.
  int fd() const { return fd_; }
  bool inUse() const { return inUse_; }

  // Reads the waiting notifications; the new state when it changed. The last
  // notification decides: an open turns the indicator on, anything else has
  // the descriptors counted again.
  std::optional<bool> changed() {
    enum class Last { Nothing, Opened, Other } last = Last::Nothing;
    bool devicesChanged = false;
    readNotifications(fd_, [&](const inotify_event& event) {
      if (event.wd != folderWatch_) {
        last = event.mask & IN_OPEN ? Last::Opened : Last::Other;
      } else if (event.len > 0 && isDevice(event.name)) {
        devicesChanged = true;
        last = Last::Other;
      }
    });
    if (devicesChanged) watchDevices();
    if (last == Last::Nothing) return std::nullopt;
    const bool now = last == Last::Opened || openElsewhere();
    if (now == inUse_) return std::nullopt;
    inUse_ = now;
    return now;
  }

 private:
  static bool isDevice(const char* name) { return std::strncmp(name, "video", 5) == 0; }

  // As /proc names the files a process holds open: absolute, links followed.
  static std::filesystem::path resolved(const std::filesystem::path& folder) {
    std::error_code error;
    auto path = std::filesystem::canonical(folder, error);
    return error ? folder : path;
  }

  // A watch on every video node now in the folder (a new one is added; one
  // already watched keeps its watch).
  void watchDevices() {
    if (fd_ < 0) return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
      if (isDevice(entry.path().filename().c_str()))
        ::inotify_add_watch(fd_, entry.path().c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
  }

  // Whether a process other than this one has a video node of the folder open.
  bool openElsewhere() const {
    std::error_code error;
    const std::string self = std::to_string(::getpid());
    const std::string prefix = (folder_ / "video").string();
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
      const std::string pid = process.path().filename();
      if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code unreadable;  // another user's process, or one that just ended
      for (const auto& descriptor : std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
        std::error_code gone;
        const auto target = std::filesystem::read_symlink(descriptor.path(), gone);
        if (!gone && target.string().starts_with(prefix)) return true;
      }
    }
    return false;
  }

  std::filesystem::path folder_;
  int fd_{-1};
  int folderWatch_{-1};
  bool inUse_{false};
};

}  // namespace marovell_log

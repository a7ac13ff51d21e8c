#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes/piped_process.h"
#include "platform/processes/system_log_feed.h"

namespace platform {

// The system's log tool, run as a child process: "show" prints the entries of
// a look-back window and ends, "stream" follows new entries until it is ended.
// Both print compact lines, one entry per line, filtered by a predicate.
//
// On Linux the tool is the stand-in "marovell-log" that the project ships beside
// its executables. It is found from the running executable's own folder only
// (never PATH, the working directory or the environment) and reads the
// simulated system log (SystemLogFeed) whose file it is given. Given a folder
// of video capture devices, the stand-in also writes the window server's
// camera indicator lines as other processes open and close those devices.
class SystemLogTool final {
 public:
  SystemLogTool(std::string program, std::string feedPath, std::optional<std::string> videoDevices = std::nullopt);

  // The stand-in beside the running executable, on the default feed and the
  // machine's own cameras (/dev): the program's own. The demo and tests give
  // the host a tool on a feed of their own, with no camera but the feed's.
  static const SystemLogTool& standard();
  static constexpr const char* kSystemVideoDevices = "/dev";
  static std::string programBesideExecutable();
  // The user's simulated system log: ~/.local/share/marovell/system-log.feed,
  // the home folder taken from the user database (no environment variable is
  // read); empty when the user has none.
  static std::string defaultFeedPath();

  const std::string& program() const { return program_; }
  const std::string& feedPath() const { return feedPath_; }
  const std::optional<std::string>& videoDevices() const { return videoDevices_; }

  // "show", "--last", lookBack, "--info", "--style", "compact", "--predicate", predicate.
  ToolCommand show(std::string_view lookBack, std::string_view predicate) const;
  // "stream", "--info" (and "--debug"), "--style", "compact", "--predicate", predicate.
  ToolCommand stream(std::string_view predicate, bool includeDebug = false) const;

 private:
  ToolCommand command(std::vector<std::string> arguments) const;

  std::string program_;
  std::string feedPath_;
  std::optional<std::string> videoDevices_;
};

}  // namespace platform

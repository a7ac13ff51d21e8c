#pragma once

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
// simulated system log (SystemLogFeed) whose file it is given.
class SystemLogTool final {
 public:
  SystemLogTool(std::string program, std::string feedPath);

  // The stand-in beside the running executable, on the default feed: the
  // program's own. The demo and tests give the host a tool on a feed of their own.
  static const SystemLogTool& standard();
  static std::string programBesideExecutable();
  // The user's simulated system log: ~/.local/share/marovell/system-log.feed,
  // the home folder taken from the user database (no environment variable is
  // read); empty when the user has none.
  static std::string defaultFeedPath();

  const std::string& program() const { return program_; }
  const std::string& feedPath() const { return feedPath_; }

  // "show", "--last", lookBack, "--info", "--style", "compact", "--predicate", predicate.
  ToolCommand show(std::string_view lookBack, std::string_view predicate) const;
  // "stream", "--info" (and "--debug"), "--style", "compact", "--predicate", predicate.
  ToolCommand stream(std::string_view predicate, bool includeDebug = false) const;

 private:
  ToolCommand command(std::vector<std::string> arguments) const;

  std::string program_;
  std::string feedPath_;
};

}  // namespace platform

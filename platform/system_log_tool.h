#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/piped_process.h"
#include "toolkit/scheduler.h"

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

// One entry of the simulated system log.
struct SystemLogEntry {
  std::string process;
  std::string subsystem;
  std::string category;
  std::string message;
  // When it was logged; none stamps it with the present time.
  std::optional<tk::WallTime> time;
};

// The simulated system log that the stand-in tool reads: a text file of one
// entry per line, "<ms since the epoch>\t<process>\t<subsystem>\t<category>\t<message>".
// It runs on the real clock, as the tool's look-back does. Writers append; any
// thread may append (each entry is one write to a file opened for appending).
class SystemLogFeed final {
 public:
  explicit SystemLogFeed(std::string path);

  const std::string& path() const { return path_; }
  // Appends one entry; tabs and line breaks inside fields become blanks.
  // False when the file cannot be written.
  bool append(const SystemLogEntry& entry) const;
  // Empties the log (creating the file and its folder when missing).
  bool clear() const;

 private:
  std::string path_;
};

}  // namespace platform

#pragma once

#include <optional>
#include <string>

#include "toolkit/scheduling/scheduler.h"

namespace platform {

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

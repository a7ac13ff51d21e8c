#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where the host's log lines go. Each line starts with its component's name and
// a colon ("OrbelSpace: attached window 7"). Thread-safe.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(std::string_view line) = 0;
};

// Writes each line to standard error, where the desktop's journal collects it.
class StderrLogger final : public Logger {
 public:
  void log(std::string_view line) override;

 private:
  std::mutex mutex_;
};

// Keeps the lines in memory, for tests and for reading back what happened.
class MemoryLogger final : public Logger {
 public:
  void log(std::string_view line) override;

  std::vector<std::string> lines() const;
  // How many lines equal `line`, or begin with it when `prefix` is true.
  std::size_t count(std::string_view line, bool prefix = false) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace platform

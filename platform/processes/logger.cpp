/*
 * Writes log lines to standard error or keeps them in a vector, with each call under the logger's
 * mutex so that a line and its newline stay together.
 */
#include "platform/processes/logger.h"

#include <cstdio>

namespace platform {

void StderrLogger::log(std::string_view line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void MemoryLogger::log(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> MemoryLogger::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t MemoryLogger::count(std::string_view line, bool prefix) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& l : lines_) {
    // substr stops at the end of a short line, so "ab" does not match the prefix "abc", while an
    // empty prefix matches every line.
    if (prefix ? std::string_view(l).substr(0, line.size()) == line : l == line) ++n;
  }
  return n;
}

void MemoryLogger::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace platform

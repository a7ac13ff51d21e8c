#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <vector>

namespace runner {

// Cuts a child process's output into lines at line feeds. Bytes after the
// last line feed wait for the next read. A line that grows past the cap (a
// broken or hostile writer) is dropped whole, up to and including its line
// feed, instead of growing the buffer without end.
class LineCutter final {
 public:
  // Large enough for a line that carries big artwork in base64.
  static constexpr std::size_t kMaxLineBytes = 16 * 1024 * 1024;

  explicit LineCutter(std::size_t maxLineBytes = kMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // Appends `bytes` and returns the lines they complete, in order, without
  // their line feeds.
  std::vector<QByteArray> append(QByteArrayView bytes);
  // Forgets an unfinished line.
  void clear();
  std::size_t bufferedBytes() const { return static_cast<std::size_t>(buffer_.size()); }

 private:
  std::size_t maxLineBytes_;
  QByteArray buffer_;
  // Set while skipping the rest of an over-long line.
  bool discarding_{false};
};

}  // namespace runner

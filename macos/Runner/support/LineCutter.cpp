/*
 * Joins each read with the unfinished end of the one before and hands out the lines this
 * completes, while a flag carries the skipping of an over-long line across reads.
 */
#include "macos/Runner/support/LineCutter.h"

namespace runner {

std::vector<QByteArray> LineCutter::append(QByteArrayView bytes) {
  std::vector<QByteArray> lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    const qsizetype feed = bytes.indexOf('\n', start);
    if (feed < 0) break;
    if (!discarding_) {
      buffer_.append(bytes.constData() + start, feed - start);
      // A line of exactly maxLineBytes_ is kept; one byte more drops it.
      if (static_cast<std::size_t>(buffer_.size()) <= maxLineBytes_) lines.push_back(buffer_);
    }
    buffer_.clear();
    discarding_ = false;
    start = feed + 1;
  }
  if (!discarding_ && start < bytes.size()) {
    buffer_.append(bytes.constData() + start, bytes.size() - start);
    if (static_cast<std::size_t>(buffer_.size()) > maxLineBytes_) {
      buffer_.clear();
      buffer_.squeeze();
      discarding_ = true;
    }
  }
  return lines;
}

void LineCutter::clear() {
  buffer_.clear();
  discarding_ = false;
}

}  // namespace runner

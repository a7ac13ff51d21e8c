/*
 * Appends entries as tab-separated lines to one text file, or empties it. Each call makes the
 * folder if needed and opens the file afresh, so no handle is kept between calls.
 */
#include "platform/processes/system_log_feed.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace platform {

namespace {

// Keeps a field from breaking the line format: "a\tb\nc" becomes "a b c".
std::string oneLine(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

bool ensureFolder(const std::string& filePath) {
  const QFileInfo info(QString::fromStdString(filePath));
  return QDir().mkpath(info.absolutePath());
}

}  // namespace

SystemLogFeed::SystemLogFeed(std::string path) : path_(std::move(path)) {}

bool SystemLogFeed::append(const SystemLogEntry& entry) const {
  if (!ensureFolder(path_)) return false;
  const auto time = entry.time.value_or(
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
  // Cuts to whole milliseconds: 1500999 microseconds after the epoch is written as 1500.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::string line = std::to_string(ms) + '\t' + oneLine(entry.process) + '\t' + oneLine(entry.subsystem) +
                           '\t' + oneLine(entry.category) + '\t' + oneLine(entry.message) + '\n';
  std::ofstream file(path_, std::ios::app | std::ios::binary);
  file.write(line.data(), std::streamsize(line.size()));
  // Flushed before the stream's state is read, since a failed write of buffered data may show only
  // then.
  file.flush();
  return bool(file);
}

bool SystemLogFeed::clear() const {
  if (!ensureFolder(path_)) return false;
  std::ofstream file(path_, std::ios::trunc | std::ios::binary);
  return bool(file);
}

}  // namespace platform

/*
 * Answers lookups either from the kernel's /proc links or from in-memory maps filled by setters.
 * The simulated path lookup tries its own map first, then the optional fallback, which it does not
 * own and which must outlive it. Each map access holds the object's mutex and results are copied
 * out, so callers get no references into the maps.
 */
#include "platform/processes/process_paths.h"

#include <unistd.h>

#include <array>

namespace platform {

std::optional<std::string> SystemProcessPaths::executablePath(std::int32_t pid) const {
  if (pid <= 0) return std::nullopt;
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::array<char, 4096> buffer{};
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  // A full buffer may be a cut path; a cut path is no path.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  // readlink writes no terminating zero, so the returned length sets where the string ends.
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void SimulatedProcessPaths::setPath(std::int32_t pid, std::string path) {
  std::lock_guard lock(mutex_);
  paths_[pid] = std::move(path);
}

void SimulatedProcessPaths::removePath(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  paths_.erase(pid);
}

std::optional<std::string> SimulatedProcessPaths::executablePath(std::int32_t pid) const {
  {
    // The inner scope releases the mutex before the fallback is asked, so a slow fallback does not
    // hold up setPath().
    std::lock_guard lock(mutex_);
    if (auto it = paths_.find(pid); it != paths_.end()) return it->second;
  }
  return fallback_ ? fallback_->executablePath(pid) : std::nullopt;
}

void SimulatedBundleIdentifiers::setBundle(std::string bundlePath, std::string identifier) {
  std::lock_guard lock(mutex_);
  identifiers_[std::move(bundlePath)] = std::move(identifier);
}

void SimulatedBundleIdentifiers::removeBundle(const std::string& bundlePath) {
  std::lock_guard lock(mutex_);
  identifiers_.erase(bundlePath);
}

std::optional<std::string> SimulatedBundleIdentifiers::bundleIdentifier(const std::string& bundlePath) const {
  std::lock_guard lock(mutex_);
  auto it = identifiers_.find(bundlePath);
  if (it == identifiers_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform

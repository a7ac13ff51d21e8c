#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The executable path of a running process, by process id. Thread-safe.
class ProcessPaths {
 public:
  virtual ~ProcessPaths() = default;
  // nullopt when the process does not exist or its path cannot be read.
  virtual std::optional<std::string> executablePath(std::int32_t pid) const = 0;
};

// Reads the real path of a process from /proc/<pid>/exe.
class SystemProcessPaths final : public ProcessPaths {
 public:
  std::optional<std::string> executablePath(std::int32_t pid) const override;
};

// Paths set by tests and the demo; a process without an entry is looked up in
// `fallback` when one is given, else it has no path.
class SimulatedProcessPaths final : public ProcessPaths {
 public:
  explicit SimulatedProcessPaths(const ProcessPaths* fallback = nullptr) : fallback_(fallback) {}

  void setPath(std::int32_t pid, std::string path);
  void removePath(std::int32_t pid);

  std::optional<std::string> executablePath(std::int32_t pid) const override;

 private:
  const ProcessPaths* fallback_{nullptr};
  mutable std::mutex mutex_;
  std::map<std::int32_t, std::string> paths_;
};

// The bundle identifier of the application bundle at a path. Thread-safe.
class BundleIdentifiers {
 public:
  virtual ~BundleIdentifiers() = default;
  // nullopt when there is no bundle at `bundlePath` or it has no identifier.
  virtual std::optional<std::string> bundleIdentifier(const std::string& bundlePath) const = 0;
};

// Bundles known by path, set by tests and the demo.
class SimulatedBundleIdentifiers final : public BundleIdentifiers {
 public:
  void setBundle(std::string bundlePath, std::string identifier);
  void removeBundle(const std::string& bundlePath);

  std::optional<std::string> bundleIdentifier(const std::string& bundlePath) const override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> identifiers_;
};

}  // namespace platform

#pragma once

#include <QImage>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RunningApplication {
  std::int32_t pid{0};
  std::string bundleIdentifier;
  // Empty when the application has no localized name.
  std::string localizedName;
};

// The applications running in the user's session, and launching them.
// Thread-safe.
class RunningApplications {
 public:
  virtual ~RunningApplications() = default;

  // The running applications with that bundle identifier, oldest first.
  virtual std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) const = 0;
  // Brings the application forward with all of its windows, ignoring other
  // applications. False when it is not running or refuses.
  virtual bool activate(std::int32_t pid) = 0;
  // Where the application with that bundle identifier is installed, if anywhere.
  virtual std::optional<std::string> applicationLocation(std::string_view bundleIdentifier) const = 0;
  // Launches the application at `path` with a default configuration; does
  // not wait for it to finish launching.
  virtual bool openApplication(const std::string& path) = 0;
  // The icon the desktop shows for the file or application bundle at `path`;
  // none when it has none. May be called from any thread.
  virtual std::optional<QImage> fileIcon(const std::string& path) const {
    (void)path;
    return std::nullopt;
  }
};

// Running and installed applications set by tests and the demo; records what
// the host asked of it.
class SimulatedRunningApplications final : public RunningApplications {
 public:
  void addRunning(RunningApplication app);
  void removeRunning(std::int32_t pid);
  void setInstalled(std::string bundleIdentifier, std::string path);
  // Makes activate() or openApplication() fail.
  void setActivationFails(bool fails);
  void setOpenFails(bool fails);
  // The icon of the file at `path`; a null image removes it.
  void setFileIcon(std::string path, QImage icon);

  std::vector<std::int32_t> activations() const;
  std::vector<std::string> openedPaths() const;

  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) const override;
  bool activate(std::int32_t pid) override;
  std::optional<std::string> applicationLocation(std::string_view bundleIdentifier) const override;
  bool openApplication(const std::string& path) override;
  std::optional<QImage> fileIcon(const std::string& path) const override;

 private:
  mutable std::mutex mutex_;
  std::vector<RunningApplication> running_;
  std::map<std::string, std::string, std::less<>> installed_;
  bool activationFails_{false};
  bool openFails_{false};
  std::vector<std::int32_t> activations_;
  std::vector<std::string> opened_;
  std::map<std::string, QImage, std::less<>> icons_;
};

}  // namespace platform

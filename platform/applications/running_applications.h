#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <set>
#include <vector>

#include "toolkit/scheduling/scheduler.h"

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
  // Whether the running application has finished launching; false when it
  // does not run.
  virtual bool isFinishedLaunching(std::int32_t pid) const = 0;
  // Launches the application at `path` in the background, without activating
  // it. `completion` runs once, on the loop, with the launched application,
  // or none when it could not be launched. It may not have finished launching.
  using LaunchCompletion = std::function<void(std::optional<RunningApplication> launched)>;
  virtual void openApplicationInBackground(const std::string& path, LaunchCompletion completion) = 0;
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
  // Launches complete on `scheduler`; none: the process's at launch time.
  explicit SimulatedRunningApplications(tk::Scheduler* scheduler = nullptr) : scheduler_(scheduler) {}

  // Adds an application that has finished launching.
  void addRunning(RunningApplication app);
  void removeRunning(std::int32_t pid);
  void setInstalled(std::string bundleIdentifier, std::string path);
  // Makes activate() or openApplication() fail.
  void setActivationFails(bool fails);
  void setOpenFails(bool fails);
  // The icon of the file at `path`; a null image removes it.
  void setFileIcon(std::string path, QImage icon);
  void setFinishedLaunching(std::int32_t pid, bool finished);
  // A background launch runs the application `launch` after it was asked
  // for, and it finishes launching `finishLaunching` after that.
  void setLaunchDelays(tk::Duration launch, tk::Duration finishLaunching);
  // The process id the next launched application gets.
  void setNextLaunchedProcessId(std::int32_t pid);

  std::vector<std::int32_t> activations() const;
  // Launches that activate the application.
  std::vector<std::string> openedPaths() const;
  // Launches in the background, which never activate it.
  std::vector<std::string> backgroundLaunches() const;

  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) const override;
  bool activate(std::int32_t pid) override;
  std::optional<std::string> applicationLocation(std::string_view bundleIdentifier) const override;
  bool openApplication(const std::string& path) override;
  bool isFinishedLaunching(std::int32_t pid) const override;
  void openApplicationInBackground(const std::string& path, LaunchCompletion completion) override;
  std::optional<QImage> fileIcon(const std::string& path) const override;

 private:
  tk::Scheduler& scheduler() const { return scheduler_ ? *scheduler_ : tk::Scheduler::instance(); }
  void finishLaunch(const std::string& path, LaunchCompletion completion);

  tk::Scheduler* scheduler_;
  mutable std::mutex mutex_;
  std::vector<RunningApplication> running_;
  std::map<std::string, std::string, std::less<>> installed_;
  bool activationFails_{false};
  bool openFails_{false};
  std::vector<std::int32_t> activations_;
  std::vector<std::string> opened_;
  std::vector<std::string> backgroundLaunches_;
  std::map<std::string, QImage, std::less<>> icons_;
  std::set<std::int32_t> stillLaunching_;
  tk::Duration launchDelay_{0};
  tk::Duration finishLaunchingDelay_{0};
  std::int32_t nextLaunchedPid_{7000};
  // Last: pending launches check it before touching the applications.
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform

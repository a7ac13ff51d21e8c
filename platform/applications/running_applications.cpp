#include "platform/applications/running_applications.h"

#include <algorithm>

namespace platform {

void SimulatedRunningApplications::addRunning(RunningApplication app) {
  std::lock_guard lock(mutex_);
  running_.push_back(std::move(app));
}

void SimulatedRunningApplications::removeRunning(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  std::erase_if(running_, [pid](const RunningApplication& app) { return app.pid == pid; });
  stillLaunching_.erase(pid);
}

void SimulatedRunningApplications::setInstalled(std::string bundleIdentifier, std::string path) {
  std::lock_guard lock(mutex_);
  installed_[std::move(bundleIdentifier)] = std::move(path);
}

void SimulatedRunningApplications::setActivationFails(bool fails) {
  std::lock_guard lock(mutex_);
  activationFails_ = fails;
}

void SimulatedRunningApplications::setOpenFails(bool fails) {
  std::lock_guard lock(mutex_);
  openFails_ = fails;
}

void SimulatedRunningApplications::setFileIcon(std::string path, QImage icon) {
  std::lock_guard lock(mutex_);
  if (icon.isNull()) {
    icons_.erase(path);
  } else {
    icons_[std::move(path)] = std::move(icon);
  }
}

std::vector<std::int32_t> SimulatedRunningApplications::activations() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

std::vector<std::string> SimulatedRunningApplications::openedPaths() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::string> SimulatedRunningApplications::backgroundLaunches() const {
  std::lock_guard lock(mutex_);
  return backgroundLaunches_;
}

void SimulatedRunningApplications::setFinishedLaunching(std::int32_t pid, bool finished) {
  std::lock_guard lock(mutex_);
  if (finished) {
    stillLaunching_.erase(pid);
  } else {
    stillLaunching_.insert(pid);
  }
}

void SimulatedRunningApplications::setLaunchDelays(tk::Duration launch, tk::Duration finishLaunching) {
  std::lock_guard lock(mutex_);
  launchDelay_ = launch;
  finishLaunchingDelay_ = finishLaunching;
}

void SimulatedRunningApplications::setNextLaunchedProcessId(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  nextLaunchedPid_ = pid;
}

bool SimulatedRunningApplications::isFinishedLaunching(std::int32_t pid) const {
  std::lock_guard lock(mutex_);
  const bool running =
      std::any_of(running_.begin(), running_.end(), [pid](const RunningApplication& app) { return app.pid == pid; });
  return running && !stillLaunching_.contains(pid);
}

void SimulatedRunningApplications::openApplicationInBackground(const std::string& path, LaunchCompletion completion) {
  tk::Duration delay{0};
  {
    std::lock_guard lock(mutex_);
    backgroundLaunches_.push_back(path);
    delay = launchDelay_;
  }
  // Never within the call: the real launch answers later too.
  scheduler().scheduleOnce(delay, lifeGuard_.guard([this, path, completion = std::move(completion)]() mutable {
    finishLaunch(path, std::move(completion));
  }));
}

void SimulatedRunningApplications::finishLaunch(const std::string& path, LaunchCompletion completion) {
  std::optional<RunningApplication> launched;
  tk::Duration finishing{0};
  {
    std::lock_guard lock(mutex_);
    const auto installed = std::find_if(installed_.begin(), installed_.end(),
                                        [&path](const auto& entry) { return entry.second == path; });
    if (installed != installed_.end() && !openFails_) {
      launched = RunningApplication{nextLaunchedPid_++, installed->first, {}};
      running_.push_back(*launched);
      finishing = finishLaunchingDelay_;
      if (finishing > tk::Duration(0)) stillLaunching_.insert(launched->pid);
    }
  }
  if (launched && finishing > tk::Duration(0)) {
    scheduler().scheduleOnce(finishing,
                             lifeGuard_.guard([this, pid = launched->pid] { setFinishedLaunching(pid, true); }));
  }
  if (completion) completion(std::move(launched));
}

std::vector<RunningApplication> SimulatedRunningApplications::runningApplications(
    std::string_view bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  std::vector<RunningApplication> found;
  std::copy_if(running_.begin(), running_.end(), std::back_inserter(found),
               [bundleIdentifier](const RunningApplication& app) { return app.bundleIdentifier == bundleIdentifier; });
  return found;
}

bool SimulatedRunningApplications::activate(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  activations_.push_back(pid);
  const bool running = std::any_of(running_.begin(), running_.end(),
                                   [pid](const RunningApplication& app) { return app.pid == pid; });
  return running && !activationFails_;
}

std::optional<std::string> SimulatedRunningApplications::applicationLocation(std::string_view bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  auto it = installed_.find(bundleIdentifier);
  if (it == installed_.end()) return std::nullopt;
  return it->second;
}

bool SimulatedRunningApplications::openApplication(const std::string& path) {
  std::lock_guard lock(mutex_);
  opened_.push_back(path);
  return !openFails_;
}

std::optional<QImage> SimulatedRunningApplications::fileIcon(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = icons_.find(path);
  if (it == icons_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform

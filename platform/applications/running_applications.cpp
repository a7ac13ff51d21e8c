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

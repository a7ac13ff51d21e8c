#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/scheduling/scheduler.h"

namespace platform {

// One item a screen-capture query reports as added.
struct ScreenCaptureItem {
  // The item's path; none when the index holds something that is not text.
  std::optional<std::string> path;
  std::optional<tk::WallTime> creationDate;
};

// A live query of the files the system indexed as screen captures. Nothing on
// Linux indexes files that way, so only the simulated form exists: the
// program's finds nothing, and the catcher's folder poll does the real work.
// Loop-thread only; callbacks arrive on the loop.
class ScreenCaptureQuery {
 public:
  struct Observer {
    // Once, with the paths present when the query started.
    std::function<void(const std::vector<std::string>& present)> gathered;
    // Then for every batch of items added later.
    std::function<void(const std::vector<ScreenCaptureItem>& added)> updated;
  };
  virtual ~ScreenCaptureQuery() = default;
  // Starts the query; it runs until the object is destroyed.
  virtual void start(Observer observer) = 0;
  // While paused, reports wait and follow on resume, in order.
  virtual void pauseUpdates() = 0;
  virtual void resumeUpdates() = 0;
};

// The query tests and the demo drive. Loop-thread only.
class SimulatedScreenCaptureQuery final : public ScreenCaptureQuery {
 public:
  explicit SimulatedScreenCaptureQuery(tk::Scheduler& scheduler) : scheduler_(scheduler) {}

  void start(Observer observer) override;
  void pauseUpdates() override { paused_ = true; }
  void resumeUpdates() override;

  // What the index holds when the query starts.
  void setPresent(std::vector<std::string> paths) { present_ = std::move(paths); }
  // Reports `added` on a later turn of the loop (after resume while paused).
  void report(std::vector<ScreenCaptureItem> added);
  bool isStarted() const { return started_; }

 private:
  void deliver();

  tk::Scheduler& scheduler_;
  Observer observer_;
  std::vector<std::string> present_;
  std::vector<std::vector<ScreenCaptureItem>> waiting_;
  bool started_{false};
  bool gathered_{false};
  bool paused_{false};
  tk::LifeGuard lifeGuard_;
};

}  // namespace platform

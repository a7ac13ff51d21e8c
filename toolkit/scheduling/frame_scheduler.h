#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/scheduling/scheduler.h"

namespace tk {

// Produces frames on the scheduler's clock, and only on request: while nothing
// asks for a frame (no animation ticks, no state changed) no timer runs.
// A frame runs, in order: the transient callbacks (tickers), the persistent
// callbacks (build, layout, repaint request), then the post-frame callbacks.
// Loop-thread only.
class FrameScheduler final {
 public:
  using FrameCallback = std::function<void(MonoTime frameTime)>;
  static constexpr Duration kFrameInterval = Duration(16'667);

  // The process's frame scheduler, on Scheduler::instance() as it is at each request.
  static FrameScheduler& instance();

  // Runs `callback` once at the next frame and requests that frame.
  std::uint64_t scheduleFrameCallback(FrameCallback callback);
  void cancelFrameCallback(std::uint64_t id);
  // Runs at every frame after the transient callbacks. Does not request frames.
  std::uint64_t addPersistentFrameCallback(FrameCallback callback);
  void removePersistentFrameCallback(std::uint64_t id);
  // Runs once after the next frame; does not request it.
  void addPostFrameCallback(std::function<void()> callback);

  // Requests a frame; requests before it runs are coalesced into one.
  void scheduleFrame();
  bool hasScheduledFrame() const;
  // When the scheduled frame will run, if one is scheduled.
  std::optional<MonoTime> scheduledFrameTime() const;
  std::uint64_t frameCount() const;

  // Drops every callback and pending frame (between tests).
  void reset();

 private:
  FrameScheduler();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk

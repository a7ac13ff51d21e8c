#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/foundation/future.h"
#include "toolkit/scheduling/scheduler.h"

namespace tk {

// Calls its callback once per frame while active, with the time elapsed since
// start(). It asks the FrameScheduler for one frame at a time, so no frame is
// produced while no ticker is active (or while every active one is muted).
// Loop-thread only; not copyable. Destroying a ticker stops it.
class Ticker final {
 public:
  using TickCallback = std::function<void(Duration elapsed)>;

  explicit Ticker(TickCallback onTick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Starts ticking; time counts from now on the scheduler's monotonic clock.
  // The returned future succeeds when stop(false) ends this run and fails
  // ("cancelled") when stop() cancels it or the ticker is destroyed. Starting
  // an active ticker restarts it (the earlier run is cancelled).
  Future<void> start();
  // Stops ticking; `canceled` decides how the run's future completes.
  void stop(bool canceled = true);

  bool isActive() const { return startTime_.has_value(); }
  // Active and not muted: frames are being requested.
  bool isTicking() const { return isActive() && !muted_; }

  // A muted ticker stays active and its time keeps running, but it requests
  // no frames and its callback is not called (an off-screen subtree).
  bool muted() const { return muted_; }
  void setMuted(bool muted);

 private:
  void scheduleTick();
  void unscheduleTick();
  void tick(MonoTime frameTime);

  TickCallback onTick_;
  std::optional<MonoTime> startTime_;
  std::optional<std::uint64_t> callbackId_;
  std::optional<Promise<void>> run_;
  bool muted_{false};
  // Lets a tick notice that its callback destroyed the ticker.
  LifeGuard lifeGuard_;
};

// Creates the tickers of an object's animations. A view's state implements it
// when its tickers must follow the state (muted while it is hidden); the
// standard provider makes plain tickers.
class TickerProvider {
 public:
  virtual ~TickerProvider() = default;
  virtual std::unique_ptr<Ticker> createTicker(Ticker::TickCallback onTick) = 0;

  // A provider of plain, never-muted tickers. Lives for the process.
  static TickerProvider& standard();
};

}  // namespace tk

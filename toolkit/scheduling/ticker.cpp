/*
 * Reports the time elapsed since start() once per frame, by registering a new one-shot frame
 * callback after each tick. The future from start() is settled by stop(), as success or as a
 * cancellation error. Muting only withdraws the frame callback: the start time stays, so muted
 * time still counts as elapsed.
 */
#include "toolkit/scheduling/ticker.h"

#include "toolkit/scheduling/frame_scheduler.h"

namespace tk {

Ticker::Ticker(TickCallback onTick) : onTick_(std::move(onTick)) {}

Ticker::~Ticker() { stop(true); }

Future<void> Ticker::start() {
  if (isActive()) stop(true);
  startTime_ = Scheduler::instance().monotonicNow();
  run_.emplace();
  auto future = run_->future();
  if (!muted_) scheduleTick();
  return future;
}

void Ticker::stop(bool canceled) {
  if (!isActive()) return;
  startTime_.reset();
  unscheduleTick();
  // Completing may run code that restarts this ticker, so let go of the run first.
  auto run = std::move(run_);
  // Moving from an optional leaves it engaged, so it is emptied explicitly.
  run_.reset();
  if (!run) return;
  if (canceled) {
    run->fail(Error::other("cancelled", "the ticker was stopped before the animation finished"));
  } else {
    run->succeed();
  }
}

void Ticker::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  if (muted) {
    unscheduleTick();
  } else if (isActive()) {
    scheduleTick();
  }
}

void Ticker::scheduleTick() {
  // Keeps one callback pending at most, even when onTick_ restarts the ticker and tick() then
  // schedules again.
  if (callbackId_) return;
  callbackId_ = FrameScheduler::instance().scheduleFrameCallback([this](MonoTime frameTime) { tick(frameTime); });
}

void Ticker::unscheduleTick() {
  if (!callbackId_) return;
  FrameScheduler::instance().cancelFrameCallback(*callbackId_);
  callbackId_.reset();
}

void Ticker::tick(MonoTime frameTime) {
  // This callback has fired; a leftover id would make scheduleTick() return early and end the
  // ticking.
  callbackId_.reset();
  if (!startTime_) return;
  const Duration elapsed = frameTime > *startTime_ ? frameTime - *startTime_ : Duration(0);
  // Taken before the call, since members cannot be read afterwards if onTick_ destroys the ticker.
  const auto alive = lifeGuard_.handle();
  onTick_(elapsed);
  // The callback may have destroyed, stopped, restarted or muted this ticker.
  if (alive.expired()) return;
  if (isTicking()) scheduleTick();
}

namespace {

class StandardTickerProvider final : public TickerProvider {
 public:
  std::unique_ptr<Ticker> createTicker(Ticker::TickCallback onTick) override {
    return std::make_unique<Ticker>(std::move(onTick));
  }
};

}  // namespace

TickerProvider& TickerProvider::standard() {
  static StandardTickerProvider provider;
  return provider;
}

}  // namespace tk

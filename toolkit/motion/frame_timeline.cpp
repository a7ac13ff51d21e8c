#include "toolkit/motion/frame_timeline.h"

#include <algorithm>
#include <cmath>

#include "toolkit/scheduling/frame_scheduler.h"
#include "toolkit/views/element.h"

namespace tk {

namespace {

class FrameTimelineState final : public State<FrameTimeline> {
 public:
  void initState() override {
    shown_ = Scheduler::instance().now();
    restart();
  }
  void didUpdateView(const FrameTimeline& old) override {
    if (view().paused == old.paused && view().framesPerSecond == old.framesPerSecond) return;
    restart();
  }
  void dispose() override { timer_.cancel(); }
  ViewPtr build(BuildContext& context) override {
    return view().builder ? view().builder(context, shown_) : nullptr;
  }

 private:
  // One rebuild per period: the timer notes the time and marks this dirty,
  // and the next frame builds with it. No faster than frames come anyway.
  void restart() {
    const bool wasRunning = timer_.isActive();
    timer_.cancel();
    const double rate = view().framesPerSecond;
    if (view().paused || !std::isfinite(rate) || rate <= 0) return;
    // A still picture that starts to move takes up the clock at once.
    if (!wasRunning) shown_ = Scheduler::instance().now();
    // Checked as a number before it becomes one: a rate of almost nothing
    // would overflow the microseconds.
    const double micros = std::clamp(std::ceil(1e6 / rate), double(FrameScheduler::kFrameInterval.count()), 3.6e9);
    const Duration period(static_cast<std::int64_t>(micros));
    timer_ = Timer::periodic(period, [this] {
      setState([this] { shown_ = Scheduler::instance().now(); });
    });
  }

  WallTime shown_;
  Timer timer_;
};

}  // namespace

std::unique_ptr<StateBase> FrameTimeline::createState() const { return std::make_unique<FrameTimelineState>(); }

}  // namespace tk

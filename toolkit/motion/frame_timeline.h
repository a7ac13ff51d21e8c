#pragma once

#include <functional>
#include <memory>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/view.h"

namespace tk {

// Rebuilds its builder with the scheduler's time at most `framesPerSecond`
// times a second, for a picture that is a function of the clock (a live
// waveform) and needs no more frames than that. While `paused` it asks for
// no frame at all and keeps the time it last showed; unpausing picks up the
// clock again at once. A rate that is not a positive number shows one still
// picture, as paused does.
class FrameTimeline final : public StatefulView {
 public:
  using BuildFn = std::function<ViewPtr(BuildContext& context, WallTime now)>;

  FrameTimeline(double framesPerSecond, BuildFn builder, bool paused = false, Key key = {})
      : StatefulView(std::move(key)), framesPerSecond(framesPerSecond), builder(std::move(builder)), paused(paused) {}
  std::unique_ptr<StateBase> createState() const override;

  double framesPerSecond;
  BuildFn builder;
  bool paused;
};

}  // namespace tk

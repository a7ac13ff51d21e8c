#pragma once

#include <QSizeF>
#include <functional>
#include <optional>

#include "toolkit/motion/animation_controller.h"
#include "toolkit/scheduling/scheduler.h"
#include "ui/engine/activity.h"

class QPainter;

namespace ui {

// The hold cue's line at one instant: opacity, horizontal scale about its
// centre and width in points. The line is 1.5 points high.
struct HoldCueLine {
  double alpha{0};
  double scaleX{1};
  double width{0};

  friend bool operator==(const HoldCueLine&, const HoldCueLine&) = default;
};

// Paints `line` at the bottom centre of a box of `size`: 2 points above the
// bottom edge while compact, 2.5 otherwise, white, corner radius 0.75.
void paintHoldCueLine(QPainter& painter, QSizeF size, const HoldCueLine& line, bool compact);

// What the hold cue is told by the shell.
struct HoldCueConfig {
  std::optional<tk::WallTime> deadline;  // when the activity ends
  bool held{false};                      // the pointer rests on the pill
  std::optional<tk::Duration> span;      // overrides the style's span
  HoldCueStyle style{HoldCueStyle::standard()};
};

// The hold cue's clock: the drain (1 when the span begins, 0 at the deadline),
// the hold (0 free, 1 held) and the timer that starts the drain when the
// span begins. The view holds one, rebuilds on its animations and on
// `onWindowOpened`, and draws line(). Loop-thread only; not copyable.
class HoldCueClock final {
 public:
  static constexpr tk::Duration kDefaultSpan = tk::seconds(2);

  // `onWindowOpened` runs when the span begins, so a line that does not
  // follow the drain (reduced motion) still appears on time.
  HoldCueClock(HoldCueConfig config, std::function<void()> onWindowOpened,
               tk::TickerProvider& vsync = tk::TickerProvider::standard(),
               tk::Scheduler& scheduler = tk::Scheduler::instance());
  ~HoldCueClock();
  HoldCueClock(const HoldCueClock&) = delete;
  HoldCueClock& operator=(const HoldCueClock&) = delete;

  // The shell rebuilt the cue: moves the hold when `held` changed and
  // schedules the drain afresh unless deadline, held and span are unchanged.
  void update(const HoldCueConfig& config);

  // The view's span, else the style's, else 2 s.
  tk::Duration span() const;
  const HoldCueConfig& config() const { return config_; }
  const tk::AnimationControllerPtr& drain() const { return drain_; }
  const tk::AnimationControllerPtr& hold() const { return hold_; }

  // The line to draw now, or none (also when it would be invisible). `compact`: the pill is collapsed, hovered or collapsing.
  std::optional<HoldCueLine> line(bool compact, bool reducedMotion) const;
  // Whether line() follows the two animations (else it is still and changes
  // only when the span begins).
  bool followsAnimations(bool reducedMotion) const;

 private:
  void schedule();
  void startDrain(tk::Duration duration);
  bool inWindow() const;
  std::optional<HoldCueLine> lineOrInvisible(bool compact, bool reducedMotion) const;

  HoldCueConfig config_;
  std::function<void()> onWindowOpened_;
  tk::Scheduler& scheduler_;
  tk::AnimationControllerPtr drain_;
  tk::AnimationControllerPtr hold_;
  tk::Timer drainStart_;
};

}  // namespace ui

/*
 * Shows the line that a HoldCueClock computes. The state owns the clock, passes it each new
 * configuration, and rebuilds on its animation ticks and when the drain window opens. Each build
 * asks the clock for the line at that moment and hands it to a painter, so no line is stored
 * between builds.
 */
#include "ui/shell/surface/hold_cue.h"

#include "toolkit/views/layout_views.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "ui/shell/surface/hold_cue_clock.h"

namespace ui {
namespace {

class HoldCuePainter final : public tk::CustomPainter {
 public:
  HoldCuePainter(HoldCueLine line, bool compact) : line_(line), compact_(compact) {}
  void paint(QPainter& painter, QSizeF size) const override { paintHoldCueLine(painter, size, line_, compact_); }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    // The cast relies on the old painter being a HoldCuePainter too.
    const auto& o = static_cast<const HoldCuePainter&>(old);
    return !(o.line_ == line_) || o.compact_ != compact_;
  }

 private:
  HoldCueLine line_;
  bool compact_;
};

HoldCueConfig configOf(const HoldCue& view) { return {view.deadline, view.held, view.span, view.style}; }

class HoldCueState final : public tk::State<HoldCue> {
 public:
  void initState() override {
    // The window callback rebuilds without asking repaintIfFollowing, because a still line follows
    // no ticks and would otherwise not appear when its window opens.
    clock_ = std::make_unique<HoldCueClock>(configOf(view()), [this] { setState(); });
    drainListener_ = clock_->drain()->addListener([this] { repaintIfFollowing(); });
    holdListener_ = clock_->hold()->addListener([this] { repaintIfFollowing(); });
  }

  void didUpdateView(const HoldCue&) override { clock_->update(configOf(view())); }

  void dispose() override {
    // The listeners must go while the clock still exists, as it owns both animations.
    clock_->drain()->removeListener(drainListener_);
    clock_->hold()->removeListener(holdListener_);
    clock_.reset();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    // The line moves on its own clock: its own layer keeps the card around
    // it from repainting with it.
    const auto line = clock_->line(view().compact, tk::MotionSettings::reduceMotion());
    // Having no line still yields a boundary that fills the parent, so the layout stays the same
    // when the line appears.
    if (!line) return tk::make<tk::RepaintBoundary>(tk::SizedBox::expand());
    return tk::make<tk::RepaintBoundary>(tk::make<tk::IgnorePointer>(tk::make<tk::CustomPaint>(
        std::make_shared<HoldCuePainter>(*line, view().compact), tk::SizedBox::expand())));
  }

 private:
  // A still line (reduced motion) changes only when its window opens or the
  // view changes; it does not follow the drain's ticks.
  void repaintIfFollowing() {
    if (clock_ && clock_->followsAnimations(tk::MotionSettings::reduceMotion())) setState();
  }

  std::unique_ptr<HoldCueClock> clock_;
  tk::ListenerId drainListener_{0};
  tk::ListenerId holdListener_{0};
};

}  // namespace

std::unique_ptr<tk::StateBase> HoldCue::createState() const { return std::make_unique<HoldCueState>(); }

}  // namespace ui

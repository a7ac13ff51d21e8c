#pragma once

#include "toolkit/motion/animation.h"
#include "toolkit/motion/curves.h"
#include "toolkit/views/view.h"

namespace ui {

// Where the collapsed and the expanded content of the card stand at one
// instant of the expansion. Shifts are vertical offsets in points, positive
// downwards.
struct ExpansionFades {
  double collapsedOpacity{1.0};
  double collapsedShift{0.0};
  double expandedOpacity{0.0};
  double expandedShift{0.0};

  bool operator==(const ExpansionFades&) const = default;
};

// The shell's timing: the pill's two curves, the stage of staged content and
// the cross-fade between collapsed and expanded content, all measured on the
// expansion animation (340 ms forward, 280 ms back).
struct OrbelMotion final {
  static constexpr int kExpandMs = 340;
  static constexpr int kCollapseMs = 280;

  // The pill grows on (0.16, 1, 0.3, 1) and shrinks on (0.32, 0, 0.2, 1).
  static const tk::CurvePtr& expandCurve();
  static const tk::CurvePtr& collapseCurve();

  // 0..1: how far a piece of content staged `delayMs` into the expansion and
  // lasting `durationMs` has come in. Staged content stays fully visible while
  // the card collapses; it is hidden only once the animation is dismissed.
  static double expansionStage(const tk::Animation<double>& animation, int durationMs, int delayMs);
  static double expansionStage(tk::AnimationStatus status, double t, int durationMs, int delayMs);

  // The cross-fade for the expansion animation's `status` and value `t`.
  static ExpansionFades expansionFades(tk::AnimationStatus status, double t);

  OrbelMotion() = delete;
};

// Hands the shell's expansion animation (0 collapsed, 1 expanded) down to the
// content of the card. Views below rebuild only when the animation object
// itself is replaced; they follow its ticks on their own.
class OrbelExpansion final : public tk::InheritedView {
 public:
  OrbelExpansion(tk::AnimationPtr<double> animation, tk::ViewPtr child)
      : tk::InheritedView(std::move(child)), animation(std::move(animation)) {}

  // The expansion animation of the nearest OrbelExpansion above, or null.
  static tk::AnimationPtr<double> maybeOf(tk::BuildContext& context);
  bool updateShouldNotify(const tk::InheritedView& oldView) const override;

  tk::AnimationPtr<double> animation;
};

// Fades, scales and lifts `child` in on a fixed schedule inside the card's
// expansion: it starts `delayMs` in and takes `durationMs`, from `fromScale`
// and `fromDy` points down (negative: up). Outside any OrbelExpansion it is
// its child, unchanged, so the same views work outside the pill.
class ExpansionStaged final : public tk::StatelessView {
 public:
  ExpansionStaged(int delayMs, int durationMs, double fromScale, double fromDy, tk::ViewPtr child)
      : delayMs(delayMs), durationMs(durationMs), fromScale(fromScale), fromDy(fromDy), child(std::move(child)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  int delayMs;
  int durationMs;
  double fromScale;
  double fromDy;
  tk::ViewPtr child;
};

// The presets: an ExpansionStaged with a fixed schedule around one child.
class StagedPreset : public tk::StatelessView {
 public:
  tk::ViewPtr build(tk::BuildContext& context) const override;
  tk::ViewPtr child;

 protected:
  StagedPreset(tk::ViewPtr child, int delayMs, int durationMs, double fromScale, double fromDy)
      : child(std::move(child)), delayMs_(delayMs), durationMs_(durationMs), fromScale_(fromScale), fromDy_(fromDy) {}

 private:
  int delayMs_;
  int durationMs_;
  double fromScale_;
  double fromDy_;
};

// Text lines: from 100 ms for 220 ms, settling from 5 points above.
class StagedText final : public StagedPreset {
 public:
  explicit StagedText(tk::ViewPtr child) : StagedPreset(std::move(child), 100, 220, 1.0, -5.0) {}
};

// Icons and artwork: from 70 ms for 240 ms, growing from 0.86.
class StagedIcon final : public StagedPreset {
 public:
  explicit StagedIcon(tk::ViewPtr child) : StagedPreset(std::move(child), 70, 240, 0.86, 0.0) {}
};

// Rows of buttons: from 140 ms for 180 ms, fading only.
class StagedControls final : public StagedPreset {
 public:
  explicit StagedControls(tk::ViewPtr child) : StagedPreset(std::move(child), 140, 180, 1.0, 0.0) {}
};

}  // namespace ui

#include "ui/shell/orbel_shell.h"

#include <algorithm>

#include "channels/window_keys.h"
#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/element.h"
#include "toolkit/views/focus.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/motion/motion_settings.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"
#include "toolkit/views/semantics.h"
#include "ui/shell/surface/hold_cue.h"
#include "ui/shell/surface/motion.h"
#include "ui/shell/surface/perimeter_timer.h"
#include "ui/shell/surface/privacy_indicator_dot.h"
#include "ui/shell/shell_core.h"
#include "ui/shell/surface/surface_transitions.h"

namespace ui {
namespace {

constexpr tk::Duration kSwitcherDuration = tk::milliseconds(360);
constexpr tk::Duration kSurfaceFade = tk::milliseconds(220);
constexpr double kMaxCornerRadius = ui::window::kPillMaxCornerRadius;
constexpr double kRingingBorderWidth = 1.5;
constexpr tk::Duration kDotsTransition = tk::milliseconds(500);

// Lays `child` out at exactly `size`, aligned top-centre, free to overflow its parent.
tk::ViewPtr sizedOverlay(tk::ViewPtr child, QSizeF size, tk::Key key = {}) {
  auto box = tk::makeKeyed<tk::OverflowBox>(
      std::move(key), tk::OverflowBox::Bounds{size.width(), size.width(), size.height(), size.height()},
      child ? std::move(child) : tk::SizedBox::shrink(), tk::Alignment::topCenter());
  return box;
}

// Every wrapper stays in the tree at its identity value while the motion is
// still: a tree that changed shape as the motion starts or settles would
// rebuild the content below it.
tk::ViewPtr applyMotion(const ChildMotion& m, tk::ViewPtr child) {
  child = tk::Transform::scaleXY(m.scaleX, m.scaleY, std::move(child),
                                 m.scaleAboutTopLeft ? tk::Alignment::topLeft() : tk::Alignment::center());
  child = tk::Transform::translate(m.dx, m.dy, std::move(child));
  return tk::make<tk::Opacity>(std::clamp(m.opacity, 0.0, 1.0), std::move(child));
}

// A small bounce of the content when the top activity is acknowledged
// (expanded, or collapsed by hand): 180 ms after the count changes it scales
// from 0.975 back to 1 along an ease-out-back.
class AlertNudge final : public tk::StatefulView {
 public:
  AlertNudge(int counter, tk::ViewPtr child) : counter(counter), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  int counter;
  tk::ViewPtr child;
};

class AlertNudgeState final : public tk::State<AlertNudge> {
 public:
  static constexpr tk::Duration kDelay = tk::milliseconds(180);

  void initState() override {
    controller_ = tk::AnimationController::create(
        tk::AnimationController::Options{tk::milliseconds(260), std::nullopt, 1.0});
    controller_->addListener([this] { setState(); });
  }
  void didUpdateView(const AlertNudge& old) override {
    if (old.counter == view().counter || tk::MotionSettings::reduceMotion()) return;
    delay_ = tk::Timer::singleShot(kDelay, [this] {
      delay_ = tk::Timer();
      if (mounted()) (void)controller_->forward(0.0);
    });
  }
  void dispose() override {
    delay_.cancel();
    controller_->dispose();
  }
  tk::ViewPtr build(tk::BuildContext&) override {
    // At rest the scale stays, at 1, so the content is not rebuilt as the
    // bounce starts and ends.
    const double v = controller_->value();
    const double scale = v >= 1 ? 1.0 : 0.975 + 0.025 * tk::Curves::easeOutBack->transform(v);
    return tk::Transform::scale(scale, view().child);
  }

 private:
  tk::AnimationControllerPtr controller_;
  tk::Timer delay_;
};

std::unique_ptr<tk::StateBase> AlertNudge::createState() const { return std::make_unique<AlertNudgeState>(); }

class OrbelShellState final : public tk::State<OrbelShell>, public ShellLifecycleDelegate {
 public:
  ShellCore& core() { return *core_; }

  void initState() override {
    // The expansion: forward in 340 ms, back in 280 ms (30 ms wait + 250 ms).
    contentTransition_ = tk::AnimationController::create(
        tk::AnimationController::Options{tk::milliseconds(OrbelMotion::kExpandMs),
                                         tk::milliseconds(OrbelMotion::kCollapseMs), std::nullopt});
    core_ = std::make_unique<ShellCore>(*this);
    // The dots spread over an empty stack and sit compact over an activity.
    dotsTransition_ = tk::AnimationController::create(kDotsTransition);
    std::vector<tk::Listenable*> dots{dotsTransition_.get()};
    for (const PrivacyDotSource& source : core_->privacy().dotSources()) dots.push_back(source.dot.get());
    dotsListenable_ = std::make_shared<tk::MergedListenable>(std::move(dots));
    core_->start();
  }

  void dispose() override {
    core_->dispose();
    contentTransition_->dispose();
    dotsTransition_->dispose();
  }

  // ShellLifecycleDelegate
  void lifecycleChanged() override { setState(); }
  void expansionStarted() override {
    focusNode_.requestFocus();
    (void)contentTransition_->forward();
  }
  void collapseStarted() override {
    focusNode_.unfocus();
    (void)contentTransition_->reverse();
  }

  tk::ViewPtr build(tk::BuildContext&) override {
    const std::optional<Activity> top = core_->stack().top();
    const ShellLifecycle& life = core_->lifecycle();
    // Bookkeeping of the top activity.
    const CallPillController* calls = core_->callsIfMade();
    if (swaps_.update(top ? &*top : nullptr, calls ? calls->displayedState() : std::nullopt)) {
      (void)(swaps_.wasEmpty ? dotsTransition_->reverse() : dotsTransition_->forward());
    }
    const std::optional<ActivitySurface> surface =
        top ? ActivitySurface::forPriority(top->priority) : std::optional<ActivitySurface>();
    const bool compact = life.isCompact();
    if (life.targetContentSize() != kCollapsedPillSize) expandedSize_ = life.targetContentSize();

    auto pill = tk::make<tk::LayoutBuilder>([this, top, surface](tk::BuildContext& context, const tk::BoxConstraints& c) {
      return buildPill(context, c.biggest(), top, surface);
    });
    tk::ViewPtr tree = tk::make<tk::GestureDetector>(
        pill, [this] { core_->lifecycle().handleTap(); }, tk::HitTestBehavior::opaque);
    tree = tk::make<tk::Semantics>(tree, tk::Semantics::Props{.hint = compact ? "Double tap to expand" : ""});
    tree = tk::make<tk::MouseRegion>(
        tree, [this](const tk::PointerDetails&) { core_->lifecycle().handleHoverEnter(); },
        [this](const tk::PointerDetails&) { core_->lifecycle().handleHoverExit(); });
    // The expanded pill's key rules (Space over now playing) answer here.
    return tk::make<tk::Focus>(tree, &focusNode_, [this](tk::FocusNode&, const tk::KeyEvent& event) {
      return core_->handleKeyEvent(event) ? tk::KeyEventResult::handled : tk::KeyEventResult::ignored;
    });
  }

 private:
  tk::ViewPtr buildPill(tk::BuildContext& context, QSizeF size, const std::optional<Activity>& top,
                        const std::optional<ActivitySurface>& surface) {
    const ShellLifecycle& life = core_->lifecycle();
    const LifecycleState state = life.state();
    const double w = size.width(), h = size.height();
    // 1. The collapsed pill is fully rounded; the card's corners are 24.
    const double r = std::min(std::min(w, h) / 2, kMaxCornerRadius);
    std::vector<tk::ViewPtr> layers;
    // 2.1 Content, in a layer of its own: the timer and the hold cue over it
    //     move on their own, and their frames leave it as it is. Content
    //     larger than the pill (a card still growing into it) is cut at the
    //     pill inside the layer, so the layer stays the pill's size.
    auto surfaced = tk::make<tk::AnimatedBuilder>(
        contentTransition_, [this, top, surface](tk::BuildContext& ctx, const tk::ViewPtr&) {
          tk::ViewPtr content;
          if (top) {
            content = tk::make<OrbelExpansion>(
                contentTransition_,
                tk::make<AlertNudge>(core_->lifecycle().alertAcknowledgements(), crossFadedContent(ctx, *top)));
          }
          return tk::make<tk::AnimatedColorBox>(
              surface ? surface->background : QColor(Qt::black), kSurfaceFade,
              tk::make<tk::Align>(tk::Alignment::topCenter(), content ? content : tk::SizedBox::shrink()),
              tk::Curves::easeOutCubic);
        });
    layers.push_back(tk::make<tk::RepaintBoundary>(tk::make<tk::ClipRRect>(tk::BorderRadius{}, surfaced)));
    // 2.2 Hold cue.
    if (top && top->priority != ActivityPriority::ringingEvent && top->showsHoldCue) {
      std::optional<tk::Duration> span = top->holdCueStyle.span;
      if (!span && top->lifetime && *top->lifetime <= tk::seconds(3)) span = top->lifetime;
      layers.push_back(tk::make<HoldCue>(core_->topDeadline(*top), life.pointerInside(),
                                         life.isCompact() || state == LifecycleState::collapsing, span,
                                         top->holdCueStyle));
    }
    // 2.3 Perimeter timer of the screenshot card, gone while the card plays its exit.
    if (top && top->id == kScreenshotActivityId && top->lifetime && !core_->files().screenshotLeaving()) {
      layers.push_back(tk::make<PerimeterTimer>(core_->alertDeadline(), *top->lifetime));
    }
    // 2.4 Ringing border.
    const QColor border = ActivitySurface::ringing().border;
    QColor borderColor = border;
    borderColor.setAlphaF(life.isExpanded() ? ActivitySurface::ringing().expandedBorderAlpha
                                            : ActivitySurface::ringing().borderAlpha);
    layers.push_back(tk::make<tk::IgnorePointer>(tk::make<tk::AnimatedOpacity>(
        surface ? 1.0 : 0.0, kSurfaceFade,
        tk::make<tk::DecoratedBox>(tk::BoxDecoration{.border = tk::Border{borderColor, kRingingBorderWidth},
                                                     .borderRadius = tk::BorderRadius::all(r)}),
        tk::Curves::easeOutCubic)));
    // 2.5 Privacy dots, compact whenever the card is open.
    layers.push_back(privacyDots(!(life.isCompact() || state == LifecycleState::collapsing)));
    return tk::make<tk::ClipRRect>(tk::BorderRadius::all(r),
                                   tk::make<tk::Stack>(std::move(layers), tk::Alignment::topLeft(), tk::StackFit::expand));
  }

  tk::ViewPtr privacyDots(bool forceCompact) {
    // The dots move on their own: their own layer keeps the pill from
    // repainting with them.
    return tk::make<tk::RepaintBoundary>(tk::make<tk::AnimatedBuilder>(
        dotsListenable_, [this, forceCompact](tk::BuildContext&, const tk::ViewPtr&) {
          const double compactness =
              forceCompact ? 1.0 : tk::Curves::easeInOut->transform(dotsTransition_->value());
          return privacyDotsLayer(core_->privacy().dotSources(), compactness);
        }));
  }

  tk::ViewPtr crossFadedContent(tk::BuildContext& context, const Activity& activity) {
    // 1. The key changes exactly when the top activity changes: a new
    //    registration of the same top refreshes in place.
    const double v = contentTransition_->value();
    const tk::AnimationStatus status = contentTransition_->status();
    const std::string key = activity.id + "#" + std::to_string(swaps_.swapGeneration);
    const LifecycleState state = core_->lifecycle().state();
    // 3. A morph instead of the cross-fade.
    if (activity.morphBuilder && *activity.morphBuilder) {
      const tk::CurvePtr& curve =
          status == tk::AnimationStatus::reverse ? OrbelMotion::collapseCurve() : OrbelMotion::expandCurve();
      return switcher((*activity.morphBuilder)(context, curve->transform(v)), expandedSize_, key);
    }
    // 2.
    const ExpansionFades fades = OrbelMotion::expansionFades(status, v);
    // The two layers are keyed: the one that stays keeps its content when the
    // other comes or goes.
    std::vector<tk::ViewPtr> layers;
    auto layer = [&](const char* name, double opacity, double shift, const ActivityViewBuilder& builder,
                     QSizeF size) {
      if (opacity <= 0) return;
      auto view = builder ? builder(context, state) : nullptr;
      auto moved = tk::Transform::translate(
          0, shift, tk::make<tk::Opacity>(std::clamp(opacity, 0.0, 1.0), switcher(view, size, key)));
      moved->setKey(name);
      layers.push_back(std::move(moved));
    };
    layer("collapsed", fades.collapsedOpacity, fades.collapsedShift, activity.collapsedBuilder, kCollapsedPillSize);
    layer("expanded", fades.expandedOpacity, fades.expandedShift, activity.expandedBuilder, expandedSize_);
    return tk::make<tk::Stack>(std::move(layers), tk::Alignment::topCenter());
  }

  tk::ViewPtr switcher(tk::ViewPtr view, QSizeF size, const std::string& key) {
    SwapContext context;
    context.swapKind = swaps_.swapKind;
    context.callSwap = swaps_.callSwap;
    context.screenshotLeft = swaps_.screenshotLeft;
    context.reducedMotion = tk::MotionSettings::reduceMotion();
    context.compact = core_->lifecycle().isCompact();
    context.focusRect = core_->focusRect();
    auto transition = [context](const tk::ViewPtr& child, const tk::AnimationPtr<double>& animation, bool incoming) {
      return applyMotion(swapMotion(context, animation->value(), incoming), child);
    };
    auto layout = [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) {
      std::vector<tk::ViewPtr> children = previous;
      if (current) children.push_back(current);
      return tk::make<tk::Stack>(std::move(children), tk::Alignment::center());
    };
    return tk::make<tk::AnimatedSwitcher>(sizedOverlay(std::move(view), size, tk::Key(key)), kSwitcherDuration,
                                          transition, layout);
  }

  std::unique_ptr<ShellCore> core_;
  tk::AnimationControllerPtr contentTransition_;
  tk::AnimationControllerPtr dotsTransition_;
  std::shared_ptr<tk::MergedListenable> dotsListenable_;
  tk::FocusNode focusNode_{"OrbelShell"};
  SwapBookkeeping swaps_;
  QSizeF expandedSize_{kExpandedCardSize};
};

}  // namespace

std::unique_ptr<tk::StateBase> OrbelShell::createState() const { return std::make_unique<OrbelShellState>(); }

ShellCore* findShellCore(const tk::Element& root) {
  if (auto* state = dynamic_cast<OrbelShellState*>(root.state())) return &state->core();
  ShellCore* found = nullptr;
  root.visitChildren([&found](tk::Element& child) {
    if (!found) found = findShellCore(child);
  });
  return found;
}

}  // namespace ui

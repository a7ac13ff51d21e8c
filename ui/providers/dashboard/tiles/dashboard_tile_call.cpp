/*
 * Draws a call task as a deck tile in three sizes, as a chip and as the collapsed row. Each of
 * these entry points first casts the task and, for another kind, returns an empty box of the
 * slot's size. Otherwise a CallLayout gives the rectangles and the pieces are placed by them in a
 * Stack. The deck tile is also wrapped in TileFeel for hover and press, and its Open capsule hands
 * the task to the dashboard actions. Shown and spoken lengths both derive from connectedAt, so no
 * running count is kept here.
 */
#include "ui/providers/dashboard/tiles/dashboard_tile_call.h"

#include <algorithm>

#include "toolkit/motion/motion_settings.h"
#include "toolkit/motion/tween_animation_builder.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/semantics.h"
#include "ui/providers/calls/call_activity.h"
#include "ui/providers/calls/call_layouts.h"
#include "ui/providers/calls/call_motion.h"
#include "ui/providers/calls/call_pill_parts.h"
#include "ui/providers/dashboard/dashboard_parts.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/providers/common/duration_format.h"
#include "ui/providers/common/hover_press_state.h"

namespace ui {
namespace {

using dashboard_parts::placedAt;

using dashboard_parts::kGrey;
constexpr double kDotGap = 4.6;
constexpr double kCollapsedDotBox = 10.6;

// The result points into the task and owns nothing, so it is valid only while a DashboardTaskPtr
// is held. It is null for another kind of task and for a null pointer.
const CallTask* callOf(const DashboardTaskPtr& task) {
  return dynamic_cast<const CallTask*>(task.get());
}

tk::ViewPtr runningLength(const CallEvent& event, const CallText& slot) {
  // Without a start the call reads a steady zero.
  const auto fixed = event.connectedAt ? std::nullopt : std::optional<tk::Duration>(tk::Duration::zero());
  // Exactly one of the last two arguments has a value: a fixed zero before the call has a start,
  // or the start to count from.
  return callDurationBox(slot, fixed, event.connectedAt);
}

const CallLayout& layoutFor(TileSize size) {
  switch (size) {
    case TileSize::full: return CallLayouts::ongoingFull();
    case TileSize::primary: return CallLayouts::ongoingPrimary();
    case TileSize::secondary: return CallLayouts::ongoingSecondary();
  }
  // Reached only by a value outside the three cases; it keeps the function from ending without a
  // return.
  return CallLayouts::ongoingSecondary();
}

QString secondLine(const CallEvent& event, TileSize size) {
  const CallCopy copy(event);
  // The primary tile names the app here only if the call has a title and the app name is not
  // blank. Checking the trimmed name first keeps callAppLabel's "Call" fallback out of this line.
  if (size == TileSize::primary && copy.hasTitle() && !QString::fromStdString(event.appName).trimmed().isEmpty()) {
    return callAppLabel(event);
  }
  return copy.subtitle();
}

tk::ViewPtr tileContent(const DashboardTaskPtr& task, const CallTask& call, TileSize size,
                        const DashboardActionsPtr& actions, double width) {
  const CallEvent& event = call.event;
  // The dot and the length follow the right edge except in the full form,
  // where they stand under the mark.
  const CallLayout layout = layoutFor(size).fitted(size != TileSize::full, width);
  std::vector<tk::ViewPtr> pieces{
      placedAt(layout.mark, tk::make<CallMarkSquircle>(event, layout.mark.width(), false)),
      placedAt(layout.name.rect, callTextBox(layout.name, CallCopy(event).name(), Qt::white)),
  };
  if (layout.subtitle) {
    pieces.push_back(placedAt(layout.subtitle->rect, callTextBox(*layout.subtitle, secondLine(event, size), kGrey)));
  }
  // The 6 matters in the smaller forms, which draw the dot even when the layout gives it no
  // rectangle.
  const double dotWidth = layout.dot ? layout.dot->width() : 6;
  if (size == TileSize::full) {
    if (layout.dot) pieces.push_back(placedAt(*layout.dot, tk::make<LiveDot>(dotWidth)));
    pieces.push_back(placedAt(layout.duration.rect, runningLength(event, layout.duration)));
  } else if (layout.open) {
    // The band runs from the left edge to 10 short of the capsule: with the capsule at 150 it is
    // 140 wide. The row is aligned to its end, so dot and length stay beside the capsule as the
    // text grows to the left. The max keeps the width from going negative when the capsule starts
    // within 10 of the edge.
    const QRectF band(0, layout.duration.rect.top(), std::max(0.0, layout.open->left() - 10),
                      layout.duration.rect.height());
    auto row = tk::make<tk::Row>(
        std::vector<tk::ViewPtr>{tk::make<LiveDot>(dotWidth), tk::make<tk::SizedBox>(kDotGap, std::nullopt),
                                 runningLength(event, layout.duration)},
        tk::MainAxisAlignment::end, tk::CrossAxisAlignment::center);
    pieces.push_back(placedAt(band, row));
  }
  if (layout.open) {
    // The closure keeps its own task pointer because a tap can come long after this build. The
    // static_cast holds because callTile gets here only after the dynamic_cast on the same object
    // succeeded.
    auto open = [actions, task] {
      actions->callTileAction(static_cast<const CallTask&>(*task), CallAction::open);
      actions->startAutoCollapse();
    };
    pieces.push_back(placedAt(*layout.open, tk::make<OpenCapsule>("Open " + callAppLabel(event), open)));
  }
  return tk::make<tk::Stack>(std::move(pieces), tk::Alignment::topLeft(), tk::StackFit::expand);
}

// Hover and press felt on the whole tile, read from raw pointer events so the
// capsule's and the deck's taps still reach their detectors.
class TileFeel final : public tk::StatefulView {
 public:
  TileFeel(tk::BorderRadius radius, tk::ViewPtr child) : radius(radius), child(std::move(child)) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  tk::BorderRadius radius;
  tk::ViewPtr child;
};

// Hover and press drive two separate tweens, one nested in the other: the inner one moves the
// fill, the outer one moves scale or opacity.
class TileFeelState final : public HoverPressState<TileFeel> {
 public:
  tk::ViewPtr build(tk::BuildContext&) override {
    const bool reduce = tk::MotionSettings::reduceMotion();
    const auto radius = view().radius;
    // The child is handed to the tween and passed back to the lambda, so a colour frame rebuilds
    // the surface but not the tile's content.
    auto surface = tk::make<tk::TweenAnimationBuilder<QColor>>(
        tk::argb(hovered() ? 0xFF1A1A1E : 0xFF121214), tk::milliseconds(reduce ? 100 : 120),
        [radius](tk::BuildContext&, const QColor& fill, const tk::ViewPtr& child) -> tk::ViewPtr {
          return tk::make<DashSurface>(radius, fill, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, child);
        },
        CallCurves::longEase(), view().child);
    tk::ViewPtr felt;
    // With reduced motion a press dims the tile to 0.84 and its size stays put.
    if (reduce) {
      felt = tk::make<tk::TweenAnimationBuilder<double>>(
          pressed() ? 0.84 : 1.0, tk::milliseconds(75),
          [](tk::BuildContext&, const double& opacity, const tk::ViewPtr& child) -> tk::ViewPtr {
            return tk::make<tk::Opacity>(opacity, child);
          },
          tk::Curves::linear, surface);
    } else {
      // Pressing takes 75 ms and release 140 ms on another curve. At 0.985 a tile 300 wide is
      // drawn 295.5 wide.
      felt = tk::make<tk::TweenAnimationBuilder<double>>(
          pressed() ? 0.985 : 1.0, tk::milliseconds(pressed() ? 75 : 140),
          [](tk::BuildContext&, const double& scale, const tk::ViewPtr& child) -> tk::ViewPtr {
            return tk::Transform::scale(scale, child);
          },
          pressed() ? CallCurves::longEase() : CallCurves::settle(), surface);
    }
    return tracked(felt);
  }
};

std::unique_ptr<tk::StateBase> TileFeel::createState() const { return std::make_unique<TileFeelState>(); }

// The length is worked out once, when the label is built. The max gives zero if the start lies
// ahead of the scheduler's clock.
QString lengthLabel(const CallEvent& event) {
  if (!event.connectedAt) return "00:00";
  const auto length = std::max(tk::Duration::zero(), tk::Scheduler::instance().now() - *event.connectedAt);
  return QString::fromStdString(formatDuration(length));
}

}  // namespace

QString callAppLabel(const CallEvent& event) {
  // Trimming comes before the empty test, so a name made only of spaces also reads "Call".
  const QString app = QString::fromStdString(event.appName).trimmed();
  return app.isEmpty() ? QStringLiteral("Call") : app;
}

tk::ViewPtr callTile(const DashboardTaskPtr& task, TileSize size, const DashboardActionsPtr& actions, double width) {
  const double height = tileHeight(size);
  const auto* call = callOf(task);
  if (!call) return tk::make<tk::SizedBox>(width, height);
  // The raw call pointer is captured together with task, whose shared ownership keeps the object
  // alive until the builder runs. Capturing call alone could leave it dangling.
  auto body = tk::make<tk::Builder>([task, call, size, actions, width](tk::BuildContext& context) -> tk::ViewPtr {
    const auto radius = TileCorners::of(context, size == TileSize::full ? 12 : 10);
    // The clip uses the surface's radius, so content reaching the edge is cut to the same corners.
    return tk::make<TileFeel>(radius,
                              tk::make<tk::ClipRRect>(radius, tileContent(task, *call, size, actions, width)));
  });
  return tk::makeKeyed<tk::SizedBox>("call-tile", width, height, body);
}

tk::ViewPtr callChip(const DashboardTaskPtr& task) {
  const auto* call = callOf(task);
  // The empty box has the chip's own size, so the row's spacing does not depend on the kind of
  // task.
  if (!call) return tk::make<tk::SizedBox>(26.0, 25.0);
  return tk::makeKeyed<tk::Container>(
      "call-chip", tk::Container::Props{
                       .width = 26.0,
                       .height = 25.0,
                       .decoration = tk::BoxDecoration{.color = tk::argb(0xFF1B1B1F),
                                                       .border = tk::Border{.color = tk::argb(0x7330D158), .width = 1},
                                                       .borderRadius = tk::BorderRadius::all(8.5)},
                       .child = tk::make<tk::Center>(tk::make<CallMarkSquircle>(call->event, 16, false)),
                   });
}

tk::ViewPtr callCollapsedPrimary(const DashboardTaskPtr& task, double width) {
  const auto* call = callOf(task);
  if (!call) return tk::make<tk::SizedBox>(width, 41.0);
  const CallEvent& event = call->event;
  const CallLayout layout = CallLayouts::collapsed(width, false, width > 190);
  // The dot stays null when the layout has no rectangle for it, and the tail is then built without
  // one.
  tk::ViewPtr dot = layout.dot ? tk::ViewPtr(tk::make<LiveDot>(layout.dot->width())) : nullptr;
  // The length is boxed at the layout's size, so changing digits do not alter the space it takes.
  auto tail = callCollapsedTail(tk::make<tk::SizedBox>(layout.duration.rect.width(), layout.duration.rect.height(), runningLength(event, layout.duration)), dot, kCollapsedDotBox);
  auto content = tk::make<tk::Stack>(
      std::vector<tk::ViewPtr>{
          placedAt(layout.mark, tk::make<CallMarkSquircle>(event, layout.mark.width(), true)),
          placedAt(layout.name.rect, callTextBox(layout.name, CallCopy(event).name(), Qt::white)),
          tk::Positioned::fill(tail),
      },
      tk::Alignment::topLeft(), tk::StackFit::expand);
  // The children are left out of semantics, so this sentence has to give both the name and the
  // length.
  return tk::makeKeyed<tk::Semantics>(
      "call-collapsed", tk::make<tk::SizedBox>(width, 41.0, content),
      tk::Semantics::Props{.label = CallCopy(event).name() + ", in a call for " + lengthLabel(event) + ".",
                           .excludeSemantics = true});
}

}  // namespace ui

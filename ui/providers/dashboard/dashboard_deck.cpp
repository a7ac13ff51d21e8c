/*
 * Draws the deck of task tiles as a stack rebuilt from the current layout. Each layout change
 * first goes through the deck model, which works out the tiles that left and those that moved up;
 * the build then reads its ghosts and pulses. Ghosts lie at the bottom, live tiles above them,
 * then the swipe area and the switcher. A live tile is wrapped in layers with separate jobs: the
 * glide of its position, a one-time entry, the cross-fade of its content and the rim pulse on top.
 */
#include "ui/providers/dashboard/dashboard_deck.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/motion/animated_switcher.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/motion/implicit_animations.h"
#include "toolkit/views/input_views.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "ui/providers/dashboard/dashboard_deck_model.h"
#include "ui/providers/dashboard/dashboard_parts.h"
#include "ui/providers/common/play_once.h"
#include "ui/providers/dashboard/queue_switcher.h"
#include "ui/providers/dashboard/dashboard_tokens.h"
#include "ui/shell/surface/spring_curve.h"

namespace ui {
namespace {

using dashboard_parts::placedAt;

constexpr tk::Duration kGhostFade = tk::milliseconds(140);
constexpr tk::Duration kGlide = tk::milliseconds(280);
constexpr tk::Duration kEntry = tk::milliseconds(300);
constexpr tk::Duration kBodyCrossFade = tk::milliseconds(140);
constexpr tk::Duration kRimPulse = tk::milliseconds(360);
constexpr double kRimPeak = 0.3889;  // 140 ms of the 360 ms pulse

// The tile for one placement, inside its corner rules and tap area, laid out
// at its final size at once and cross-faded when its identity changes.
tk::ViewPtr tileBody(const TilePlacement& placement, bool stacked, const DashboardActionsPtr& actions) {
  const QRectF rect = placement.rect;
  // Half a point of slack against the 348 by 124 box, so a tile whose bottom is computed as 123.8
  // still counts as standing on the lower edge.
  const bool bottomLeft = rect.bottom() >= 123.5 && rect.left() <= 0.5;
  const bool bottomRight = rect.bottom() >= 123.5 && rect.right() >= 347.5;
  const double width = rect.width();
  const double height = tileHeight(placement.size);
  auto tile = buildTaskTile(placement.task, placement.size, actions, width);
  auto cornered = tk::make<TileCorners>(bottomLeft, bottomRight, stacked, tile ? tile : tk::make<tk::SizedBox>(width, height));
  auto tappable = tk::make<tk::GestureDetector>(
      cornered, [actions, task = placement.task, rect] { actions->focusTask(*task, rect); },
      tk::HitTestBehavior::opaque);
  // The switcher tells old content from new by this key, so a new task, size or whole-point width
  // starts a cross-fade. The width is rounded so that a change from 169.8 to 170.1 stays "170" and
  // fades nothing.
  const tk::Key identity(QString::fromStdString(placement.task->id()) + "/" +
                         QString::fromUtf8(tileSizeName(placement.size).data()) + "/" +
                         QString::number(static_cast<int>(std::lround(width))));
  // Fixes the content at its final size while the surrounding rectangle is still gliding, so it is
  // not laid out again at every step; the clip below cuts what sticks out.
  auto sized = tk::makeKeyed<tk::OverflowBox>(
      identity, tk::OverflowBox::Bounds{.minWidth = width, .maxWidth = width, .minHeight = height, .maxHeight = height},
      tappable, tk::Alignment::topLeft());
  auto switcher = tk::make<tk::AnimatedSwitcher>(
      sized, kBodyCrossFade, tk::AnimatedSwitcher::fadeTransition,
      [](const tk::ViewPtr& current, const std::vector<tk::ViewPtr>& previous) {
        std::vector<tk::ViewPtr> children(previous.begin(), previous.end());
        if (current) children.push_back(current);
        return tk::make<tk::Stack>(std::move(children), tk::Alignment::topLeft(), tk::StackFit::expand);
      });
  return tk::make<tk::ClipRRect>(tk::BorderRadius{}, switcher);
}

// The thin orange border that rises and fades once when a tile moves up.
class RimPulsePainter final : public tk::CustomPainter {
 public:
  explicit RimPulsePainter(double progress) : progress_(progress) {}
  void paint(QPainter& painter, QSizeF size) const override {
    if (progress_ <= 0 || progress_ >= 1) return;
    // Rises in a straight line to 0.45 at the peak, then falls back to 0: progress 0.194 gives
    // about 0.225, and so does 0.694 on the way down.
    const double alpha = progress_ < kRimPeak ? 0.45 * progress_ / kRimPeak
                                              : 0.45 * (1 - (progress_ - kRimPeak) / (1 - kRimPeak));
    QColor color = tk::argb(0xFFFF9F0A);
    color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the 1-point stroke stays wholly within the tile.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    return static_cast<const RimPulsePainter&>(old).progress_ != progress_;
  }

 private:
  double progress_;
};

// Runs the pulse for `generation` when it is not 0: at once when created
// with one, and whenever it changes to one.
class RimPulse final : public tk::StatefulView {
 public:
  explicit RimPulse(int generation) : generation(generation) {}
  std::unique_ptr<tk::StateBase> createState() const override;
  int generation;
};

class RimPulseState final : public tk::State<RimPulse> {
 public:
  void initState() override {
    controller_ = tk::AnimationController::create(kRimPulse);
    controller_->addListener([this] { setState(); });
    if (view().generation != 0) controller_->forward(0.0);
  }
  void didUpdateView(const RimPulse& old) override {
    // A change to 0 is ignored on purpose: the model hands out each generation once, so the next
    // rebuild passes 0 while the pulse may still be running.
    if (view().generation != old.generation && view().generation != 0) controller_->forward(0.0);
  }
  void dispose() override { controller_->dispose(); }
  tk::ViewPtr build(tk::BuildContext&) override {
    return tk::make<tk::IgnorePointer>(
        tk::make<tk::CustomPaint>(std::make_shared<RimPulsePainter>(controller_->value()), tk::SizedBox::expand()));
  }

 private:
  std::shared_ptr<tk::AnimationController> controller_;
};

std::unique_ptr<tk::StateBase> RimPulse::createState() const { return std::make_unique<RimPulseState>(); }

// Brings a new tile in from `offset`, growing from 0.96 to full size. Only the opacity is clamped:
// a curve value of 1.05 would scale to 1.002 and carry the tile slightly past its place, but
// opacity must stay within 0 to 1.
tk::ViewPtr entering(QPointF offset, tk::ViewPtr child) {
  return tk::make<PlayOnce>(kEntry, SpringCurve::arrive(), [offset](double t, const tk::ViewPtr& inner) -> tk::ViewPtr {
    return tk::Transform::translate(
        offset.x() * (1 - t), offset.y() * (1 - t),
        tk::Transform::scale(0.96 + 0.04 * t, tk::make<tk::Opacity>(std::clamp(t, 0.0, 1.0), inner)));
  }, std::move(child));
}

// Fades a departed tile while it shrinks to 0.95. After a page turn a secondary tile also slides
// 18 points against the direction: with +1 it leaves to the left while its successor comes from
// the right.
tk::ViewPtr fadingGhost(const TilePlacement& ghost, int direction, tk::ViewPtr body) {
  const double shift = direction != 0 && ghost.size == TileSize::secondary ? direction * -18.0 : 0.0;
  return tk::make<PlayOnce>(kGhostFade, tk::Curves::easeInCubic,
                            [shift](double progress, const tk::ViewPtr& inner) -> tk::ViewPtr {
                              const double t = 1 - progress;
                              return tk::Transform::translate(
                                  shift * (1 - t), 0,
                                  tk::Transform::scale(0.95 + 0.05 * t, tk::make<tk::Opacity>(t, inner)));
                            },
                            std::move(body));
}

class TileDeckState final : public tk::State<TileDeck> {
 public:
  // Runs before the rebuild, so build sees ghosts and pulses that match the new layout. The first
  // layout does not pass through here and therefore yields neither.
  void didUpdateView(const TileDeck& old) override { model_.update(old.layout.placements, view().layout.placements); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const auto& v = view();
    const auto& layout = v.layout;
    const bool stacked = layout.mode == DashboardMode::nowPlayingOnly || layout.switcher.has_value();
    std::vector<tk::ViewPtr> children;
    for (const auto& ghost : model_.ghosts()) {
      auto body = fadingGhost(ghost, v.direction, tileBody(ghost, stacked, v.actions));
      // The prefix keeps a ghost's key apart from that of the live tile with the same id, so a
      // tile that returns starts afresh and plays its entry. Pointer input is ignored because the
      // ghost still carries the tile's tap area.
      children.push_back(tk::makeKeyed<tk::Positioned>(
          tk::Key(QString::fromStdString("ghost:" + ghost.task->id())),
          tk::Positioned::Edges{.left = ghost.rect.left(), .top = ghost.rect.top(), .width = ghost.rect.width(),
                                .height = ghost.rect.height()},
          tk::make<tk::IgnorePointer>(body)));
    }
    for (std::size_t i = 0; i < layout.placements.size(); ++i) {
      const auto& placement = layout.placements[i];
      // Only the second slot turns pages; a tile new to any other slot drops in from 8 points
      // above.
      const bool pagedIn = i == 1 && v.direction != 0 && layout.switcher.has_value();
      const QPointF offset = pagedIn ? QPointF(v.direction * 18.0, 0) : QPointF(0, -8);
      const std::string id = placement.task->id();
      // takePulse changes the model, so it must be called just once per tile in a build; a second
      // call would get 0 and lose the pulse.
      auto tile = tk::make<tk::Stack>(std::vector<tk::ViewPtr>{
          tileBody(placement, stacked, v.actions), tk::Positioned::fill(tk::make<RimPulse>(model_.takePulse(id)))});
      // Keyed by task rather than by slot, so a tile that changes slot keeps its state: it glides
      // to the new rectangle and does not play its entry again.
      auto animated = tk::make<tk::AnimatedPositioned>(placement.rect, kGlide, entering(offset, tile),
                                                       SpringCurve::glide(), tk::Key(QString::fromStdString(id)));
      children.push_back(animated);
    }
    if (layout.switcher && layout.placements.size() > 1) {
      // Laid over the second tile but translucent to hit tests, so taps can still reach the tile
      // below.
      children.push_back(placedAt(layout.placements[1].rect, swipeDetector()));
    }
    if (layout.switcher) {
      children.push_back(placedAt(layout.switcher->rect, tk::make<QueueSwitcher>(*layout.switcher, v.onNext)));
    }
    return tk::make<tk::SizedBox>(kDashboardWidth, kDashboardHeight, tk::make<tk::Stack>(std::move(children)));
  }

 private:
  tk::ViewPtr swipeDetector() {
    tk::GestureDetector::Gestures gestures;
    gestures.onHorizontalDragEnd = [this](const tk::DragEndDetails& details) {
      const double velocity = details.primaryVelocity;
      // Leftward speed is negative and pages forward: −120 calls onNext, 120 calls onPrevious, and
      // anything from −80 to 80 does nothing. Either callback may be empty.
      if (velocity < -TileDeck::kSwipeVelocity) {
        if (view().onNext) view().onNext();
      } else if (velocity > TileDeck::kSwipeVelocity) {
        if (view().onPrevious) view().onPrevious();
      }
    };
    return tk::make<tk::GestureDetector>(tk::SizedBox::expand(), std::move(gestures),
                                         tk::HitTestBehavior::translucent);
  }

  // A ghost expires on its own timer with no new layout, so the deck has to rebuild itself to take
  // it off the screen.
  TileDeckModel model_{[this] {
    if (mounted()) setState();
  }};
};

}  // namespace

std::unique_ptr<tk::StateBase> TileDeck::createState() const { return std::make_unique<TileDeckState>(); }

}  // namespace ui

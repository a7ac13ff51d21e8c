/*
 * Shows a label in the overlay after a wait and places it beside the view it belongs to. The state
 * starts a timer from the mouse region, inserts a placement view when it fires, and removes it
 * when the pointer leaves or presses. The placement asks the state for the anchor's rectangle
 * during each layout through a weak handle, so it follows the anchor and can outlive the state.
 */
#include "toolkit/views/tooltip.h"

#include <algorithm>

#include "toolkit/views/input_views.h"
#include "toolkit/views/overlay.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"

namespace tk {

namespace {

// Where the anchor lies in the overlay, or nothing once it is gone.
using AnchorRect = std::function<std::optional<QRectF>()>;

// Lays its label out within the overlay and places it by the anchor.
class RenderTooltipPlacement final : public RenderBox {
 public:
  std::weak_ptr<const AnchorRect> anchor;

  void paint(QPainter& painter) const override {
    if (visible_) paintChildren(painter);
  }

 protected:
  QSizeF performLayout(const BoxConstraints& constraints) override {
    const QSizeF area = constraints.biggest();
    RenderBox* label = child();
    const auto source = anchor.lock();
    const std::optional<QRectF> rect = source ? (*source)() : std::nullopt;
    // Without a label or an anchor the child is not laid out, so paint must skip it; the box still
    // fills its area.
    visible_ = label && rect;
    if (!visible_) return area;
    const double margin = Tooltip::kGap;
    label->layout(BoxConstraints::loose(QSizeF(std::max(0.0, area.width() - 2 * margin),
                                                std::max(0.0, area.height() - 2 * margin))));
    const QSizeF size = label->size();
    const double below = rect->bottom() + Tooltip::kGap;
    const double above = rect->top() - Tooltip::kGap - size.height();
    // Below is preferred, above is taken if only that fits. With a gap of 8, an area 600 high, an
    // anchor from 560 to 580 and a label of 24, below would end at 612, past 592, so the label
    // goes to 528. If neither fits, below is used and the clamp pulls the label back inside.
    const double y = below + size.height() <= area.height() - margin || above < margin ? below : above;
    const double x = rect->center().x() - size.width() / 2;
    // std::clamp needs its upper bound no less than its lower one, which the inner max ensures
    // when the area is smaller than the margins and label.
    label->setOffset({std::clamp(x, margin, std::max(margin, area.width() - margin - size.width())),
                      std::clamp(y, margin, std::max(margin, area.height() - margin - size.height()))});
    return area;
  }
  // The anchor may move with any layout of the tree.
  bool readsOtherBoxes() const override { return true; }

 private:
  bool visible_{false};
};

class TooltipPlacement final : public SingleChildRenderObjectView {
 public:
  TooltipPlacement(std::weak_ptr<const AnchorRect> anchor, ViewPtr label)
      : SingleChildRenderObjectView(std::move(label)), anchor(std::move(anchor)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderTooltipPlacement>(); }
  void updateRenderBox(RenderBox& box) const override { static_cast<RenderTooltipPlacement&>(box).anchor = anchor; }

  std::weak_ptr<const AnchorRect> anchor;
};

ViewPtr tooltipLabel(const QString& message) {
  return make<Container>(Container::Props{
      .padding = EdgeInsets::symmetric(8, 4),
      .decoration = BoxDecoration{.color = argb(0xF0242428), .borderRadius = BorderRadius::all(6)},
      .child = make<Text>(message, TextStyle{.size = 11, .weight = 500, .color = Qt::white})});
}

class TooltipState final : public State<Tooltip> {
 public:
  void initState() override {
    // The placement asks for the anchor while it is laid out; the handle dies
    // with this state, so a placement that outlives it shows nothing.
    anchor_ = std::make_shared<const AnchorRect>([this]() -> std::optional<QRectF> {
      // overlay_ is null until the first show().
      const RenderBox* overlay = overlay_ ? overlay_->renderBox() : nullptr;
      const RenderBox* own = static_cast<Element&>(context()).renderBox();
      if (!overlay || !own) return std::nullopt;
      return rectWithin(*overlay, *own);
    });
  }
  void didUpdateView(const Tooltip& oldView) override {
    // A visible label is swapped in place; a hidden one needs nothing, since show() reads the
    // message afresh.
    if (entry_ && oldView.message != view().message) overlay_->replace(entry_, placement());
  }
  void dispose() override {
    // The timer's callback captures this state, so it has to be cancelled before the state goes.
    hide();
    anchor_.reset();
  }

  ViewPtr build(BuildContext&) override {
    // A press also cancels a running wait, so the label does not appear after a click until the
    // region starts a new wait.
    auto pressed = [this](const PointerDetails&) { hide(); };
    auto listener = make<Listener>(view().child, Listener::Handlers{.onPointerDown = pressed},
                                   HitTestBehavior::translucent);
    return make<MouseRegion>(
        listener, [this](const PointerDetails&) { wait(); }, [this](const PointerDetails&) { hide(); });
  }

 private:
  ViewPtr placement() const { return make<TooltipPlacement>(anchor_, tooltipLabel(view().message)); }

  void wait() {
    // A second show() would overwrite entry_ and lose the id that removes the first label.
    if (entry_) return;
    timer_ = Timer::singleShot(view().waitDuration, [this] { show(); });
  }

  void show() {
    overlay_ = OverlayState::of(context());
    // With no overlay or an empty message entry_ stays 0, which hide() and wait() read as nothing
    // shown.
    if (!overlay_ || view().message.isEmpty()) return;
    entry_ = overlay_->insert(placement());
  }

  void hide() {
    timer_.cancel();
    // The id is cleared before the removal runs, so calling hide() again does nothing.
    if (entry_) overlay_->remove(std::exchange(entry_, 0));
  }

  // Placements hold only weak handles to this, so resetting it cuts them off from the captured
  // state.
  std::shared_ptr<const AnchorRect> anchor_;
  OverlayState* overlay_{nullptr};
  OverlayState::EntryId entry_{0};
  Timer timer_;
};

}  // namespace

std::unique_ptr<StateBase> Tooltip::createState() const { return std::make_unique<TooltipState>(); }

}  // namespace tk

/*
 * Two boxes that only answer the semantics walk: describeSemantics may add a node for the box's
 * own bounds, and its return value tells whether the subtree's nodes count too. The views copy
 * their settings into the box on update.
 */
#include "toolkit/views/semantics.h"

namespace tk {

namespace {
class RenderSemantics final : public RenderBox {
 public:
  Semantics::Props props;
  bool describeSemantics(std::vector<SemanticsNode>& out, const QTransform& toRoot) const override {
    // excludeSemantics alone adds no node: without a label, hint, live region, button or action
    // the subtree is hidden and nothing stands in for it.
    if (!props.label.isEmpty() || !props.hint.isEmpty() || props.liveRegion || props.button || props.onTap)
      out.push_back({props.label, props.hint, props.liveRegion, false, toRoot.mapRect(bounds()), props.button,
                     props.onTap});
    return !props.excludeSemantics;
  }
};

class RenderExcludeSemantics final : public RenderBox {
 public:
  bool excluding{true};
  bool describeSemantics(std::vector<SemanticsNode>&, const QTransform&) const override { return !excluding; }
};
}  // namespace

std::unique_ptr<RenderBox> Semantics::createRenderBox() const { return std::make_unique<RenderSemantics>(); }
void Semantics::updateRenderBox(RenderBox& box) const { static_cast<RenderSemantics&>(box).props = props; }

std::unique_ptr<RenderBox> ExcludeSemantics::createRenderBox() const {
  return std::make_unique<RenderExcludeSemantics>();
}
void ExcludeSemantics::updateRenderBox(RenderBox& box) const {
  static_cast<RenderExcludeSemantics&>(box).excluding = excluding;
}

}  // namespace tk

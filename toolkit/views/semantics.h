#pragma once

#include <QString>

#include "toolkit/views/element.h"

namespace tk {

// Describes its subtree for accessibility: a label, a hint, whether changes
// are announced (live region), whether the subtree's own nodes are hidden,
// and whether it is a button, with the action its activation runs.
class Semantics final : public SingleChildRenderObjectView {
 public:
  struct Props {
    QString label;
    QString hint;
    bool liveRegion{false};
    bool excludeSemantics{false};
    bool button{false};
    std::function<void()> onTap;
  };
  Semantics(ViewPtr child, Props props) : SingleChildRenderObjectView(std::move(child)), props(std::move(props)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  Props props;
};

// Hides its subtree from accessibility.
class ExcludeSemantics final : public SingleChildRenderObjectView {
 public:
  explicit ExcludeSemantics(ViewPtr child, bool excluding = true)
      : SingleChildRenderObjectView(std::move(child)), excluding(excluding) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
  bool changesLayout(const RenderObjectView&) const override { return false; }
  void updateRenderBox(RenderBox& box) const override;

  bool excluding;
};

}  // namespace tk

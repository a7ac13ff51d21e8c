#pragma once

#include <QString>

#include "toolkit/views/element.h"

namespace tk {

// Describes its subtree for accessibility: a label, a hint, whether changes
// are announced (live region), and whether the subtree's own nodes are hidden.
class Semantics final : public SingleChildRenderObjectView {
 public:
  struct Props {
    QString label;
    QString hint;
    bool liveRegion{false};
    bool excludeSemantics{false};
  };
  Semantics(ViewPtr child, Props props) : SingleChildRenderObjectView(std::move(child)), props(std::move(props)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  bool changesPaint(const RenderObjectView&) const override { return false; }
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
  void updateRenderBox(RenderBox& box) const override;

  bool excluding;
};

}  // namespace tk

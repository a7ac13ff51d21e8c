#pragma once

#include "toolkit/views/element.h"

namespace tk {

// Shows its child at the child's full height in a box as tall as its parent
// allows, clipped to that box, and moves the child up by an offset that the
// wheel and the touchpad change. The offset is held between 0 and the part of
// the child that does not fit, also when the child or the box changes size.
// Among nested scroll views the innermost one under the pointer scrolls.
// Vertical only, without indicators.
class ScrollView final : public StatefulView {
 public:
  explicit ScrollView(ViewPtr child, Key key = {}) : StatefulView(std::move(key)), child(std::move(child)) {}
  std::unique_ptr<StateBase> createState() const override;

  ViewPtr child;
};

}  // namespace tk

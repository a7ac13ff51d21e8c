#pragma once

#include <functional>

#include "toolkit/foundation/future.h"

namespace ui {

// The seam through which a simulated call could drive the pill's hover and
// expansion. This system has no simulated calls: start() keeps nothing,
// calls neither callback and completes at once.
class CallSimulator final {
 public:
  CallSimulator() = delete;
  static tk::Future<void> start(std::function<void(bool hovered)> onHover,
                                std::function<void(bool expanded)> onExpand);
};

}  // namespace ui

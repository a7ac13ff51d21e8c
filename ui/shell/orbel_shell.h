#pragma once

#include <memory>

#include "toolkit/views/view.h"

namespace tk {
class Element;
}

namespace ui {

class ShellCore;

// The UI layer's one screen: the black pill at the top of the screen that
// grows into a card, showing the top activity of the shell's stack. Its state
// starts the shell (geometry, subscriptions, first frame) when it enters the
// tree and tears it down when it leaves.
class OrbelShell final : public tk::StatefulView {
 public:
  OrbelShell() = default;
  std::unique_ptr<tk::StateBase> createState() const override;
};

// The shell of the first mounted OrbelShell at or below `root`, or nullptr:
// how tests reach the stack and the lifecycle of a shell they mounted.
ShellCore* findShellCore(const tk::Element& root);

}  // namespace ui

#pragma once

#include <QString>
#include <functional>

#include "toolkit/views/view.h"
#include "ui/providers/dashboard/dashboard_layout.h"

namespace ui {

// The small button beside the second tile that pages through the tasks that
// do not fit: the next task's glyph, "+" and the hidden count, and one dot
// per page.
class QueueSwitcher final : public tk::StatelessView {
 public:
  QueueSwitcher(SwitcherPlacement placement, std::function<void()> onTap)
      : placement(std::move(placement)), onTap(std::move(onTap)) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  // "1 more task. Show next."
  static QString accessibilityLabel(int hiddenCount);

  SwitcherPlacement placement;
  std::function<void()> onTap;
};

}  // namespace ui

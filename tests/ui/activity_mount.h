#pragma once

#include <QSizeF>
#include <QString>
#include <vector>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/view.h"
#include "ui/engine/activity.h"

namespace ui {

// The shell's two content sizes: the pill and the card.
inline constexpr QSizeF kPillContentSize{253, 41};
inline constexpr QSizeF kCardContentSize{360, 136};

// Shows one form of an activity as the shell would, without the shell.
inline void pumpActivity(tk::ViewTester& tester, const Activity& activity, bool expanded) {
  ActivityViewBuilder builder = expanded ? activity.expandedBuilder : activity.collapsedBuilder;
  tester.pumpView(tk::make<tk::Builder>([builder, expanded](tk::BuildContext& context) {
                    return builder(context, expanded ? LifecycleState::expanded : LifecycleState::collapsed);
                  }),
                  expanded ? kCardContentSize : kPillContentSize);
}

// The names of the icons shown, in tree order.
inline std::vector<QString> shownIconNames(const tk::ViewTester& tester) {
  std::vector<QString> names;
  for (tk::Element* element : tester.findAllOfType<tk::Icon>())
    names.push_back(static_cast<const tk::Icon&>(*element->view()).name);
  return names;
}

}  // namespace ui

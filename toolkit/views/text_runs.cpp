/*
 * Builds a row with one text view per run under a single semantics node that carries the joined
 * text and hides the runs' own nodes, so the line is not read piece by piece.
 */
#include "toolkit/views/text_runs.h"

#include "toolkit/views/layout_views.h"
#include "toolkit/views/semantics.h"

namespace tk {

QString TextRuns::text() const {
  QString joined;
  for (const Run& run : runs) joined += run.text;
  return joined;
}

ViewPtr TextRuns::build(BuildContext&) const {
  std::vector<ViewPtr> children;
  children.reserve(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    if (i + 1 < runs.size()) {
      children.push_back(Text::singleLine(run.text, run.style));
    } else {
      // The last run, or a lone one, is the only flexible child, so a lack of width falls on it.
      children.push_back(make<Flexible>(make<Text>(run.text, run.style, 1, true)));
    }
  }
  auto line = make<Row>(std::move(children), MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min);
  return make<Semantics>(line, Semantics::Props{.label = text(), .excludeSemantics = true});
}

}  // namespace tk

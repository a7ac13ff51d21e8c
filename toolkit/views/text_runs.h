#pragma once

#include <QString>
#include <vector>

#include "toolkit/views/text.h"
#include "toolkit/views/view.h"

namespace tk {

// One line of text in runs of their own styles (a muted word, a figure in
// semibold and an accent colour), read by accessibility as the one text it
// shows. When the line is too long the last run gives way: it shrinks and
// ends in "…"; the runs before it keep their natural width.
class TextRuns final : public StatelessView {
 public:
  struct Run {
    QString text;
    TextStyle style;
    bool operator==(const Run&) const = default;
  };
  explicit TextRuns(std::vector<Run> runs, Key key = {}) : StatelessView(std::move(key)), runs(std::move(runs)) {}
  ViewPtr build(BuildContext&) const override;

  // The runs' texts joined: what the line reads.
  QString text() const;

  std::vector<Run> runs;
};

}  // namespace tk

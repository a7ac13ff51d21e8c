#pragma once

#include <QColor>

#include "toolkit/views/view.h"

namespace tk {

// A small busy indicator: an open ring turning once a second, in its own
// repaint boundary so its frames repaint only itself. It turns while shown,
// also under reduced motion (its turning is what it says), and stops asking
// for frames once gone.
class Spinner final : public StatefulView {
 public:
  explicit Spinner(double diameter = 16, QColor color = Qt::white, double strokeWidth = 2, Key key = {})
      : StatefulView(std::move(key)), diameter(diameter), color(color), strokeWidth(strokeWidth) {}
  std::unique_ptr<StateBase> createState() const override;

  double diameter;
  QColor color;
  double strokeWidth;
};

}  // namespace tk

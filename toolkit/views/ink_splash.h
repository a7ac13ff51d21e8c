#pragma once

#include <QColor>
#include <QPainterPath>
#include <functional>

#include "toolkit/scheduling/scheduler.h"
#include "toolkit/views/element.h"
#include "toolkit/views/paint_views.h"

namespace tk {

// A press shown as ink: a disc of `color` that grows from where the press
// lands until it fills the shape, over `duration`, and fades out over the
// same time once the press ends or is cancelled. The ink is clipped to
// `shape` and painted beneath `child`, so put it inside the button's fill
// and around its label. It watches presses without taking them from the
// gesture detectors around or inside it.
class InkSplash final : public StatefulView {
 public:
  // The outline the ink fills, for a box of the given size.
  using Shape = std::function<QPainterPath(QSizeF)>;
  static Shape roundedRect(BorderRadius radius);
  // The circle centred in the box, as wide as its shorter side.
  static Shape circle();

  struct Props {
    ViewPtr child;
    Shape shape;  // unset: the whole box
    QColor color{argb(0x33FFFFFF)};
    Duration duration{milliseconds(200)};
  };
  explicit InkSplash(Props props) : props(std::move(props)) {}
  std::unique_ptr<StateBase> createState() const override;

  Props props;
};

}  // namespace tk

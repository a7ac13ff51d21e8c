#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <vector>

#include "toolkit/motion/animation.h"
#include "toolkit/views/view.h"

namespace ui {

// One privacy dot in the pill's right end: a disc that grows and fades in
// with its animation, 6 points wide and vertically centred while spread, 4
// points wide and 4 points from the top while compact (`compactness` 1). Its
// right edge lies `spreadRight` points from the pill's right edge while
// spread and `compactRight` while compact. Fills its parent (the pill).
class PrivacyIndicatorDot final : public tk::StatelessView {
 public:
  PrivacyIndicatorDot(std::shared_ptr<tk::Animation<double>> animation, QColor color, QString label,
                      double spreadRight, double compactness, double compactRight)
      : animation(std::move(animation)),
        color(color),
        label(std::move(label)),
        spreadRight(spreadRight),
        compactness(compactness),
        compactRight(compactRight) {}
  tk::ViewPtr build(tk::BuildContext& context) const override;

  std::shared_ptr<tk::Animation<double>> animation;
  QColor color;
  QString label;
  double spreadRight;
  double compactness;  // 0 spread .. 1 compact
  double compactRight;
};

// What the dots layer needs of one privacy source.
struct PrivacyDotSource {
  std::shared_ptr<tk::Animation<double>> dot;
  QColor color;
  QString label;
};

// The dots of the sources whose dot shows, the first rightmost, side by side
// in the pill's right end. Ignores the pointer.
tk::ViewPtr privacyDotsLayer(const std::vector<PrivacyDotSource>& sources, double compactness);

}  // namespace ui

#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "toolkit/views/element.h"

namespace tk {

// The Material Icons glyph for an icon name ("play_arrow"), looked up in the
// installed font's codepoint list; none when the font or the name is missing.
std::optional<char32_t> materialIconCodepoint(const QString& name);
// The family of the Material Icons font, loaded on first use; empty when missing.
QString materialIconFamily();

// A Material icon glyph in a square of `size` logical pixels. A missing font
// or name paints nothing (the square keeps its size).
class Icon final : public RenderObjectView {
 public:
  Icon(QString name, double size = 24, QColor color = Qt::black)
      : name(std::move(name)), size(size), color(color) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;

  QString name;
  double size;
  QColor color;
};

}  // namespace tk

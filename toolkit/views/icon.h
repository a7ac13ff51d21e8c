#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "toolkit/views/element.h"

namespace tk {

// The installed icon fonts. A name may exist in both with different looks
// ("timer"), so the caller always says which font it means; nothing looks a
// name up in the other font.
enum class IconFont {
  material,  // Material Icons Regular: underscored names ("play_arrow")
  outline,   // the outline icon font (Material Design Icons): hyphenated names ("weather-sunny")
};

// The glyph for an icon name in `font`, looked up in the name map installed
// with the font; none when the map or the name is missing.
std::optional<char32_t> iconCodepoint(IconFont font, const QString& name);
// The family of `font`, loaded on first use; empty when the font is missing.
QString iconFontFamily(IconFont font);
// Whether `font` is installed, maps `name` and actually has that glyph: what
// a test asks of every glyph name a view uses.
bool iconGlyphExists(IconFont font, const QString& name);

// The Material Icons forms of the above.
std::optional<char32_t> materialIconCodepoint(const QString& name);
QString materialIconFamily();

// An icon glyph in a square of `size` logical pixels. A missing font or name
// paints nothing (the square keeps its size) and is reported once on the
// log; iconGlyphExists() finds it in tests.
class Icon final : public RenderObjectView {
 public:
  // A glyph of Material Icons.
  Icon(QString name, double size = 24, QColor color = Qt::black)
      : Icon(IconFont::material, std::move(name), size, color) {}
  Icon(IconFont font, QString name, double size = 24, QColor color = Qt::black)
      : font(font), name(std::move(name)), size(size), color(color) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView& oldView) const override;

  IconFont font;
  QString name;
  double size;
  QColor color;
};

}  // namespace tk

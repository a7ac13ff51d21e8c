#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "toolkit/views/view.h"

namespace runner {

// The card's glyphs go by their symbol names ("play.fill"); each is drawn
// from a glyph of the icon font. The 15-second skips have no glyph of their
// own: they draw the replay arrow (mirrored forwards) with "15" at its centre.
class CardSymbol final : public tk::StatelessView {
 public:
  CardSymbol(QString name, double size, QColor color, tk::Key key = {})
      : tk::StatelessView(std::move(key)), name(std::move(name)), size(size), color(color) {}
  tk::ViewPtr build(tk::BuildContext&) const override;

  // The icon font's glyph that draws `name`; none for a name the card does
  // not know.
  static std::optional<QString> glyphFor(const QString& name);
  // Whether the installed font draws `name`.
  static bool isAvailable(const QString& name);

  QString name;
  double size;
  QColor color;
};

// Which symbol names can be drawn: the installed font's by default, a test's own set otherwise.
using SymbolSet = std::function<bool(const QString& name)>;

}  // namespace runner

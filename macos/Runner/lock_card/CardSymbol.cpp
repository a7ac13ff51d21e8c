/*
 * Turns the card's symbol names into icon-font glyphs and draws them. A table lookup serves both
 * the drawing and the availability check, so a name has to be in the table to count as drawable.
 * The two 15-second skips share one arrow glyph and are completed with figures when built.
 */
#include "macos/Runner/lock_card/CardSymbol.h"

#include <array>
#include <utility>

#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/text.h"

namespace runner {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 18> kGlyphs{{
    {"music.note", "music_note"},
    {"lock.fill", "lock"},
    {"backward.fill", "fast_rewind"},
    {"forward.fill", "fast_forward"},
    {"play.fill", "play_arrow"},
    {"pause.fill", "pause"},
    // The font's speakers carry 0, 1 and 2 waves: the count still grows with
    // the level and the four stay distinct.
    {"speaker.slash.fill", "volume_off"},
    {"speaker.wave.1.fill", "volume_mute"},
    {"speaker.wave.2.fill", "volume_down"},
    {"speaker.wave.3.fill", "volume_up"},
    {"laptopcomputer", "laptop"},
    {"airpods", "earbuds"},
    {"headphones", "headphones"},
    {"chevron.left", "chevron_left"},
    {"exclamationmark.circle", "error_outline"},
    {"checkmark", "check"},
    {"gobackward.15", "replay"},
    {"goforward.15", "replay"},
}};

}  // namespace

// A linear search with an exact, case-sensitive match; the first entry that fits is taken.
std::optional<QString> CardSymbol::glyphFor(const QString& name) {
  for (const auto& [symbol, glyph] : kGlyphs) {
    if (name == QLatin1String(symbol)) return QString::fromLatin1(glyph);
  }
  return std::nullopt;
}

bool CardSymbol::isAvailable(const QString& name) {
  const auto glyph = glyphFor(name);
  // Two conditions: the name is in the table, and the icon font really holds the glyph it maps to.
  return glyph && tk::iconGlyphExists(tk::IconFont::material, *glyph);
}

tk::ViewPtr CardSymbol::build(tk::BuildContext&) const {
  const QString glyph = glyphFor(name).value_or(QString());
  tk::ViewPtr icon = tk::make<tk::Icon>(glyph, size, color);
  const bool back = name == QLatin1String("gobackward.15");
  const bool forward = name == QLatin1String("goforward.15");
  if (!back && !forward) return icon;
  // Mirrored before the figures are stacked on top, so the arrow turns round while "15" stays
  // readable.
  if (forward) icon = tk::Transform::scaleXY(-1, 1, icon);
  // Figures and their top padding scale with the symbol: at size 16 the text is 5.76 high and the
  // padding 1.28, which sets the figures slightly below the centre.
  tk::TextStyle figures{.size = size * 0.36, .weight = 600, .color = color};
  return tk::make<tk::SizedBox>(size, size, tk::make<tk::Stack>(std::vector<tk::ViewPtr>{
      icon, tk::make<tk::Center>(tk::make<tk::Padding>(tk::EdgeInsets::only(0, size * 0.08, 0, 0),
                                                       tk::Text::singleLine(QStringLiteral("15"), figures)))}));
}

}  // namespace runner

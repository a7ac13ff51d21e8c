#include <gtest/gtest.h>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"

namespace tk {
namespace {

bool bothFontsInstalled() { return !iconFontFamily(IconFont::material).isEmpty() && !iconFontFamily(IconFont::outline).isEmpty(); }

QImage paintIcon(IconFont font, const QString& name) {
  ViewTester tester;
  tester.pumpView(make<Align>(Alignment::topLeft(), make<Icon>(font, name, 48, Qt::white)), {48, 48});
  return tester.paint();
}

int inkOf(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
  return count;
}

TEST(IconFontsTest, EachFontKnowsItsOwnNamesOnly) {
  if (!bothFontsInstalled()) GTEST_SKIP() << "icon fonts not installed";
  struct Case {
    IconFont font;
    QString name;
    std::optional<char32_t> codepoint;  // none: the font has no such glyph
  };
  for (const Case& c : {
           Case{IconFont::material, "timer", 0xe425},
           Case{IconFont::outline, "timer", 0xF51B},  // upper-case hexadecimal in its map
           Case{IconFont::outline, "weather-sunny", 0xF599},
           Case{IconFont::outline, "weather-partlycloudy", 0xF595},
           Case{IconFont::material, "play_arrow", 0xe037},
           Case{IconFont::material, "weather-sunny", std::nullopt},  // hyphenated names are the outline font's
           Case{IconFont::outline, "play_arrow", std::nullopt},
           Case{IconFont::outline, "no-such-icon", std::nullopt},
           Case{IconFont::material, "", std::nullopt},
       }) {
    SCOPED_TRACE((c.font == IconFont::outline ? "outline " : "material ") + c.name.toStdString());
    EXPECT_EQ(iconCodepoint(c.font, c.name), c.codepoint);
    EXPECT_EQ(iconGlyphExists(c.font, c.name), c.codepoint.has_value());
  }
}

TEST(IconFontsTest, TheSameNameDrawsEachFontsOwnGlyph) {
  if (!bothFontsInstalled()) GTEST_SKIP() << "icon fonts not installed";
  const QImage filled = paintIcon(IconFont::material, "timer");
  const QImage outline = paintIcon(IconFont::outline, "timer");
  EXPECT_GT(inkOf(filled), 100);
  EXPECT_GT(inkOf(outline), 100);
  EXPECT_NE(filled, outline);
  EXPECT_GT(inkOf(paintIcon(IconFont::outline, "weather-sunny")), 100);
  // A name the chosen font lacks is not looked up in the other one.
  EXPECT_EQ(inkOf(paintIcon(IconFont::outline, "play_arrow")), 0);
}

}  // namespace
}  // namespace tk

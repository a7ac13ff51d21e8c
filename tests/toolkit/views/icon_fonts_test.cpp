/*
 * Looks up icon names in two fonts and paints the glyphs, first checking that the fonts keep to
 * their own names and shapes, then that the icon view matches text drawn directly with QPainter.
 * The tests skip themselves when either font is absent, because their expected code points and
 * pixels depend on both. Rendering goes through a view tester, so layout and painting are
 * exercised together.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_probes.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text.h"

namespace tk {
namespace {

// An empty family name stands for a font that is not available.
bool bothFontsInstalled() { return !iconFontFamily(IconFont::material).isEmpty() && !iconFontFamily(IconFont::outline).isEmpty(); }

// The surface is as large as the icon, 48 by 48, so the whole image belongs to the glyph. Align
// lets the icon keep its own size in the top left corner.
QImage paintIcon(IconFont font, const QString& name) {
  ViewTester tester;
  tester.pumpView(make<Align>(Alignment::topLeft(), make<Icon>(font, name, 48, Qt::white)), {48, 48});
  return tester.paint();
}

// Counts pixels by alpha alone, so the colour does not matter and an empty image gives 0. The
// threshold of 64 leaves out the faintest edge pixels.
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
    // The two lookups have to agree: a glyph exists exactly when a code point was found.
    EXPECT_EQ(iconGlyphExists(c.font, c.name), c.codepoint.has_value());
  }
}

TEST(IconFontsTest, TheSameNameDrawsEachFontsOwnGlyph) {
  if (!bothFontsInstalled()) GTEST_SKIP() << "icon fonts not installed";
  const QImage filled = paintIcon(IconFont::material, "timer");
  const QImage outline = paintIcon(IconFont::outline, "timer");
  // 100 of the 48 * 48 = 2304 pixels is a low bar that only rules out an empty or nearly empty
  // picture.
  EXPECT_GT(inkOf(filled), 100);
  EXPECT_GT(inkOf(outline), 100);
  EXPECT_NE(filled, outline);
  EXPECT_GT(inkOf(paintIcon(IconFont::outline, "weather-sunny")), 100);
  // A name the chosen font lacks is not looked up in the other one.
  EXPECT_EQ(inkOf(paintIcon(IconFont::outline, "play_arrow")), 0);
}

// The glyph kept from paint to paint lands where drawText() centres it, at
// any size, place and ratio, also after the size changed.
TEST(IconFontsTest, AKeptGlyphPaintsAsDrawTextCentresIt) {
  if (!bothFontsInstalled()) GTEST_SKIP() << "icon fonts not installed";
  struct Case {
    IconFont font;
    QString name;
  };
  for (const Case& c : {Case{IconFont::material, "timer"}, Case{IconFont::outline, "weather-sunny"}}) {
    for (const double ratio : {1.0, 2.0}) {
      ViewTester tester;
      // One tester goes through all four sizes, so a glyph kept from the previous size would show
      // up as a mismatch. Fractional sizes and the padding of 0.3 and 0.7 put the glyph between
      // pixels: 20.25 at ratio 2 is 40.5 pixels.
      for (const double side : {24.0, 17.5, 13.0, 20.25}) {
        SCOPED_TRACE(testing::Message() << c.name.toStdString() << " at " << side << ", ratio " << ratio);
        tester.pumpView(make<Align>(Alignment::topLeft(), make<Padding>(EdgeInsets::only(0.3, 0.7),
                                                                        make<Icon>(c.font, c.name, side, Qt::black))),
                        {40, 40});
        const QImage kept = tester.paint(ratio);
        QImage drawn = probes::blankLike(kept);
        QPainter painter(&drawn);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.setFont(TextStyle{.family = iconFontFamily(c.font), .size = side}.font());
        // Dereferenced without a check because both names are known to their fonts, as the lookup
        // test above expects, and the fonts were found installed.
        const char32_t code = *iconCodepoint(c.font, c.name);
        painter.drawText(QRectF(0.3, 0.7, side, side), Qt::AlignCenter, QString::fromUcs4(&code, 1));
        // Ends painting before the image is compared, so that the painter no longer holds it.
        painter.end();
        EXPECT_EQ(kept, drawn);
        // Paints again at an unchanged size, where the kept glyph can be reused, and expects the
        // same pixels.
        EXPECT_EQ(tester.paint(ratio), drawn);
      }
    }
  }
}

}  // namespace
}  // namespace tk

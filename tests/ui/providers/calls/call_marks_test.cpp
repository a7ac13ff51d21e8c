/*
 * Paints call marks off screen and checks their pixels, glyphs and text, along with the brand
 * lookup behind them. A mark shows the app's own icon when the call comes from a native app and
 * the bytes decode. Otherwise it draws a tile for the brand found in the app name, or a neutral
 * tile when no brand matches. Icons are plain magenta, a colour none of the tiles use, so a single
 * pixel tells which path was taken.
 */
#include "ui/providers/calls/call_marks.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "toolkit/testing/view_tester.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/text.h"
#include "ui/providers/calls/call_pill_parts.h"

namespace ui {
namespace {

constexpr double kSide = 42;

// Encodes a real PNG in memory, so the mark has to decode it as it would a host's icon. One flat
// colour keeps the expected pixel the same however the image is scaled or cropped.
tk::Bytes pngOf(QColor color) {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(data.begin(), data.end());
}

CallEvent callIn(std::string app, std::optional<std::string> appId = std::nullopt,
                 std::optional<tk::Bytes> icon = std::nullopt, bool video = false) {
  CallEvent e;
  e.id = "c";
  e.appName = std::move(app);
  e.appId = std::move(appId);
  e.icon = std::move(icon);
  e.video = video;
  return e;
}

// Compares each channel, alpha included, so a transparent pixel does not pass for an opaque one of
// the same colour.
bool near(QColor a, QColor b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Each test calls show() first; glyphs() and the tester's text lookups then read the view tree
// that call left behind, so they describe the latest mark only.
class CallMarkTest : public ::testing::Test {
 protected:
  QImage show(const CallEvent& event, bool circular = false) {
    tester_.pumpView(tk::make<tk::Align>(tk::Alignment::topLeft(), tk::make<CallMarkSquircle>(event, kSide, circular)),
                     {kSide, kSide});
    return tester_.paint(2.0);
  }
  // Coordinates are in the 42 wide box of the mark, not in pixels of the image painted at scale 2.
  QColor at(const QImage& image, double x, double y) const { return tk::ViewTester::colorAt(image, {x, y}); }
  std::vector<QString> glyphs() const {
    std::vector<QString> names;
    for (tk::Element* e : tester_.findAllOfType<tk::Icon>())
      names.push_back(static_cast<const tk::Icon&>(*e->view()).name);
    return names;
  }
  // For details whose exact place does not matter, such as a stroke of a logo or wordmark. It
  // walks raw image pixels and stops at the first match.
  bool anyPixel(const QImage& image, const std::function<bool(QColor)>& match) const {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (match(image.pixelColor(x, y))) return true;
    return false;
  }

  tk::ViewTester tester_;
};

// Matching ignores case and accepts the key anywhere in the name, so "SLACK huddle" finds its
// brand. Rows without a tile colour expect no brand at all.
TEST(CallBrandTest, TheFirstKeyTheNameContainsWins) {
  struct Row {
    const char* name;
    std::optional<quint32> tile;
    const char* glyph;
  };
  const Row rows[] = {
      {"Google Meet", 0xFFF7F7F8, "videocam"},
      {"Microsoft Teams", 0xFFF7F7F8, "groups"},
      {"Zoom meets Meet", 0xFF0B5CFF, "videocam"},  // zoom stands before meet
      {"SLACK huddle", 0xFFF7F7F8, "tag"},
      {"WhatsApp", 0xFF25D366, "phone"},
      {"Signal", 0xFF3A76F0, "chat_bubble"},
      {"", std::nullopt, nullptr},
      {"   ", std::nullopt, nullptr},
      {"Jitsi", std::nullopt, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CallBrand* brand = CallBrand::of(row.name);
    // Fatal on a mismatch, so a missing brand ends the test before it is dereferenced.
    ASSERT_EQ(brand != nullptr, row.tile.has_value());
    if (!brand) continue;
    EXPECT_EQ(brand->color, tk::argb(*row.tile));
    EXPECT_EQ(brand->glyph, row.glyph);
  }
  EXPECT_TRUE(CallBrand::of("Zoom")->gradient);
  EXPECT_TRUE(CallBrand::of("Zoom")->logo);
  EXPECT_FALSE(CallBrand::of("Slack")->logo);
}

// Glyphs are looked up by name at run time, so the compiler would not catch a misspelt one.
TEST(CallBrandTest, EveryGlyphIsInTheIconFont) {
  for (const char* name :
       {"videocam", "phone", "groups", "headset_mic", "tag", "send", "chat_bubble", "north_east", "check"})
    EXPECT_TRUE(tk::iconGlyphExists(tk::IconFont::material, name)) << name;
}

TEST_F(CallMarkTest, ANativeAppsIconIsAllThatIsDrawn) {
  const QImage image = show(callIn("Zoom", "us.zoom.xos", pngOf(Qt::magenta)));
  EXPECT_EQ(at(image, 21, 21), QColor(Qt::magenta));
  EXPECT_EQ(at(image, 0.5, 0.5), QColor(Qt::magenta)) << "scaled past the box: no tile, no rim";
  EXPECT_FALSE(tester_.hasText("zoom"));
}

// Four arbitrary bytes are not an image, and a failed decode has to end in the same tile as having
// no icon.
TEST_F(CallMarkTest, ZoomWithoutUsableBytesShowsItsGradientTileAndWordmark) {
  for (const std::optional<tk::Bytes>& bytes :
       {std::optional<tk::Bytes>(), std::optional<tk::Bytes>(tk::Bytes{1, 2, 3, 4})}) {
    SCOPED_TRACE(bytes ? "corrupt bytes" : "no bytes");
    const QImage image = show(callIn("Zoom", "us.zoom.xos", bytes));
    EXPECT_TRUE(tester_.hasText("zoom"));
    const QColor topLeft = at(image, 9, 9), bottomRight = at(image, 33, 33);
    EXPECT_TRUE(near(topLeft, QColor(0x2F, 0x7D, 0xFF), 40)) << topLeft.name().toStdString();
    EXPECT_TRUE(near(bottomRight, QColor(0x0B, 0x5C, 0xFF), 40)) << bottomRight.name().toStdString();
    // Needed besides the two colour checks: the expected colours differ by 36 in red and 33 in
    // green, both within the tolerance of 40, so a reversed gradient could pass those alone.
    EXPECT_GT(topLeft.green(), bottomRight.green()) << "lighter at the top left";
    EXPECT_TRUE(anyPixel(image, [](QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }))
        << "the white wordmark";
    EXPECT_EQ(at(image, 0.5, 0.5).alpha(), 0) << "the rounded corner";
  }
}

// The id belongs to a browser, so its icon is ignored even though the bytes decode, and the brand
// comes from the app name. The tile is sampled near the left edge at mid-height, clear of the
// logo.
TEST_F(CallMarkTest, AWebCallShowsItsServiceNotTheBrowsersIcon) {
  const QImage image = show(callIn("Google Meet", "com.google.Chrome.canary", pngOf(Qt::magenta)));
  EXPECT_FALSE(anyPixel(image, [](QColor c) { return c == QColor(Qt::magenta); }));
  EXPECT_TRUE(near(at(image, 3, 21), QColor::fromRgba(0xFFF7F7F8), 2)) << "the light tile";
  EXPECT_TRUE(anyPixel(image, [](QColor c) { return near(c, QColor::fromRgba(0xFF4285F4), 3); })) << "Meet's blue";
  EXPECT_TRUE(anyPixel(image, [](QColor c) { return near(c, QColor::fromRgba(0xFFFBBC04), 3); })) << "Meet's yellow";
}

// Without a brand, only the video flag chooses the glyph; the tile stays the same.
TEST_F(CallMarkTest, AnUnknownOrBlankAppGetsTheNeutralTile) {
  for (bool video : {false, true}) {
    const QImage image = show(callIn("  ", std::nullopt, std::nullopt, video));
    EXPECT_EQ(at(image, 4, 21), QColor::fromRgba(0xFF2C2C2E));
    EXPECT_EQ(glyphs(), std::vector<QString>{video ? "videocam" : "phone"});
  }
}

// The circle has a radius of 21 around (21, 21). The point (3, 3) lies about 25.5 from the centre
// and must be clear, while (3, 21) lies 18 away and shows the tile.
TEST_F(CallMarkTest, ACircularMarkLeavesItsCornersClear) {
  const QImage image = show(callIn("Slack"), true);
  EXPECT_EQ(at(image, 3, 3).alpha(), 0);
  EXPECT_EQ(at(image, 39, 39).alpha(), 0);
  EXPECT_TRUE(near(at(image, 3, 21), QColor::fromRgba(0xFFF7F7F8), 2));
  EXPECT_EQ(glyphs(), std::vector<QString>{"tag"});

  // The circle clips a native icon as well, which otherwise fills the box into its corners.
  const QImage icon = show(callIn("Zoom", "us.zoom.xos", pngOf(Qt::magenta)), true);
  EXPECT_EQ(at(icon, 3, 3).alpha(), 0);
  EXPECT_EQ(at(icon, 21, 21), QColor(Qt::magenta));
}

}  // namespace
}  // namespace ui

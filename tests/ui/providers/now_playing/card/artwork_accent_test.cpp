#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <vector>

#include "toolkit/testing/manual_scheduler.h"
#include "ui/providers/now_playing/card/artwork_accent.h"

namespace ui {
namespace {

tk::Bytes png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(bytes.begin(), bytes.end());
}

QImage filled(QColor color, int size = 16) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

std::vector<std::uint8_t> rgba(std::initializer_list<QColor> pixels) {
  std::vector<std::uint8_t> out;
  for (const QColor& c : pixels) out.insert(out.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()), std::uint8_t(c.alpha())});
  return out;
}

class ArtworkAccentTest : public ::testing::Test {
 protected:
  ArtworkAccentTest() : scoped_(scheduler_) { resetArtworkAccentCacheForTesting(); }

  std::optional<QColor> accentOf(const tk::Bytes& bytes) {
    auto future = artworkAccent(bytes);
    EXPECT_TRUE(scheduler_.runUntil([&] { return future.isComplete(); }));
    return future.peek()->value();
  }

  tk::ManualScheduler scheduler_;
  tk::ScopedScheduler scoped_;
};

TEST_F(ArtworkAccentTest, ADeepRedIsLiftedIntoTheBand) {
  const auto accent = accentOf(png(filled(QColor(120, 0, 0))));
  ASSERT_TRUE(accent);
  EXPECT_NEAR(accent->hslHueF(), 0.0, 1e-3);
  EXPECT_NEAR(accent->lightnessF(), 0.62, 2e-3);
  EXPECT_LE(accent->hslSaturationF(), 0.85 + 1e-3);
  EXPECT_EQ(accent->alpha(), 255);
}

TEST_F(ArtworkAccentTest, TooLittleColourGivesNone) {
  QImage mostlyGrey = filled(QColor(128, 128, 128), 20);
  QPainter(&mostlyGrey).fillRect(0, 0, 2, 2, QColor(255, 0, 0));  // 1 % of the pixels
  QImage someRed = filled(QColor(128, 128, 128), 20);
  QPainter(&someRed).fillRect(0, 0, 4, 4, QColor(255, 0, 0));  // 4 %
  struct Case {
    const char* name;
    QImage image;
    bool hasAccent;
  };
  const std::vector<Case> cases = {
      {"fully transparent", filled(QColor(255, 0, 0, 0)), false},
      {"all grey", filled(QColor(128, 128, 128)), false},
      {"mostly grey with a speck of red", mostlyGrey, false},
      {"grey with a red corner", someRed, true},
      {"almost black", filled(QColor(30, 0, 0)), false},
  };
  for (const Case& c : cases) EXPECT_EQ(accentOf(png(c.image)).has_value(), c.hasAccent) << c.name;
}

TEST_F(ArtworkAccentTest, PixelsAreReadPremultipliedAsTheDecoderExportsThem) {
  // Straight, this red has value 1; premultiplied by alpha 0.5 its value is
  // about 0.5, so the mean is a darker red, lifted to the band's floor alike.
  const auto accent = accentOf(png(filled(QColor(255, 0, 0, 128))));
  ASSERT_TRUE(accent);
  EXPECT_NEAR(accent->hslHueF(), 0.0, 1e-3);
  // Below the opaque threshold, nothing counts.
  EXPECT_FALSE(accentOf(png(filled(QColor(255, 0, 0, 127)))).has_value());
  // Premultiplied, a red at alpha 128 and value 0.25 falls under 0.15.
  EXPECT_FALSE(accentOf(png(filled(QColor(64, 0, 0, 128)))).has_value());
  EXPECT_TRUE(accentFromRgba(rgba({QColor(64, 0, 0, 255)})).has_value());
}

TEST_F(ArtworkAccentTest, ATieBetweenBucketsGoesToTheLowerHue) {
  // Pure green (120°) and pure blue (240°) weigh the same; green's bucket is lower.
  const auto accent = accentFromRgba(rgba({QColor(0, 0, 255), QColor(0, 255, 0)}));
  ASSERT_TRUE(accent);
  EXPECT_NEAR(accent->hslHueF() * 360, 120, 0.5);
  // A trailing partial pixel is ignored; no opaque pixel gives none.
  std::vector<std::uint8_t> partial = rgba({QColor(0, 255, 0)});
  partial.push_back(255);
  EXPECT_TRUE(accentFromRgba(partial).has_value());
  EXPECT_FALSE(accentFromRgba({}).has_value());
}

TEST_F(ArtworkAccentTest, TheHashReadsBytesAs0To255) {
  EXPECT_EQ(artworkHash(tk::Bytes{}), 0u);
  EXPECT_EQ(artworkHash(tk::Bytes{0x80}), (1u * 31 + 0x80));
  EXPECT_EQ(artworkHash(tk::Bytes{0xFF, 0x01}), ((2u * 31 + 0xFF) * 31 + 0x01));
  // 128 bytes: every second byte is sampled.
  tk::Bytes many(128, 0);
  tk::Bytes other = many;
  other[1] = 0xFF;  // not sampled
  EXPECT_EQ(artworkHash(many), artworkHash(other));
  other[2] = 0xFF;
  EXPECT_NE(artworkHash(many), artworkHash(other));
  // Always below 2^30.
  EXPECT_LT(artworkHash(tk::Bytes(100000, 0xFF)), 1u << 30);
}

TEST_F(ArtworkAccentTest, ResultsAndNoneAreCachedAndTheCacheEmptiesPastItsLimit) {
  const tk::Bytes garbage(128, 'x');  // not an image
  EXPECT_FALSE(accentOf(garbage).has_value());
  EXPECT_EQ(artworkAccentDecodeCount(), 1u);
  EXPECT_FALSE(accentOf(garbage).has_value());
  EXPECT_EQ(artworkAccentDecodeCount(), 1u);

  // Same length, same sampled bytes (every second one of 128): one entry.
  tk::Bytes twin = garbage;
  twin[1] = 'y';
  EXPECT_FALSE(accentOf(twin).has_value());
  EXPECT_EQ(artworkAccentDecodeCount(), 1u);

  // 64 more new artworks fill the cache to 65 entries, all kept.
  for (std::uint8_t i = 0; i < 64; ++i) (void)accentOf(tk::Bytes{'z', i});
  EXPECT_EQ(artworkAccentDecodeCount(), 65u);
  (void)accentOf(garbage);
  EXPECT_EQ(artworkAccentDecodeCount(), 65u);
  // The 66th empties it before it is stored.
  (void)accentOf(tk::Bytes{'y'});
  (void)accentOf(garbage);
  EXPECT_EQ(artworkAccentDecodeCount(), 67u);
}

}  // namespace
}  // namespace ui

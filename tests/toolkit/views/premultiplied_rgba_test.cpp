/*
 * Encodes a half-transparent red PNG in memory and decodes it with straight and with premultiplied
 * alpha, to pin how alpha changes the colour bytes and which input gives no result.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "toolkit/views/image_view.h"

namespace {

QByteArray halfTransparentRedPng() {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.fill(QColor(255, 0, 0, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(PremultipliedRgbaTest, ColourIsScaledByAlphaWhereStraightKeepsIt) {
  const QByteArray png = halfTransparentRedPng();
  const auto straight = tk::decodeRgba(png);
  const auto premultiplied = tk::decodePremultipliedRgba(png);
  ASSERT_TRUE(straight && premultiplied);
  EXPECT_EQ(premultiplied->width, 2);
  EXPECT_EQ(premultiplied->height, 1);
  // Two pixels of four bytes; asserted first, since the lines below index into them.
  ASSERT_EQ(premultiplied->bytes.size(), 8u);
  EXPECT_EQ(straight->bytes[0], 255);
  // 255 * 128 / 255 = 128.
  EXPECT_EQ(premultiplied->bytes[0], 128);
  EXPECT_EQ(premultiplied->bytes[1], 0);
  EXPECT_EQ(premultiplied->bytes[3], 128);
  EXPECT_FALSE(tk::decodePremultipliedRgba(QByteArray("not an image")).has_value());
  // 2 × 1 pixels are one over the limit.
  EXPECT_FALSE(tk::decodePremultipliedRgba(png, {.maxPixels = 1}).has_value());
}

}  // namespace

#include <gtest/gtest.h>

#include "toolkit/views/image_cache.h"
#include "toolkit/views/image_view.h"
#include "toolkit/testing/view_tester.h"
#include "toolkit/views/image_probes.h"

namespace {

using tk::probes::png;

class ImageCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    tk::ensureGuiApplication();
    cache.clear();
  }
  void TearDown() override { cache.clear(); }
  tk::ImageCache& cache = tk::ImageCache::instance();
};

TEST_F(ImageCacheTest, TheSameBytesInAnyArrayGiveTheSameImage) {
  const QByteArray bytes = png(3, 2, Qt::red);
  const QByteArray copy(bytes.constData(), bytes.size());  // same content, its own memory
  const auto image = cache.decode(bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(3, 2));
  EXPECT_EQ(cache.decode(copy), image);
  EXPECT_NE(cache.decode(png(3, 2, Qt::blue)), image);
  // Views built from the same bytes share the decoded image.
  EXPECT_EQ(tk::Image::fromBytes(copy)->image, image);
}

// Bytes that only point into someone else's buffer are kept as a copy: the
// buffer may change or go once the call returns.
TEST_F(ImageCacheTest, KeepsItsOwnCopyOfBorrowedBytes) {
  QByteArray buffer = png(2, 2, Qt::red);
  const auto red = cache.decode(QByteArray::fromRawData(buffer.constData(), buffer.size()));
  ASSERT_TRUE(red);
  const QByteArray blue = png(2, 2, Qt::blue);
  ASSERT_EQ(blue.size(), buffer.size());
  std::copy(blue.begin(), blue.end(), buffer.begin());  // the same memory now holds other bytes
  const auto second = cache.decode(QByteArray::fromRawData(buffer.constData(), buffer.size()));
  ASSERT_TRUE(second);
  EXPECT_NE(second, red);
  EXPECT_EQ(second->pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(ImageCacheTest, LimitsAndFailuresAreKeptApart) {
  const QByteArray bytes = png(10, 10, Qt::green);
  EXPECT_FALSE(cache.decode(bytes, {.maxPixels = 50}));
  EXPECT_TRUE(cache.decode(bytes));  // the refusal above was for those limits only
  EXPECT_FALSE(cache.decode("not an image"));
  EXPECT_FALSE(cache.decode("not an image"));
  EXPECT_FALSE(cache.decode(QByteArray()));
}

TEST_F(ImageCacheTest, TheLeastRecentlyUsedImageGoesFirst) {
  const QByteArray first = png(1, 1, QColor(1, 2, 3));
  const QByteArray kept = png(1, 1, QColor(4, 5, 6));
  const auto firstImage = cache.decode(first);
  const auto keptImage = cache.decode(kept);
  for (std::size_t i = 0; i + 1 < tk::ImageCache::kMaxEntries; ++i) {
    cache.decode(png(1, 1, QColor(int(i % 250), int(i / 250), 9)));
    cache.decode(kept);  // used all along
  }
  EXPECT_EQ(cache.decode(kept), keptImage);
  const auto again = cache.decode(first);
  ASSERT_TRUE(again);
  EXPECT_NE(again, firstImage);  // decoded anew
}

}  // namespace

/*
 * Checks where the pill sits on a screen and how the host's screen description is parsed. A
 * collapsed frame is centred under the notch or menu bar with a small gap, and the expanded frame
 * is derived from it, keeping its top and horizontal centre. The parsing test starts from one good
 * payload and spoils a single entry at a time.
 */
#include "ui/shell/surface/pill_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ui {
namespace {

TEST(PillGeometryTest, FramesHangBelowTheTopStrip) {
  const struct {
    const char* name;
    NotchGeometry geometry;
    QRectF collapsed;
    QRectF expanded;
  } cases[] = {
      {"notch at scale 2", {1512, 32, 37, 2}, {629.5, 34, 253, 41}, {576, 34, 360, 136}},
      {"menu bar without notch", {1440, 0, 24, 1}, {593.5, 26, 253, 41}, {540, 26, 360, 136}},
      {"fractional scale", {1280, 0, 25, 1.25}, {513.5, 27.4, 253, 41}, {460, 27.4, 360, 136}},
  };
  // For the first row the left edge is (1512 - 253) / 2 = 629.5 and the top is 32 + 2 = 34.
  // Expanding keeps the centre at 756, so the left edge becomes 756 - 360 / 2 = 576.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRectF collapsed = collapsedFrame(c.geometry);
    EXPECT_DOUBLE_EQ(collapsed.left(), c.collapsed.left());
    EXPECT_DOUBLE_EQ(collapsed.top(), c.collapsed.top());
    EXPECT_EQ(collapsed.size(), c.collapsed.size());
    const QRectF expanded = expandedFrame(collapsed);
    EXPECT_DOUBLE_EQ(expanded.left(), c.expanded.left());
    EXPECT_DOUBLE_EQ(expanded.top(), c.expanded.top());
    EXPECT_EQ(expanded.size(), c.expanded.size());
  }
}

TEST(PillGeometryTest, ExpandedFrameOfAnySizeStaysCentred) {
  const QRectF frame = expandedFrame(QRectF(100, 10, 253, 41), QSizeF(300, 200));
  EXPECT_DOUBLE_EQ(frame.center().x(), 100 + 253 / 2.0);
  EXPECT_DOUBLE_EQ(frame.top(), 10);
  EXPECT_EQ(frame.size(), QSizeF(300, 200));
}

TEST(PillGeometryTest, GapRoundsToWholeDevicePixels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double scale;
    double gap;
  } cases[] = {
      {2.0, 2.0}, {1.0, 2.0}, {1.25, 2.4},  // 2.5 device pixels round away from zero to 3
      {3.0, 2.0}, {0.0, 2.0}, {-2.0, 2.0}, {nan, 2.0}, {inf, 2.0},
  };
  // At scale 1.25 the 3 device pixels are 3 / 1.25 = 2.4 points. A zero, negative, NaN or infinite
  // scale falls back to 2 points, so it can't spoil the frame's position.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_DOUBLE_EQ(gapForScreen(NotchGeometry{1512, 32, 37, c.scale}), c.gap);
  }
}

TEST(PillGeometryTest, TopInsetPrefersTheNotch) {
  // The notch wins even though the menu bar is taller, 37 against 32.
  EXPECT_EQ((NotchGeometry{1512, 32, 37, 2}).topInset(), 32);
  EXPECT_EQ((NotchGeometry{1512, 0, 24, 2}).topInset(), 24);
}

TEST(NotchGeometryTest, FromMapNeedsAllFiveNumbers) {
  const auto full = [] {
    return tk::mapOf({{"screenWidth", 1512},
                      {"screenHeight", 982.0},
                      {"safeAreaTop", std::int64_t{32}},
                      {"menuBarHeight", 37.5},
                      {"backingScaleFactor", 2}});
  };
  const auto parsed = NotchGeometry::fromMap(full());
  ASSERT_TRUE(parsed.ok());
  // Integers and doubles are both accepted as numbers. The screen height is required but has no
  // place in the result.
  EXPECT_EQ(parsed.value(), (NotchGeometry{1512.0, 32.0, 37.5, 2.0}));

  // Both helpers build a fresh map on each call, so a rejected row has exactly one defect and
  // can't inherit another row's.
  const auto with = [&](const char* key, tk::Value value) {
    tk::ValueMap map = full();
    map[tk::Value(key)] = std::move(value);
    return tk::Value(map);
  };
  const auto without = [&](const char* key) {
    tk::ValueMap map = full();
    map.erase(tk::Value(key));
    return tk::Value(map);
  };
  const struct {
    const char* name;
    tk::Value payload;
  } rejected[] = {
      {"a string", with("screenWidth", "1512")},
      {"a bool", with("backingScaleFactor", true)},
      {"null", with("safeAreaTop", tk::Value())},
      {"no screenHeight", without("screenHeight")},
      {"no menuBarHeight", without("menuBarHeight")},
      {"not a map", tk::Value(tk::ValueList{1512.0})},
      {"nothing", tk::Value()},
  };
  for (const auto& c : rejected) {
    SCOPED_TRACE(c.name);
    const auto result = NotchGeometry::fromMap(c.payload);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, "bad_args");
  }
}

}  // namespace
}  // namespace ui

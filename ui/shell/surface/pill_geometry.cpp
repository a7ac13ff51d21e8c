/*
 * Turns the host's screen metrics into frames for the pill and the card. fromMap() checks the
 * message and keeps what placement needs, collapsedFrame() sets the pill below the top inset plus
 * the gap, and expandedFrame() works from that frame, so both share a top edge and a centre line.
 */
#include "ui/shell/surface/pill_geometry.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "channels/window_keys.h"

namespace ui {
namespace {

constexpr double kGapPoints = 2.0;

std::optional<double> numberAt(const tk::Value& map, std::string_view key) {
  const tk::Value* value = map.find(key);
  return value ? value->toDouble() : std::nullopt;
}

}  // namespace

tk::Result<NotchGeometry> NotchGeometry::fromMap(const tk::Value& map) {
  const auto screenWidth = numberAt(map, window::kScreenWidth);
  const auto screenHeight = numberAt(map, window::kScreenHeight);
  const auto safeAreaTop = numberAt(map, window::kSafeAreaTop);
  const auto menuBarHeight = numberAt(map, window::kMenuBarHeight);
  const auto backingScaleFactor = numberAt(map, window::kBackingScaleFactor);
  if (!screenWidth || !screenHeight || !safeAreaTop || !menuBarHeight || !backingScaleFactor) {
    return tk::Error::platform(
        std::string(window::kBadArgsCode), "Expected screenWidth, screenHeight, safeAreaTop, menuBarHeight, backingScaleFactor");
  }
  return NotchGeometry{*screenWidth, *safeAreaTop, *menuBarHeight, *backingScaleFactor};
}

double gapForScreen(const NotchGeometry& geometry) {
  const double reported = geometry.backingScaleFactor;
  // The scale is also a divisor, so zero or NaN must not reach the rounding. At 1.25, 2 points are
  // 2.5 pixels, rounded to 3, which gives a gap of 2.4 points.
  const double scale = std::isfinite(reported) && reported > 0 ? reported : 1.0;
  // std::round takes halves away from zero.
  return std::round(kGapPoints * scale) / scale;
}

QRectF collapsedFrame(const NotchGeometry& geometry) {
  const double left = (geometry.screenWidth - kCollapsedPillSize.width()) / 2.0;
  const double top = geometry.topInset() + gapForScreen(geometry);
  return QRectF(QPointF(left, top), kCollapsedPillSize);
}

QRectF expandedFrame(const QRectF& collapsed, const QSizeF& size) {
  // At the default 360-point width the card starts 53.5 points left of the 253-point pill.
  const double left = collapsed.center().x() - size.width() / 2.0;
  return QRectF(QPointF(left, collapsed.top()), size);
}

}  // namespace ui

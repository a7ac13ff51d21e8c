#pragma once

// Name, methods and keys of the panel window's channel, shared by the host's
// panel and the UI shell. Plain constants only.

#include <string_view>

namespace ui::window {

inline constexpr std::string_view kChannel = "marovell/window";

// UI to host.
inline constexpr std::string_view kNotchGeometryMethod = "notchGeometry";
inline constexpr std::string_view kSetInteractiveMethod = "setInteractive";
inline constexpr std::string_view kAnimateToFrameMethod = "animateToFrame";
// Host to UI.
inline constexpr std::string_view kOutsideClickMethod = "outsideClick";
inline constexpr std::string_view kScreenParametersChangedMethod = "screenParametersChanged";

// The geometry map: all reals, in points.
inline constexpr std::string_view kScreenWidth = "screenWidth";
inline constexpr std::string_view kScreenHeight = "screenHeight";
inline constexpr std::string_view kSafeAreaTop = "safeAreaTop";
inline constexpr std::string_view kMenuBarHeight = "menuBarHeight";
inline constexpr std::string_view kBackingScaleFactor = "backingScaleFactor";

// The frame map: reals in points from the screen's top-left corner, y
// downwards, whole milliseconds and the curve's four control numbers.
inline constexpr std::string_view kX = "x";
inline constexpr std::string_view kY = "y";
inline constexpr std::string_view kWidth = "width";
inline constexpr std::string_view kHeight = "height";
inline constexpr std::string_view kDurationMs = "durationMs";
inline constexpr std::string_view kCurve = "curve";

// The pill fills the panel's frame, its corners rounded to half its shorter
// side, at most this many points. Where the window system shows transparent
// pixels black, the host cuts the panel to that outline.
inline constexpr double kPillMaxCornerRadius = 24.0;

// Error codes.
inline constexpr std::string_view kNoScreenCode = "no_screen";
inline constexpr std::string_view kBadArgsCode = "bad_args";

}  // namespace ui::window

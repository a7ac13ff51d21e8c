#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <algorithm>
#include <limits>

namespace tk {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A point within a rectangle: (-1, -1) is the top-left corner, (0, 0) the
// centre, (1, 1) the bottom-right corner.
struct Alignment {
  double x{0};
  double y{0};

  static constexpr Alignment topLeft() { return {-1, -1}; }
  static constexpr Alignment topCenter() { return {0, -1}; }
  static constexpr Alignment topRight() { return {1, -1}; }
  static constexpr Alignment centerLeft() { return {-1, 0}; }
  static constexpr Alignment center() { return {0, 0}; }
  static constexpr Alignment centerRight() { return {1, 0}; }
  static constexpr Alignment bottomLeft() { return {-1, 1}; }
  static constexpr Alignment bottomCenter() { return {0, 1}; }
  static constexpr Alignment bottomRight() { return {1, 1}; }

  // Where a child of `child` size sits inside `parent` size.
  QPointF inscribe(QSizeF parent, QSizeF child) const {
    return {(parent.width() - child.width()) * (x + 1) / 2, (parent.height() - child.height()) * (y + 1) / 2};
  }
  // This alignment's point within a box of `size`.
  QPointF withinSize(QSizeF size) const { return {size.width() * (x + 1) / 2, size.height() * (y + 1) / 2}; }
  bool operator==(const Alignment&) const = default;
};

// Insets on each side, in logical pixels.
struct EdgeInsets {
  double left{0};
  double top{0};
  double right{0};
  double bottom{0};

  static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
  static constexpr EdgeInsets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  static constexpr EdgeInsets only(double left = 0, double top = 0, double right = 0, double bottom = 0) {
    return {left, top, right, bottom};
  }
  double horizontal() const { return left + right; }
  double vertical() const { return top + bottom; }
  bool operator==(const EdgeInsets&) const = default;
};

// The sizes a box may take: min <= size <= max on each axis; max may be infinite.
struct BoxConstraints {
  double minWidth{0};
  double maxWidth{kInfinity};
  double minHeight{0};
  double maxHeight{kInfinity};

  static BoxConstraints tight(QSizeF size) {
    return {size.width(), size.width(), size.height(), size.height()};
  }
  static BoxConstraints loose(QSizeF size) { return {0, size.width(), 0, size.height()}; }

  bool hasBoundedWidth() const { return maxWidth < kInfinity; }
  bool hasBoundedHeight() const { return maxHeight < kInfinity; }
  bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }

  double constrainWidth(double w) const { return std::clamp(w, minWidth, std::max(minWidth, maxWidth)); }
  double constrainHeight(double h) const { return std::clamp(h, minHeight, std::max(minHeight, maxHeight)); }
  QSizeF constrain(QSizeF size) const { return {constrainWidth(size.width()), constrainHeight(size.height())}; }
  // The largest size allowed, with unbounded axes falling back to the minimum.
  QSizeF biggest() const {
    return {hasBoundedWidth() ? maxWidth : minWidth, hasBoundedHeight() ? maxHeight : minHeight};
  }
  QSizeF smallest() const { return {minWidth, minHeight}; }

  BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  BoxConstraints deflate(const EdgeInsets& e) const {
    const double h = e.horizontal();
    const double v = e.vertical();
    const double minW = std::max(0.0, minWidth - h);
    const double minH = std::max(0.0, minHeight - v);
    return {minW, std::max(minW, maxWidth - h), minH, std::max(minH, maxHeight - v)};
  }
  // These constraints narrowed to also respect `other` as far as possible.
  BoxConstraints enforce(const BoxConstraints& other) const {
    return {std::clamp(minWidth, other.minWidth, other.maxWidth), std::clamp(maxWidth, other.minWidth, other.maxWidth),
            std::clamp(minHeight, other.minHeight, other.maxHeight),
            std::clamp(maxHeight, other.minHeight, other.maxHeight)};
  }
  // Tight on the axes given (>= 0), unchanged on the others.
  BoxConstraints tighten(double width = -1, double height = -1) const {
    BoxConstraints c = *this;
    if (width >= 0) c.minWidth = c.maxWidth = constrainWidth(width);
    if (height >= 0) c.minHeight = c.maxHeight = constrainHeight(height);
    return c;
  }
  bool operator==(const BoxConstraints&) const = default;
};

}  // namespace tk

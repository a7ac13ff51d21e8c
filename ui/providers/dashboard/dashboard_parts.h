#pragma once

#include <QColor>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/view.h"

// Small building blocks shared by the dashboard's rows, cards and tiles.
namespace ui::dashboard_parts {

// The dashboard's secondary text, and the fill of its dark buttons at rest and hovered.
inline const QColor kGrey = QColor::fromRgba(0xFFA1A1AA);
inline const QColor kDarkFill = QColor::fromRgba(0xFF242428);
inline const QColor kDarkHover = QColor::fromRgba(0xFF323238);

inline QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
  return color;
}

inline QColor whiteAt(double alpha) { return withAlpha(Qt::white, alpha); }

// `top` painted over an opaque `bottom`.
inline QColor over(QColor top, QColor bottom) {
  const double a = top.alphaF();
  return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                          top.blueF() * a + bottom.blueF() * (1 - a), 1.0);
}

inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

inline tk::ViewPtr gap(double width) { return tk::make<tk::SizedBox>(width, std::nullopt); }
inline tk::ViewPtr vgap(double height) { return tk::make<tk::SizedBox>(std::nullopt, height); }

// A row that fills its width with its children centred across it.
inline tk::ViewPtr row(std::vector<tk::ViewPtr> children) {
  return tk::make<tk::Row>(std::move(children), tk::MainAxisAlignment::start, tk::CrossAxisAlignment::center);
}

// A child placed in a stack from its top-left corner, and optionally held
// `right` from the right edge and `height` high.
inline tk::ViewPtr at(double left, double top, std::optional<double> right, std::optional<double> height,
                      tk::ViewPtr child, tk::Key key = {}) {
  return tk::makeKeyed<tk::Positioned>(
      std::move(key), tk::Positioned::Edges{.left = left, .top = top, .right = right, .height = height},
      std::move(child));
}

// A child placed in a stack `top` from the top and `right` from the right edge, at its own size.
inline tk::ViewPtr fromRight(double top, double right, tk::ViewPtr child, tk::Key key = {}) {
  return tk::makeKeyed<tk::Positioned>(std::move(key), tk::Positioned::Edges{.top = top, .right = right},
                                       std::move(child));
}

// A child at exactly `rect` in a stack.
inline tk::ViewPtr placedAt(const QRectF& rect, tk::ViewPtr child) {
  return tk::make<tk::Positioned>(
      tk::Positioned::Edges{.left = rect.left(), .top = rect.top(), .width = rect.width(), .height = rect.height()},
      std::move(child));
}

// A bar with round ends: a track (faint white unless given) and, over it,
// the filled fraction in `color`.
class TrackBarPainter final : public tk::CustomPainter {
 public:
  TrackBarPainter(double fraction, QColor color, QColor track = whiteAt(0.12))
      : fraction_(fraction), color_(color), track_(track) {}
  void paint(QPainter& painter, QSizeF size) const override {
    const double r = size.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track_);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), r, r);
    const double filled = std::clamp(fraction_, 0.0, 1.0) * size.width();
    if (filled > 0) {
      painter.setBrush(color_);
      painter.drawRoundedRect(QRectF(0, 0, filled, size.height()), r, r);
    }
    painter.restore();
  }
  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const TrackBarPainter&>(old);
    return o.fraction_ != fraction_ || o.color_ != color_ || o.track_ != track_;
  }

 private:
  double fraction_;
  QColor color_;
  QColor track_;
};

}  // namespace ui::dashboard_parts

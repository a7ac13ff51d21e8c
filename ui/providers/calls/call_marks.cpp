#include "ui/providers/calls/call_marks.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/scale_down_box.h"
#include "toolkit/views/text.h"

namespace ui {

namespace {

QPainterPath polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : points) {
    if (first) {
      path.moveTo(p);
      first = false;
    } else {
      path.lineTo(p);
    }
  }
  path.closeSubpath();
  return path;
}

void fill(QPainter& painter, const QPainterPath& path, quint32 color) { painter.fillPath(path, tk::argb(color)); }

// The Meet mark in its design space of 450 by 370: a camera whose body is
// split yellow over green, with a blue column on its left, the top-left
// corner cut off in red and a green lens on the right.
class MeetPainter final : public tk::CustomPainter {
 public:
  void paint(QPainter& painter, QSizeF size) const override {
    const double side = size.width();
    const double k = (30.0 / 41.0) * side / 450.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((side - 450.0 * k) / 2, (side - 370.0 * k) / 2);
    painter.scale(k, k);
    // The left column, upper part.
    fill(painter, polygon({{0, 100}, {100, 100}, {100, 270}, {0, 270}}), 0xFF4285F4);
    // Its lower part, rounded at the bottom left.
    QPainterPath lower;
    lower.moveTo(0, 270);
    lower.lineTo(100, 270);
    lower.lineTo(100, 370);
    lower.lineTo(30, 370);
    lower.arcTo(QRectF(0, 310, 60, 60), 270, -90);
    lower.closeSubpath();
    fill(painter, lower, 0xFF1967D2);
    // The cut-off top-left corner.
    fill(painter, polygon({{100, 0}, {100, 100}, {0, 100}}), 0xFFEA4335);
    // The body's upper half, rounded at the top right.
    QPainterPath upper;
    upper.moveTo(100, 0);
    upper.lineTo(270, 0);
    upper.arcTo(QRectF(240, 0, 60, 60), 90, -90);
    upper.lineTo(300, 185);
    upper.lineTo(100, 185);
    upper.closeSubpath();
    fill(painter, upper, 0xFFFBBC04);
    // Its lower half, rounded at the bottom right.
    QPainterPath bottom;
    bottom.moveTo(100, 185);
    bottom.lineTo(300, 185);
    bottom.lineTo(300, 340);
    bottom.arcTo(QRectF(240, 310, 60, 60), 0, -90);
    bottom.lineTo(100, 370);
    bottom.closeSubpath();
    fill(painter, bottom, 0xFF34A853);
    // The shadow where the body meets the lens.
    fill(painter, polygon({{300, 130}, {340, 98}, {340, 272}, {300, 240}}), 0xFF188038);
    // The lens.
    QPainterPath lens;
    lens.moveTo(300, 130);
    lens.lineTo(418, 36);
    lens.quadTo(450, 14, 450, 52);
    lens.lineTo(450, 318);
    lens.quadTo(450, 356, 418, 334);
    lens.lineTo(300, 240);
    lens.closeSubpath();
    fill(painter, lens, 0xFF34A853);
    painter.restore();
  }

  bool shouldRepaint(const tk::CustomPainter&) const override { return false; }
};

// The Teams mark, every measure a share of the width: two figures behind a
// plate that carries a white T.
class TeamsPainter final : public tk::CustomPainter {
 public:
  void paint(QPainter& painter, QSizeF size) const override {
    const double w = size.width();
    auto at = [w](double x, double y) { return QPointF(x * w, y * w); };
    auto rect = [w](double l, double t, double r, double b) { return QRectF(l * w, t * w, (r - l) * w, (b - t) * w); };
    auto rounded = [w](const QRectF& r, double radius) {
      QPainterPath path;
      path.addRoundedRect(r, radius * w, radius * w);
      return path;
    };
    auto disc = [w](QPointF centre, double radius) {
      QPainterPath path;
      path.addEllipse(centre, radius * w, radius * w);
      return path;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The front figure.
    fill(painter, disc(at(0.53, 0.24), 0.11), 0xFF7B83EB);
    fill(painter, rounded(rect(0.34, 0.40, 0.74, 0.84), 0.1), 0xFF7B83EB);
    // The rear figure.
    fill(painter, disc(at(0.79, 0.27), 0.08), 0xFF5059C9);
    fill(painter, rounded(rect(0.68, 0.40, 0.95, 0.72), 0.07), 0xFF5059C9);
    // The plate.
    const QRectF plate = rect(0.06, 0.28, 0.54, 0.76);
    QLinearGradient shade(plate.topLeft(), plate.bottomRight());
    shade.setColorAt(0, tk::argb(0xFF5059C9));
    shade.setColorAt(1, tk::argb(0xFF4B53BC));
    painter.fillPath(rounded(plate, 0.05), QBrush(shade));
    // The T: its bar, then its stem.
    fill(painter, rounded(rect(0.16, 0.38, 0.44, 0.445), 0.0), 0xFFFFFFFF);
    fill(painter, rounded(rect(0.267, 0.445, 0.333, 0.67), 0.0), 0xFFFFFFFF);
    painter.restore();
  }

  bool shouldRepaint(const tk::CustomPainter&) const override { return false; }
};

tk::ViewPtr logoBox(double size, std::shared_ptr<const tk::CustomPainter> painter) {
  return tk::make<tk::SizedBox>(size, size, tk::make<tk::CustomPaint>(std::move(painter), tk::SizedBox::expand()));
}

}  // namespace

tk::ViewPtr ZoomWordmark::build(tk::BuildContext&) const {
  auto word = tk::make<tk::Text>(
      "zoom",
      tk::TextStyle{
          .size = 0.34 * size, .weight = 700, .color = Qt::white, .letterSpacing = -0.012 * size, .height = 1.0},
      1);
  return tk::make<tk::SizedBox>(
      size, size,
      tk::make<tk::Center>(tk::make<tk::SizedBox>(0.7 * size, std::nullopt, tk::make<tk::ScaleDownBox>(word))));
}

tk::ViewPtr GoogleMeetLogo::build(tk::BuildContext&) const {
  static const auto painter = std::make_shared<const MeetPainter>();
  return logoBox(size, painter);
}

tk::ViewPtr TeamsLogo::build(tk::BuildContext&) const {
  static const auto painter = std::make_shared<const TeamsPainter>();
  return logoBox(size, painter);
}

}  // namespace ui

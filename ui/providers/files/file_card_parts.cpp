/*
 * Supplies the shared drawing pieces of the file cards: easing curves, a clamped progress window,
 * a fade for a whole group of views, a transfer bar and image decoding. The bar keeps state, a
 * controller that sweeps while no fraction is known and stops once there is one; each build turns
 * the fraction or the sweep's value into a span that a painter fills.
 */
#include "ui/providers/files/file_card_parts.h"

#include <QByteArray>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>

#include "toolkit/motion/animated_builder.h"
#include "toolkit/motion/animation_controller.h"
#include "toolkit/views/icon.h"
#include "toolkit/views/image_cache.h"
#include "toolkit/views/image_view.h"
#include "toolkit/views/layout_views.h"
#include "toolkit/views/paint_views.h"
#include "toolkit/views/repaint_boundary.h"

namespace ui::file_cards {
namespace {

constexpr auto kSweepPeriod = tk::milliseconds(1200);

class BarPainter final : public tk::CustomPainter {
 public:
  // `from`..`to` is the filled span as shares of the width.
  BarPainter(double from, double to, QColor color) : from_(from), to_(to), color_(color) {}

  void paint(QPainter& painter, QSizeF size) const override {
    const double r = size.height() / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTrackWhite);
    painter.drawRoundedRect(QRectF(QPointF(), size), r, r);
    // Both ends are clamped, so the sweep may pass spans that begin before 0 or end beyond 1.
    const double left = size.width() * clamp01(from_);
    const double right = size.width() * clamp01(to_);
    // Comes before the minimum width below is applied, so a fraction of 0 shows the bare track and
    // not a dot.
    if (right - left <= 0) return;
    // Clipped to the track, so a short fill keeps the track's round ends.
    QPainterPath track;
    track.addRoundedRect(QRectF(QPointF(), size), r, r);
    painter.setClipPath(track);
    painter.setBrush(color_);
    // The fill is at least as wide as the bar is high, to have room for its round ends: on a 100
    // by 4 bar a fraction of 0.01 is drawn 4 wide, not 1.
    painter.drawRoundedRect(QRectF(left, 0, std::max(right - left, size.height()), size.height()), r, r);
  }

  bool shouldRepaint(const tk::CustomPainter& old) const override {
    const auto& o = static_cast<const BarPainter&>(old);
    return o.from_ != from_ || o.to_ != to_ || o.color_ != color_;
  }

 private:
  double from_;
  double to_;
  QColor color_;
};

// Fades the children as one group by drawing them through a layer. Fully hidden and fully opaque
// children skip the layer.
class RenderLayerOpacity final : public tk::RenderBox {
 public:
  double opacity{1};
  void paint(QPainter& painter) const override {
    if (opacity <= 0) return;
    if (opacity >= 1) {
      paintChildren(painter);
      return;
    }
    painter.save();
    // Multiplied with the opacity already set, so nested fades combine: 0.5 inside 0.5 gives 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    tk::paintLayer(painter, bounds(), [this](QPainter& layer) { paintChildren(layer); }, {});
    painter.restore();
  }
};

class TransferBarState final : public tk::State<TransferBar> {
 public:
  void initState() override {
    sweep_ = tk::AnimationController::create(kSweepPeriod);
    followFraction();
  }
  void didUpdateView(const TransferBar&) override { followFraction(); }
  void dispose() override { sweep_->dispose(); }

  tk::ViewPtr build(tk::BuildContext&) override {
    const TransferBar& v = view();
    if (v.fraction) return bar(0.0, *v.fraction);
    return tk::make<tk::AnimatedBuilder>(sweep_, [this](tk::BuildContext&, const tk::ViewPtr&) {
      // A third of the track travelling from off the left to off the right.
      const double head = sweep_->value() * 1.34;
      return bar(head - 0.34, head);
    });
  }

 private:
  // Called at the start and after every update. A sweep already running is left alone, so updates
  // without a fraction do not restart it.
  void followFraction() {
    if (view().fraction) {
      sweep_->stop();
    } else if (!sweep_->isRunning()) {
      sweep_->repeat();
    }
  }

  tk::ViewPtr bar(double from, double to) const {
    return tk::make<tk::SizedBox>(
        std::nullopt, view().height,
        tk::make<tk::RepaintBoundary>(tk::make<tk::CustomPaint>(std::make_shared<BarPainter>(from, to, view().color))));
  }

  tk::AnimationControllerPtr sweep_;
};

}  // namespace

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// The share of a..b that x has passed: window(0.5, 0.3, 0.65) is 0.2 / 0.35, about 0.57. `a` and
// `b` must differ, as their distance is the divisor.
double window(double x, double a, double b) { return clamp01((x - a) / (b - a)); }

const tk::CurvePtr& smoothCurve() {
  static const tk::CurvePtr curve = tk::cubic(0.16, 1.0, 0.3, 1.0);
  return curve;
}

// The second control point lies above 1, so the curve overshoots before it settles at 1. Clamp the
// result where a value above 1 is not allowed.
const tk::CurvePtr& backOutCurve() {
  static const tk::CurvePtr curve = tk::cubic(0.175, 0.885, 0.32, 1.14);
  return curve;
}

const tk::CurvePtr& snapCurve() {
  static const tk::CurvePtr curve = tk::cubic(0.32, 0.0, 0.2, 1.0);
  return curve;
}

// The key sits on the Positioned, the stack's direct child, so a layer can be matched with its old
// self when another is added or removed before it.
tk::ViewPtr keyedFill(const char* key, tk::ViewPtr child) {
  auto filled = tk::Positioned::fill(std::move(child));
  filled->setKey(tk::Key(key));
  return filled;
}

tk::ViewPtr glyph(std::string_view name, double size, QColor color) {
  return tk::make<tk::Icon>(tk::IconFont::material, qs(name), size, color);
}

std::unique_ptr<tk::RenderBox> LayerOpacity::createRenderBox() const { return std::make_unique<RenderLayerOpacity>(); }
void LayerOpacity::updateRenderBox(tk::RenderBox& box) const { static_cast<RenderLayerOpacity&>(box).opacity = opacity; }

std::unique_ptr<tk::StateBase> TransferBar::createState() const { return std::make_unique<TransferBarState>(); }

// fromRawData makes no copy, so `bytes` must stay alive and unchanged while the array handed to
// the cache is in use.
std::shared_ptr<const QImage> decodedImage(const tk::Bytes& bytes) {
  return tk::ImageCache::instance().decode(
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

}  // namespace ui::file_cards

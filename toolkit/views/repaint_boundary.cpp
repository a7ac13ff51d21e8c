#include "toolkit/views/repaint_boundary.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "toolkit/views/paint_views.h"

namespace tk {

namespace {

// Beyond this side a layer would cost more memory than repainting saves.
constexpr int kMaxLayerSide = 8192;

class RenderRepaintBoundary final : public RenderBox {
 public:
  bool isRepaintBoundary() const override { return true; }

  // The layer's area: what the child paints, shadows and glows beyond the
  // box included. While the layer waits for a repaint it also covers what
  // the last layer showed, so the frame's damage clears ink that moved.
  QRectF paintBounds() const override {
    if (!layerStale()) return painted_.isNull() ? inkArea() : painted_;
    return inkArea() | painted_;
  }

  void paint(QPainter& painter) const override {
    const QRectF area = layerStale() || painted_.isNull() ? inkArea() : painted_;
    painted_ = area;
    if (area.isEmpty()) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
      paintChildrenClipped(painter, area);
      return;
    }
    // What changes on every frame (a running glow) gains nothing from a
    // layer: it is painted directly until it holds still for a frame.
    if (layerStale()) {
      markLayerFresh();
      layerCurrent_ = false;
      ++changedPaints_;
    } else {
      changedPaints_ = 0;
    }
    if (!layerCurrent_ && changedPaints_ >= kChangesBeforeDirect) {
      paintChildrenClipped(painter, area);
      return;
    }
    // The layer keeps the fraction of a device pixel where its area starts,
    // so its pixels are the ones painting directly would give.
    const QPointF start = toDevice.map(area.topLeft());
    const QPointF whole(std::floor(start.x()), std::floor(start.y()));
    const QTransform toLayer(toDevice.m11(), 0, 0, toDevice.m22(), toDevice.dx() - whole.x(),
                             toDevice.dy() - whole.y());
    if (!layerCurrent_ || layer_.isNull() || toLayer != layerTransform_) {
      const QSize pixels = toLayer.mapRect(area).toAlignedRect().size();
      if (pixels.isEmpty() || pixels.width() > kMaxLayerSide || pixels.height() > kMaxLayerSide) {
        paintChildrenClipped(painter, area);
        return;
      }
      rasterize(pixels, toLayer, painter.renderHints());
    }
    // A layer drawn again unchanged is worth finding its ink for; one
    // that changes at each frame is not.
    if (layerDraws_ == 1) layerInk_ = inkedBands(layer_);
    if (layerDraws_ >= 1) drawLayerImage(painter, whole.toPoint(), layer_, layerInk_);
    else drawLayerImage(painter, whole.toPoint(), layer_);
    layerDraws_ = std::min(layerDraws_ + 1, 2);
  }

 private:
  QRectF inkArea() const { return RenderBox::paintBounds(); }

  // Painted directly, the child is cut off at the layer's area as in its
  // layer: a frame's damage covers only that area, so ink beyond it would
  // stay behind.
  void paintChildrenClipped(QPainter& painter, const QRectF& area) const {
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    paintChildren(painter);
    painter.restore();
  }

  void rasterize(QSize pixels, const QTransform& toLayer, QPainter::RenderHints hints) const {
    if (layer_.size() != pixels) layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer_.setDevicePixelRatio(1.0);
    layer_.fill(Qt::transparent);
    QPainter layerPainter(&layer_);
    layerPainter.setRenderHints(hints);
    layerPainter.setTransform(toLayer);
    paintChildren(layerPainter);
    layerDraws_ = 0;
    layerTransform_ = toLayer;
    layerCurrent_ = true;
  }

  // Paints in a row that each found a change, after which the child is
  // painted directly.
  static constexpr int kChangesBeforeDirect = 2;
  mutable QImage layer_;
  mutable std::vector<QRect> layerInk_;  // the parts of layer_ that hold ink
  mutable int layerDraws_{0};            // since layer_ was rasterized, up to 2
  mutable QTransform layerTransform_;
  mutable QRectF painted_;  // the area of the last paint
  mutable bool layerCurrent_{false};
  mutable int changedPaints_{0};
};

}  // namespace

std::unique_ptr<RenderBox> RepaintBoundary::createRenderBox() const {
  return std::make_unique<RenderRepaintBoundary>();
}

}  // namespace tk

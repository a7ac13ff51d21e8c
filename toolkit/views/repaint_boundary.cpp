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
  QRectF lastPaintedArea() const override { return painted_; }

  void paint(QPainter& painter) const override {
    // The layer's area: what the child paints, shadows and glows beyond the
    // box included.
    const QRectF area = paintBounds();
    painted_ = area;
    if (area.isEmpty()) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
      paintChildrenClipped(painter, area);
      return;
    }
    // Marks below that the frame has not collected yet leave the layer
    // without the parts it must paint again: it is painted whole.
    const bool whole = layer_.isNull() || layerStale() || hasMarksBelow() || area != layerArea_;
    // What changes on every frame (a running glow) gains nothing from a
    // layer: it is painted directly until it holds still for a frame. The
    // layer meanwhile keeps what it must paint again.
    changedPaints_ = takeLayerChange() ? std::min(changedPaints_ + 1, kChangesBeforeDirect) : 0;
    if (changedPaints_ >= kChangesBeforeDirect && (whole || !layerDirty().isEmpty())) {
      paintChildrenClipped(painter, area);
      return;
    }
    // The layer keeps the fraction of a device pixel where its area starts,
    // so its pixels are the ones painting directly would give.
    const QPointF start = toDevice.map(area.topLeft());
    const QPointF wholePixel(std::floor(start.x()), std::floor(start.y()));
    const QTransform toLayer(toDevice.m11(), 0, 0, toDevice.m22(), toDevice.dx() - wholePixel.x(),
                             toDevice.dy() - wholePixel.y());
    if (whole || toLayer != layerTransform_) {
      const QSize pixels = toLayer.mapRect(area).toAlignedRect().size();
      if (pixels.isEmpty() || pixels.width() > kMaxLayerSide || pixels.height() > kMaxLayerSide) {
        paintChildrenClipped(painter, area);
        return;
      }
      rasterize(pixels, toLayer, painter.renderHints());
      layerArea_ = area;
    } else if (!layerDirty().isEmpty()) {
      rasterizeWithin(layerDirty(), painter.renderHints());
    }
    // A layer drawn again unchanged is worth finding its ink for; one
    // that changes at each frame is not.
    if (layerDraws_ == 1) layerInk_ = inkedBands(layer_);
    if (layerDraws_ >= 1) drawLayerImage(painter, wholePixel.toPoint(), layer_, layerInk_);
    else drawLayerImage(painter, wholePixel.toPoint(), layer_);
    layerDraws_ = std::min(layerDraws_ + 1, 2);
  }

 private:
  // Painted directly, the child is cut off at the layer's area as in its
  // layer: a frame's damage covers only that area, so ink beyond it would
  // stay behind.
  // The cut follows the device pixels that the layer would cover, partly
  // covered ones included, so both ways give the same pixels.
  void paintChildrenClipped(QPainter& painter, const QRectF& area) const {
    painter.save();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform world = painter.worldTransform();
    const QTransform toDevice = world * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() <= QTransform::TxScale) {
      painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
      painter.setClipRect(QRectF(toDevice.mapRect(area).toAlignedRect()), Qt::IntersectClip);
      painter.setWorldTransform(world);
    } else {
      painter.setClipRect(area, Qt::IntersectClip);
    }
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
    markLayerFresh();
    layerDraws_ = 0;
    layerTransform_ = toLayer;
  }

  // Only boundaries inside changed or moved: their areas are cleared and
  // painted again, clipped to whole pixels, the rest of the layer kept.
  // Children beyond the clip are left out, and the unchanged boundaries
  // inside draw from their own layers.
  void rasterizeWithin(const QRectF& dirty, QPainter::RenderHints hints) const {
    const QRect pixels = layerTransform_.mapRect(dirty).toAlignedRect().adjusted(-1, -1, 1, 1) & layer_.rect();
    markLayerFresh();
    if (pixels.isEmpty()) return;
    QPainter layerPainter(&layer_);
    layerPainter.setCompositionMode(QPainter::CompositionMode_Source);
    layerPainter.fillRect(pixels, Qt::transparent);
    layerPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    layerPainter.setClipRect(pixels);
    layerPainter.setRenderHints(hints);
    layerPainter.setTransform(layerTransform_);
    paintChildren(layerPainter);
    // The ink it holds changed: it is found again once the layer holds still.
    layerDraws_ = 0;
  }

  // Paints in a row that each found a change, after which the child is
  // painted directly. A boundary inside another is painted only where the
  // outer layer paints again, mostly when it changed itself: a layer of its
  // own would seldom be drawn twice.
  static constexpr int kChangesBeforeDirect = 2;
  mutable QImage layer_;
  mutable std::vector<QRect> layerInk_;  // the parts of layer_ that hold ink
  mutable int layerDraws_{0};            // since layer_ was rasterized, up to 2
  mutable QTransform layerTransform_;
  mutable QRectF layerArea_;  // what layer_ covers, in this box's coordinates
  mutable QRectF painted_;    // the area of the last paint
  mutable int changedPaints_{0};
};

}  // namespace

std::unique_ptr<RenderBox> RepaintBoundary::createRenderBox() const {
  return std::make_unique<RenderRepaintBoundary>();
}

}  // namespace tk

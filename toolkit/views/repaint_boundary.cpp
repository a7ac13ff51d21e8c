#include "toolkit/views/repaint_boundary.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "toolkit/views/paint_views.h"

namespace tk {

namespace {

// Beyond this side a layer would cost more memory than repainting saves.
constexpr int kMaxLayerSide = 8192;

class RenderRepaintBoundary final : public RenderBox {
 public:
  bool isRepaintBoundary() const override { return true; }

  void paint(QPainter& painter) const override {
    if (size().isEmpty()) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform toDevice = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
      paintChildrenClipped(painter);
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
      paintChildrenClipped(painter);
      return;
    }
    // The layer keeps the fraction of a device pixel where the box starts,
    // so its pixels are the ones painting directly would give.
    const QPointF whole(std::floor(toDevice.dx()), std::floor(toDevice.dy()));
    const QTransform toLayer(toDevice.m11(), 0, 0, toDevice.m22(), toDevice.dx() - whole.x(),
                             toDevice.dy() - whole.y());
    if (!layerCurrent_ || layer_.isNull() || toLayer != layerTransform_) {
      const QSize pixels = toLayer.mapRect(bounds()).toAlignedRect().size();
      if (pixels.isEmpty() || pixels.width() > kMaxLayerSide || pixels.height() > kMaxLayerSide) {
        paintChildrenClipped(painter);
        return;
      }
      rasterize(pixels, toLayer, painter.renderHints());
    }
    drawLayerImage(painter, whole.toPoint(), layer_);
  }

 private:
  // Painted directly, the child is cut off at the box as in its layer: a
  // frame's damage covers only the box, so ink beyond it would stay behind.
  void paintChildrenClipped(QPainter& painter) const {
    painter.save();
    painter.setClipRect(bounds(), Qt::IntersectClip);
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
    layerTransform_ = toLayer;
    layerCurrent_ = true;
  }

  // Paints in a row that each found a change, after which the child is
  // painted directly.
  static constexpr int kChangesBeforeDirect = 2;
  mutable QImage layer_;
  mutable QTransform layerTransform_;
  mutable bool layerCurrent_{false};
  mutable int changedPaints_{0};
};

}  // namespace

std::unique_ptr<RenderBox> RepaintBoundary::createRenderBox() const {
  return std::make_unique<RenderRepaintBoundary>();
}

}  // namespace tk

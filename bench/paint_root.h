#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "toolkit/engine/view_root.h"

namespace bench {

// Paints `root` over a cleared `image`, as the window would at its ratio.
inline void paintRoot(tk::ViewRoot& root, QImage& image) {
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  root.paint(painter);
  painter.end();
  benchmark::DoNotOptimize(image.constBits());
}

// Paints what the window repaints after a frame of `root`: the frame's
// damaged rectangle, cleared and painted again, or all of `image` when the
// frame damaged the whole view.
inline void paintDamage(tk::ViewRoot& root, QImage& image) {
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const QRectF damaged = root.damagedRect();
  if (!damaged.isEmpty()) painter.setClipRect(damaged);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(damaged.isEmpty() ? QRectF(QPointF(), root.size()) : damaged, Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  root.paint(painter);
  painter.end();
  benchmark::DoNotOptimize(image.constBits());
}

}  // namespace bench

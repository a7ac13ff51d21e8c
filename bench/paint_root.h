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

}  // namespace bench

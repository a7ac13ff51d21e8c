#pragma once

#include <QImage>
#include <QPainter>

#include "toolkit/testing/view_tester.h"

// Paints the tester's tree into `image` (made at device pixel ratio 2, the
// size of the view times two) as a window's frame would: cleared, then drawn
// with antialiasing.
inline void paintFrame(tk::ViewTester& tester, QImage& image) {
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  tester.root().paint(painter);
  painter.end();
}

// An image for frames of `logical` size at device pixel ratio 2.
inline QImage frameImage(QSizeF logical) {
  QImage image(static_cast<int>(logical.width() * 2), static_cast<int>(logical.height() * 2),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2.0);
  return image;
}

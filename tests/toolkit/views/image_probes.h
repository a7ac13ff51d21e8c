#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace tk::probes {

// PNG bytes of a `w` × `h` image filled with `color`.
inline QByteArray png(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The largest difference of any channel of any pixel (256 for other sizes):
// a layer composed over a background rounds a little differently from
// painting straight onto it.
inline int largestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

// A cleared image with the size, format, ratio and resolution of `like`
// (an image ViewTester::paint() made): for drawing by hand what a view
// should have painted.
inline QImage blankLike(const QImage& like) {
  QImage image(like.size(), like.format());
  image.setDevicePixelRatio(like.devicePixelRatio());
  image.setDotsPerMeterX(like.dotsPerMeterX());
  image.setDotsPerMeterY(like.dotsPerMeterY());
  image.fill(Qt::transparent);
  return image;
}

}  // namespace tk::probes

#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "toolkit/foundation/value.h"

namespace ui {

// A plain PNG of `width` by `height`, as a channel would carry it.
inline tk::Bytes pngBytes(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(200, 40, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return tk::Bytes(bytes.begin(), bytes.end());
}

}  // namespace ui

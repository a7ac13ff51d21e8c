#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPen>

class QPainter;

namespace tk {

// Strokes `path` with `pen` and blurs the result with a Gaussian of `sigma`
// logical pixels (a glow), at the painter's device resolution.
void paintBlurredStroke(QPainter& painter, const QPainterPath& path, const QPen& pen, double sigma);

// Blurs an ARGB32 premultiplied image in place with a Gaussian of `sigma`
// pixels (three box passes each way).
void gaussianBlur(QImage& image, double sigma);

}  // namespace tk

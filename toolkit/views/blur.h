#pragma once

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>

class QPainter;

namespace tk {

// Strokes `path` with `pen` and blurs the result with a Gaussian of `sigma`
// logical pixels (a glow), at the painter's device resolution. The blur runs
// at a resolution reduced to what the Gaussian leaves of the detail, over the
// stroke's band only, and is kept while path, pen, sigma and the painter's
// scale stay the same, so a still glow costs one image draw per frame.
void paintBlurredStroke(QPainter& painter, const QPainterPath& path, const QPen& pen, double sigma);

// The same for a filled shape (a soft shadow).
void paintBlurredFill(QPainter& painter, const QPainterPath& path, const QBrush& brush, double sigma);

// Strokes `path` as QPainter::strokePath does. Qt's rasterizer is many times
// slower for a translucent antialiased stroke than for an opaque one, so a
// translucent solid pen is stroked opaque into a layer over the path's
// bounds and laid down at its alpha; the pixels are alike.
void strokePath(QPainter& painter, const QPainterPath& path, const QPen& pen);

// Blurs an ARGB32 premultiplied image in place with a Gaussian of `sigma`
// pixels (three box passes each way).
void gaussianBlur(QImage& image, double sigma);

}  // namespace tk

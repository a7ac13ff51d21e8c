#pragma once

#include <array>

#include "toolkit/views/element.h"
#include "toolkit/views/paint_views.h"

namespace tk {

// A 4 × 5 colour matrix, row after row: each of red, green, blue and alpha
// out is a·R + b·G + c·B + d·A + e of the colour in, channels in 0..255 and
// the fifth column an offset in the same units.
struct ColorMatrix {
  std::array<double, 20> m{1, 0, 0, 0, 0,  //
                           0, 1, 0, 0, 0,  //
                           0, 0, 1, 0, 0,  //
                           0, 0, 0, 1, 0};

  static ColorMatrix identity() { return {}; }
  bool isIdentity() const { return *this == identity(); }
  // Whether it can work on premultiplied pixels as they are: alpha passes
  // unchanged into nothing but itself and no offset is added.
  bool keepsPremultiplication() const;
  // `pixel` (premultiplied ARGB) through the matrix, premultiplied again.
  QRgb apply(QRgb pixel) const;
  // Every pixel of an ARGB32 premultiplied image through the matrix.
  void apply(QImage& image) const;
  bool operator==(const ColorMatrix&) const = default;
};

// Paints its child through a colour matrix (a tint, a desaturation).
// Identity paints the child directly. What the child paints outside this
// box's bounds is cut off.
class ColorFiltered final : public SingleChildRenderObjectView {
 public:
  ColorFiltered(ColorMatrix matrix, ViewPtr child)
      : SingleChildRenderObjectView(std::move(child)), matrix(matrix) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView&) const override { return false; }

  ColorMatrix matrix;
};

// Paints its child with its opacity varying along a linear gradient: each
// point keeps the share of the child given by the alpha of the gradient's
// colour there (a fade at the ends of a scrolling line). What the child
// paints outside this box's bounds is cut off.
class GradientMask final : public SingleChildRenderObjectView {
 public:
  GradientMask(Gradient gradient, ViewPtr child)
      : SingleChildRenderObjectView(std::move(child)), gradient(std::move(gradient)) {}
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;
  bool changesLayout(const RenderObjectView&) const override { return false; }

  Gradient gradient;
};

}  // namespace tk

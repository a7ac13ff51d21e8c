#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>

#include "toolkit/foundation/value.h"
#include "toolkit/motion/curves.h"
#include "toolkit/views/element.h"
#include "toolkit/views/view.h"

namespace ui::file_cards {

// Pieces the transfer, shelf and screenshot cards share.

inline const QColor kWhite{255, 255, 255};
inline const QColor kDimWhite{255, 255, 255, 153};    // 60 %
inline const QColor kFaintWhite{255, 255, 255, 97};   // 38 %
inline const QColor kTrackWhite{255, 255, 255, 46};   // 18 %
inline const QColor kSystemGreen{0x30, 0xD1, 0x58};

inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// clamp((x - a) / (b - a), 0, 1).
double window(double x, double a, double b);
double clamp01(double x);

// The recurring curves: settling, a slight overshoot, snapping shut.
const tk::CurvePtr& smoothCurve();
const tk::CurvePtr& backOutCurve();
const tk::CurvePtr& snapCurve();

// `child` filling a Stack, keyed so that layers coming and going beside it
// never take its state.
tk::ViewPtr keyedFill(const char* key, tk::ViewPtr child);

// A Material glyph, white unless told otherwise.
tk::ViewPtr glyph(std::string_view name, double size, QColor color = kWhite);

// Fades its child by `opacity` as one picture: the child is painted into a
// layer that is then drawn faded. Text drawn with a partial painter opacity
// is rasterised as outlines, which costs several times more than the layer.
class LayerOpacity final : public tk::SingleChildRenderObjectView {
 public:
  LayerOpacity(double opacity, tk::ViewPtr child) : tk::SingleChildRenderObjectView(std::move(child)), opacity(opacity) {}
  std::unique_ptr<tk::RenderBox> createRenderBox() const override;
  void updateRenderBox(tk::RenderBox& box) const override;
  bool changesLayout(const tk::RenderObjectView&) const override { return false; }

  double opacity;
};

// A bar with rounded ends showing `fraction` on a faint track, or, without
// one, a segment sweeping across it for as long as it is shown.
class TransferBar final : public tk::StatefulView {
 public:
  TransferBar(std::optional<double> fraction, double height, QColor color = kWhite)
      : fraction(fraction), height(height), color(color) {}
  std::unique_ptr<tk::StateBase> createState() const override;

  std::optional<double> fraction;
  double height;
  QColor color;
};

// The image encoded in `bytes`, null when they do not decode; decoded once
// per content through the toolkit's image cache.
std::shared_ptr<const QImage> decodedImage(const tk::Bytes& bytes);

}  // namespace ui::file_cards

#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/views/element.h"
#include "toolkit/views/image_cache.h"

namespace tk {

// Decodes PNG, JPEG and the other formats Qt reads, once per distinct bytes
// (through ImageCache). Bytes over the byte limit, images over the pixel
// limit and undecodable data give nothing.
std::optional<QImage> decodeImage(const QByteArray& bytes, const ImageLimits& limits = {});

// Pixels as bytes R, G, B, A, row after row; decodeRgba gives straight alpha.
struct RgbaImage {
  int width{0};
  int height{0};
  std::vector<std::uint8_t> bytes;  // width * height * 4
};
std::optional<RgbaImage> decodeRgba(const QByteArray& bytes, const ImageLimits& limits = {});
// The same pixels with each colour channel premultiplied by alpha, as a
// platform's raw export gives them. Safe to call off the loop.
std::optional<RgbaImage> decodePremultipliedRgba(const QByteArray& bytes, const ImageLimits& limits = {});

enum class BoxFit { fill, contain, cover };

// Paints an image within its box by `fit`, centred. Its size is `width` and
// `height` where given, else the image's size, within the constraints. An
// empty image paints nothing.
class Image final : public RenderObjectView {
 public:
  Image(std::shared_ptr<const QImage> image, std::optional<double> width = {}, std::optional<double> height = {},
        BoxFit fit = BoxFit::contain)
      : image(std::move(image)), width(width), height(height), fit(fit) {}
  // Decodes `bytes` (with the default limits, through ImageCache, so a
  // rebuild with the same bytes decodes nothing); a failure makes an empty image.
  static std::shared_ptr<Image> fromBytes(const QByteArray& bytes, std::optional<double> width = {},
                                          std::optional<double> height = {}, BoxFit fit = BoxFit::contain);
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
  bool changesPaint(const RenderObjectView& oldView) const override;

  std::shared_ptr<const QImage> image;
  std::optional<double> width, height;
  BoxFit fit;
};

}  // namespace tk

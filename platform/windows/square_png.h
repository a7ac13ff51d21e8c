#pragma once

#include <QImage>
#include <optional>

#include "toolkit/foundation/value.h"

namespace platform {

// `image` drawn over the whole of a transparent `pixels` square with copy
// compositing at full opacity, encoded as PNG; none for a null image, a size
// of 0 or a failed encoding.
std::optional<tk::Bytes> squarePng(const QImage& image, int pixels);

}  // namespace platform

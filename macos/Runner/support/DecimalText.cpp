#include "macos/Runner/support/DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace runner {

std::string shortestDecimal(double value) {
  if (!std::isfinite(value)) return "0.0";
  if (value == 0.0) return "0.0";  // also turns -0 into 0
  // Fixed notation of the largest double has 309 digits before the point.
  std::array<char, 400> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc{}) return "0.0";
  std::string text(buffer.data(), end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace runner

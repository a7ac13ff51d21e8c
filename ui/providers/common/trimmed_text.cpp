#include "ui/providers/common/trimmed_text.h"

#include <array>

namespace ui {
namespace {

// Length of the whitespace character at the start of `s`, 0 when there is none.
// Covers ASCII whitespace and the Unicode spaces a title copied from a window
// may carry (no-break, ideographic, the U+2000 block, byte-order mark).
std::size_t leadingSpaceLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  auto starts = [&](std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; };
  if (starts("\xC2\xA0") || starts("\xC2\x85")) return 2;
  static constexpr std::array<std::string_view, 6> kThreeByte = {
      "\xE1\x9A\x80", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF", "\xE2\x80\xA8"};
  for (auto space : kThreeByte)
    if (starts(space)) return 3;
  // U+2000 to U+200A and U+2029.
  if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
    const auto last = static_cast<unsigned char>(s[2]);
    if ((last >= 0x80 && last <= 0x8A) || last == 0xA9) return 3;
  }
  return 0;
}

// Length of the whitespace character that ends `s`, 0 when there is none.
std::size_t trailingSpaceLength(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (leadingSpaceLength(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

}  // namespace

std::string trimmed(std::string_view s) {
  while (auto n = leadingSpaceLength(s)) s.remove_prefix(n);
  while (auto n = trailingSpaceLength(s)) s.remove_suffix(n);
  return std::string(s);
}

}  // namespace ui

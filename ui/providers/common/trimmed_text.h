#pragma once

#include <string>
#include <string_view>

namespace ui {

// `s` without the whitespace around it: ASCII whitespace and the Unicode
// spaces a title copied from a window or an app may carry (no-break,
// ideographic, the U+2000 block, line and paragraph separators, byte-order mark).
std::string trimmed(std::string_view s);

}  // namespace ui

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The plain text of an RTF document, as UTF-8: text runs of every group that
// is not a hidden destination (font and colour tables, pictures, "\*" groups
// and the like), with paragraph and line breaks as "\n", tabs as "\t",
// escapes, "\'hh" bytes (Windows-1252) and "\u" characters (their fallback
// skipped). None for anything it cannot read: no "{\rtf" at the start,
// unbalanced braces, input that ends inside the document, bad escapes, or
// nesting deeper than kMaxDepth. Pure and thread-safe; reads bytes only.
std::optional<std::string> plainTextOfRtf(std::string_view rtf);

inline constexpr int kRtfMaxDepth = 256;

}  // namespace platform

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/foundation/value.h"

namespace ui::wire {

// Field reads for the strict readers of channel maps. A required field is
// present with its kind; an optional one may also be absent or null, which
// the codec cannot tell apart. Every read gives none (or nullptr) where the
// message must be dropped.

inline const std::string* text(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  return v ? v->toString() : nullptr;
}

inline std::optional<bool> boolean(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  return v ? v->toBool() : std::nullopt;
}

// Absent or null gives `fallback`; another kind gives none.
inline std::optional<bool> booleanOr(const tk::Value& map, std::string_view key, bool fallback) {
  const tk::Value* v = map.find(key);
  if (!v || v->isNull()) return fallback;
  return v->toBool();
}

// The value of an optional key: nullptr when absent or null.
inline const tk::Value* present(const tk::Value& map, std::string_view key) {
  const tk::Value* v = map.find(key);
  return v && !v->isNull() ? v : nullptr;
}

}  // namespace ui::wire

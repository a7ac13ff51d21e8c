#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/foundation/value.h"
#include "ui/providers/common/checked_number.h"
#include "ui/providers/common/wire_fields.h"

namespace ui::wire {

// Optional fields of one channel map, read strictly: absent or null gives
// none (false for a flag), and a value of the wrong kind under the key sets
// `failed`, after which the reader drops the whole message.
struct StrictFields {
  const tk::Value& map;
  bool failed{false};

  bool flag(std::string_view key) {
    std::optional<bool> b = booleanOr(map, key, false);
    if (!b) failed = true;
    return b.value_or(false);
  }

  // A count the host truncates: a number whose integer part fits 64 bits.
  std::optional<std::int64_t> count(std::string_view key) {
    const tk::Value* v = present(map, key);
    if (!v) return std::nullopt;
    std::optional<std::int64_t> n = truncatedInteger(*v);
    if (!n) failed = true;
    return n;
  }

  std::optional<double> real(std::string_view key) {
    const tk::Value* v = present(map, key);
    if (!v) return std::nullopt;
    std::optional<double> d = v->toDouble();
    if (!d) failed = true;
    return d;
  }

  std::optional<std::string> text(std::string_view key) {
    const tk::Value* v = present(map, key);
    if (!v) return std::nullopt;
    if (const std::string* s = v->toString()) return *s;
    failed = true;
    return std::nullopt;
  }
};

}  // namespace ui::wire

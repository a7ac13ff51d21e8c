/*
 * Reads, orders and prints a dynamically typed value held in a variant. The conversions and the
 * key lookup report a mismatch as an empty optional or a null pointer rather than throwing.
 * Ordering compares the kind first and the content second, descending through nested lists and
 * maps by calling itself; printing recurses the same way.
 */
#include "toolkit/foundation/value.h"

#include <compare>
#include <sstream>

namespace tk {

std::optional<bool> Value::toBool() const {
  if (const bool* b = std::get_if<bool>(&storage_)) return *b;
  return std::nullopt;
}

// Widens a 32-bit integer but never converts a double, so 3.0 gives nullopt.
std::optional<std::int64_t> Value::toInt() const {
  if (const auto* i = std::get_if<std::int32_t>(&storage_)) return *i;
  if (const auto* i = std::get_if<std::int64_t>(&storage_)) return *i;
  return std::nullopt;
}

std::optional<double> Value::toDouble() const {
  if (const auto* d = std::get_if<double>(&storage_)) return *d;
  // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
  if (auto i = toInt()) return static_cast<double>(*i);
  return std::nullopt;
}

namespace {

// Lexicographic, with one three-way comparison per element pair. The
// standard library's fallback for types without <=> asks a < b and then
// b < a for every equal pair, which doubles the work at each level of nesting.
template <typename Range, typename CompareElements>
std::strong_ordering compareRanges(const Range& a, const Range& b, CompareElements compareElements) {
  auto left = a.begin();
  auto right = b.begin();
  for (; left != a.end() && right != b.end(); ++left, ++right)
    if (const std::strong_ordering order = compareElements(*left, *right); order != 0) return order;
  // One range is a prefix of the other, so the shorter sorts first: [1, 2] before [1, 2, 0], while
  // [2] sorts after [1, 9] at the first pair.
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering Value::compare(const Value& other) const {
  // Different kinds never compare equal, even for the same number: a 32-bit 5 and a 64-bit 5 are
  // distinct. This check must come first, as std::get below throws when the kinds differ.
  if (storage_.index() != other.storage_.index()) return storage_.index() <=> other.storage_.index();
  return std::visit(
      [&other](const auto& mine) -> std::strong_ordering {
        using T = std::decay_t<decltype(mine)>;
        const T& theirs = std::get<T>(other.storage_);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::strong_ordering::equal;
        } else if constexpr (std::is_same_v<T, double>) {
          // The plain < treats NaN as equivalent to every double, which
          // breaks the ordering a map relies on.
          return std::strong_order(mine, theirs);
        } else if constexpr (std::is_same_v<T, ValueList>) {
          return compareRanges(mine, theirs, [](const Value& x, const Value& y) { return x.compare(y); });
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          return compareRanges(mine, theirs, [](const auto& x, const auto& y) {
            const std::strong_ordering keys = x.first.compare(y.first);
            return keys != 0 ? keys : x.second.compare(y.second);
          });
        } else {
          return mine <=> theirs;
        }
      },
      storage_);
}

const Value* Value::find(std::string_view key) const {
  const ValueMap* map = toMap();
  if (!map) return nullptr;
  auto it = map->find(Value(key));
  // The pointer refers into this value's own map and must not outlive that entry. A key stored
  // with a null value still gives a non-null pointer.
  return it == map->end() ? nullptr : &it->second;
}

std::string Value::debugString() const {
  std::ostringstream out;
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out << "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out << (v ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::string>) {
          // Quotes inside the string are not escaped, so the output is not meant to be parsed
          // back.
          out << '"' << v << '"';
        } else if constexpr (std::is_same_v<T, Bytes>) {
          out << "<" << v.size() << " bytes>";
        } else if constexpr (std::is_same_v<T, ValueList>) {
          out << '[';
          for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i].debugString();
          out << ']';
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          out << '{';
          bool first = true;
          for (const auto& [k, item] : v) {
            out << (first ? "" : ", ") << k.debugString() << ": " << item.debugString();
            first = false;
          }
          out << '}';
        } else {
          // Numbers use the stream's default format, so a double shows six significant digits and
          // 1.0 prints as 1, just like an integer.
          out << v;
        }
      },
      storage_);
  return out.str();
}

ValueMap mapOf(std::initializer_list<std::pair<std::string, Value>> entries) {
  ValueMap map;
  // A repeated key keeps its last value: a: 1 followed by a: 2 leaves a: 2.
  for (const auto& [key, value] : entries) map.insert_or_assign(Value(key), value);
  return map;
}

}  // namespace tk

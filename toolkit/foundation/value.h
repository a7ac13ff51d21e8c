#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tk {

class Value;

using Bytes = std::vector<std::uint8_t>;
using ValueList = std::vector<Value>;
// Keys are any Value, ordered by Value's total order.
using ValueMap = std::map<Value, Value>;

// The variant that crosses channels. Values are plain data: copying one copies
// the whole tree. 32-bit and 64-bit integers stay apart so a round trip through
// the codec keeps the width; doubles never turn into integers.
class Value final {
 public:
  using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double,
                               std::string, Bytes, ValueList, ValueMap>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : storage_(b) {}
  Value(std::int32_t i) : storage_(i) {}
  Value(std::int64_t i) : storage_(i) {}
  Value(double d) : storage_(d) {}
  Value(std::string s) : storage_(std::move(s)) {}
  Value(std::string_view s) : storage_(std::string(s)) {}
  Value(const char* s) : storage_(std::string(s)) {}
  Value(Bytes b) : storage_(std::move(b)) {}
  Value(ValueList l) : storage_(std::move(l)) {}
  Value(ValueMap m) : storage_(std::move(m)) {}
  // Other integer widths pick the smallest of the two kinds that holds them.
  template <typename I, typename = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                                    !std::is_same_v<I, std::int32_t> &&
                                                    !std::is_same_v<I, std::int64_t>>>
  Value(I i) {
    if (static_cast<std::int64_t>(i) >= INT32_MIN && static_cast<std::int64_t>(i) <= INT32_MAX &&
        (std::is_signed_v<I> || static_cast<std::uint64_t>(i) <= INT32_MAX))
      storage_ = static_cast<std::int32_t>(i);
    else
      storage_ = static_cast<std::int64_t>(i);
  }

  const Storage& storage() const { return storage_; }

  bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
  bool isBool() const { return std::holds_alternative<bool>(storage_); }
  bool isInt() const { return std::holds_alternative<std::int32_t>(storage_) || std::holds_alternative<std::int64_t>(storage_); }
  bool isDouble() const { return std::holds_alternative<double>(storage_); }
  // An integer of either width or a double.
  bool isNumber() const { return isInt() || isDouble(); }
  bool isString() const { return std::holds_alternative<std::string>(storage_); }
  bool isBytes() const { return std::holds_alternative<Bytes>(storage_); }
  bool isList() const { return std::holds_alternative<ValueList>(storage_); }
  bool isMap() const { return std::holds_alternative<ValueMap>(storage_); }

  // Typed reads: nullopt (or nullptr) when the value is of another kind.
  std::optional<bool> toBool() const;
  // Either integer width; a double is not an integer.
  std::optional<std::int64_t> toInt() const;
  // Any number as a double.
  std::optional<double> toDouble() const;
  const std::string* toString() const { return std::get_if<std::string>(&storage_); }
  const Bytes* toBytes() const { return std::get_if<Bytes>(&storage_); }
  const ValueList* toList() const { return std::get_if<ValueList>(&storage_); }
  const ValueMap* toMap() const { return std::get_if<ValueMap>(&storage_); }
  ValueList* toList() { return std::get_if<ValueList>(&storage_); }
  ValueMap* toMap() { return std::get_if<ValueMap>(&storage_); }

  // Map look-up by string key; nullptr when this is not a map or the key is absent.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b) { return a.storage_ == b.storage_; }
  // A strict total order, so any Value can key a map: first by kind (in the
  // order of Storage), doubles by their IEEE total order (NaN included), lists
  // and maps element by element. Each element is compared once, so the work
  // grows with the size of the values, never with their depth.
  friend std::strong_ordering operator<=>(const Value& a, const Value& b) { return a.compare(b); }
  friend bool operator<(const Value& a, const Value& b) { return a.compare(b) < 0; }

  // A short readable form for logs and test failures.
  std::string debugString() const;

 private:
  std::strong_ordering compare(const Value& other) const;

  Storage storage_;
};

// Builds a map from string keys: tk::mapOf({{"x", 1.0}, {"y", 2.0}}).
ValueMap mapOf(std::initializer_list<std::pair<std::string, Value>> entries);

}  // namespace tk

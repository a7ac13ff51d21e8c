#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A moment as a preferences store keeps it: seconds since the Unix epoch.
struct PlistDate {
  double secondsSince1970{0};
  bool operator==(const PlistDate&) const = default;
};

struct PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue, std::less<>>;

// One value of a property list: what a preferences domain holds under a key.
// Booleans and numbers stay apart, as the store keeps them.
struct PlistValue {
  using Storage = std::variant<bool, std::int64_t, double, std::string, PlistDate, QByteArray,
                               PlistArray, PlistDictionary>;
  Storage storage;

  PlistValue() : storage(false) {}
  template <typename T>
    requires std::is_constructible_v<Storage, T&&>
  PlistValue(T&& value) : storage(std::forward<T>(value)) {}  // NOLINT: a value of any of its kinds
  PlistValue(const char* text) : storage(std::string(text)) {}  // NOLINT
  PlistValue(int number) : storage(std::int64_t{number}) {}  // NOLINT

  template <typename T>
  const T* get() const {
    return std::get_if<T>(&storage);
  }
  // The entry under `key` when this is a dictionary holding one.
  const PlistValue* find(std::string_view key) const;
  bool operator==(const PlistValue&) const = default;
};

// The user defaults of applications: one key of one domain read as a
// property-list value. Thread-safe.
class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;

  // What `domain` holds under `key`; none when the domain or key is absent or
  // the store cannot be read.
  virtual std::optional<PlistValue> value(std::string_view domain, std::string_view key) const = 0;
};

// Domains kept in memory, which tests and the demo edit. Thread-safe.
class SimulatedPreferencesStore final : public PreferencesStore {
 public:
  // A value of none removes the key.
  void setValue(std::string_view domain, std::string_view key, std::optional<PlistValue> value);
  void removeDomain(std::string_view domain);
  // An unreadable store answers none for every key.
  void setUnreadable(bool unreadable);

  std::optional<PlistValue> value(std::string_view domain, std::string_view key) const override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, PlistDictionary, std::less<>> domains_;
  bool unreadable_{false};
};

}  // namespace platform

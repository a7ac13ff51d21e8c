#pragma once

#include <string>
#include <utility>
#include <variant>

#include "toolkit/foundation/value.h"

namespace tk {

// Why a channel call or other fallible operation failed.
enum class ErrorKind {
  platform,        // the peer answered with an error envelope (code, message, details)
  notImplemented,  // nobody handles the channel or the method
  codec,           // bytes that do not decode, or a reply of the wrong shape
  other,           // any other local failure (a time-out, a disposed owner)
};

struct Error {
  std::string code;
  std::string message;
  Value details;
  ErrorKind kind{ErrorKind::platform};

  static Error platform(std::string code, std::string message, Value details = {}) {
    return Error{std::move(code), std::move(message), std::move(details), ErrorKind::platform};
  }
  static Error notImplemented(std::string what = {}) {
    return Error{"not_implemented", std::move(what), {}, ErrorKind::notImplemented};
  }
  static Error codecError(std::string message) {
    return Error{"codec_error", std::move(message), {}, ErrorKind::codec};
  }
  static Error other(std::string code, std::string message = {}) {
    return Error{std::move(code), std::move(message), {}, ErrorKind::other};
  }
};

// A value or the error that stands in its place. Result<void> carries no value.
template <typename T>
class [[nodiscard]] Result final {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const Error& error() const { return std::get<1>(state_); }
  T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> final {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_{true};
};

}  // namespace tk

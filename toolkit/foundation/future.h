#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/foundation/result.h"
#include "toolkit/scheduling/scheduler.h"

namespace tk {

namespace detail {
template <typename T>
struct FutureState {
  std::optional<Result<T>> result;
  std::vector<std::function<void(const Result<T>&)>> continuations;
};
}  // namespace detail

template <typename T>
class Promise;

// A result that arrives later. Continuations always run on the loop, on a later
// turn than the one that completed the future (never re-entrantly inside
// complete()), in the order they were added. A future completes once.
// Copies share one state; loop-thread only.
template <typename T>
class Future final {
 public:
  using ValueType = T;

  // An already completed future.
  template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
  static Future ready(U value) {
    Promise<T> p;
    p.complete(Result<T>(std::move(value)));
    return p.future();
  }
  static Future ready() requires std::is_void_v<T> {
    Promise<T> p;
    p.complete(Result<T>());
    return p.future();
  }
  static Future failed(Error error) {
    Promise<T> p;
    p.complete(Result<T>(std::move(error)));
    return p.future();
  }

  bool isComplete() const { return state_->result.has_value(); }
  // The result once complete (tests and synchronous peeks); nullptr before.
  const Result<T>* peek() const { return state_->result ? &*state_->result : nullptr; }

  // Adds a continuation that receives the result.
  void then(std::function<void(const Result<T>&)> fn) const {
    if (state_->result) {
      Scheduler::instance().post([state = state_, fn = std::move(fn)] { fn(*state->result); });
    } else {
      state_->continuations.push_back(std::move(fn));
    }
  }

  // Maps a value to a new future's value; an error passes through unchanged.
  template <typename F>
  auto map(F fn) const {
    using U = std::invoke_result_t<F, const T&>;
    Promise<U> next;
    then([next, fn = std::move(fn)](const Result<T>& r) mutable {
      if (!r.ok()) {
        next.complete(Result<U>(r.error()));
      } else if constexpr (std::is_void_v<U>) {
        fn(r.value());
        next.complete(Result<U>());
      } else {
        next.complete(Result<U>(fn(r.value())));
      }
    });
    return next.future();
  }

 private:
  friend class Promise<T>;
  explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::FutureState<T>> state_;
};

// The writing end of a Future. Copies share one state; completing twice keeps
// the first result.
template <typename T>
class Promise final {
 public:
  Promise() : state_(std::make_shared<detail::FutureState<T>>()) {}

  Future<T> future() const { return Future<T>(state_); }
  bool isComplete() const { return state_->result.has_value(); }

  void complete(Result<T> result) const {
    if (state_->result) return;
    state_->result.emplace(std::move(result));
    auto continuations = std::move(state_->continuations);
    state_->continuations.clear();
    for (auto& fn : continuations) {
      Scheduler::instance().post([state = state_, fn = std::move(fn)] { fn(*state->result); });
    }
  }
  template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
  void succeed(U value) const { complete(Result<T>(std::move(value))); }
  void succeed() const requires std::is_void_v<T> { complete(Result<T>()); }
  void fail(Error error) const { complete(Result<T>(std::move(error))); }

 private:
  std::shared_ptr<detail::FutureState<T>> state_;
};

}  // namespace tk

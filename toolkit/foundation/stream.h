#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/foundation/result.h"
#include "toolkit/scheduling/scheduler.h"

namespace tk {

// What a listener of a Stream<T> receives. Any member may be empty.
template <typename T>
struct Observer {
  std::function<void(const T&)> onData;
  std::function<void(const Error&)> onError;
  std::function<void()> onDone;
};

// The handle of one listening. Cancels when destroyed or reset, so a
// subscription held by an object ends with it. Not copyable.
class Subscription final {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { cancel(); }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }

  bool isActive() const { return static_cast<bool>(cancel_); }
  void cancel() {
    if (auto fn = std::exchange(cancel_, nullptr)) fn();
  }
  // Forgets the listening without cancelling it: for a source that is already
  // gone (its messenger destroyed), which cancelling would reach into.
  void release() { cancel_ = nullptr; }

 private:
  std::function<void()> cancel_;
};

// A source of asynchronous events. A Stream is a recipe: each listen() starts
// one listening and returns its Subscription. Copies are cheap and share the recipe.
template <typename T>
class Stream final {
 public:
  using ListenFn = std::function<Subscription(Observer<T>)>;

  Stream() = default;
  explicit Stream(ListenFn listen) : listen_(std::make_shared<ListenFn>(std::move(listen))) {}

  Subscription listen(Observer<T> observer) const {
    if (!listen_) return {};
    return (*listen_)(std::move(observer));
  }
  Subscription listen(std::function<void(const T&)> onData) const {
    return listen(Observer<T>{std::move(onData), nullptr, nullptr});
  }

  // A stream of fn(event) for every event; errors and the end pass through.
  template <typename F>
  auto map(F fn) const -> Stream<std::invoke_result_t<F, const T&>> {
    using U = std::invoke_result_t<F, const T&>;
    auto source = *this;
    return Stream<U>([source, fn](Observer<U> out) {
      return source.listen(Observer<T>{
          [out, fn](const T& v) { if (out.onData) out.onData(fn(v)); },
          out.onError,
          out.onDone});
    });
  }

  // Only the events for which keep(event) is true.
  template <typename F>
  Stream where(F keep) const {
    auto source = *this;
    return Stream([source, keep](Observer<T> out) {
      return source.listen(Observer<T>{
          [out, keep](const T& v) { if (keep(v) && out.onData) out.onData(v); },
          out.onError,
          out.onDone});
    });
  }

  // The same events with every error swallowed.
  Stream swallowErrors() const {
    auto source = *this;
    return Stream([source](Observer<T> out) {
      return source.listen(Observer<T>{out.onData, [](const Error&) {}, out.onDone});
    });
  }

 private:
  std::shared_ptr<ListenFn> listen_;
};

namespace detail {

// The listeners of a broadcast controller: each listen() adds an entry that
// its Subscription removes; an entry cancelled while events are delivered
// receives no more. Outlived safely by the streams and subscriptions it gave.
template <typename T>
class BroadcastListeners final {
 public:
  struct Entry {
    Observer<T> observer;
    bool active;
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

  Stream<T> stream() const {
    std::weak_ptr<Entries> weak = entries_;
    return Stream<T>([weak](Observer<T> observer) {
      auto entries = weak.lock();
      if (!entries) return Subscription();
      auto entry = std::make_shared<Entry>(Entry{std::move(observer), true});
      entries->push_back(entry);
      return Subscription([weak, entry] {
        entry->active = false;
        if (auto e = weak.lock()) std::erase(*e, entry);
      });
    });
  }

  bool empty() const { return entries_->empty(); }
  // A copy, so listeners may come and go during a delivery.
  Entries snapshot() const { return *entries_; }
  std::weak_ptr<Entries> handle() const { return entries_; }

 private:
  std::shared_ptr<Entries> entries_{std::make_shared<Entries>()};
};

}  // namespace detail

// A broadcast source that code pushes events into: every current listener gets
// each event; a listener added later sees only later events. A listener may
// cancel itself or others while an event is delivered. Loop-thread only.
template <typename T>
class StreamController final {
 public:
  StreamController() = default;
  StreamController(const StreamController&) = delete;
  StreamController& operator=(const StreamController&) = delete;

  Stream<T> stream() const { return listeners_.stream(); }
  bool hasListener() const { return !listeners_.empty(); }

  void add(const T& event) {
    for (auto& entry : listeners_.snapshot())
      if (entry->active && entry->observer.onData) entry->observer.onData(event);
  }
  void addError(const Error& error) {
    for (auto& entry : listeners_.snapshot())
      if (entry->active && entry->observer.onError) entry->observer.onError(error);
  }
  void close() {
    for (auto& entry : listeners_.snapshot())
      if (entry->active && entry->observer.onDone) entry->observer.onDone();
  }

 private:
  detail::BroadcastListeners<T> listeners_;
};

// A broadcast source like StreamController, except that each event, error and
// end reaches the listeners on a later turn of the loop, never inside add().
// An event goes to the listeners present when it was added that are still
// listening when it is delivered; events keep their order. Delivery after the
// controller is destroyed does nothing. Loop-thread only.
template <typename T>
class DeferredStreamController final {
 public:
  explicit DeferredStreamController(Scheduler& scheduler = Scheduler::instance()) : scheduler_(&scheduler) {}
  DeferredStreamController(const DeferredStreamController&) = delete;
  DeferredStreamController& operator=(const DeferredStreamController&) = delete;

  Stream<T> stream() const { return listeners_.stream(); }
  bool hasListener() const { return !listeners_.empty(); }

  void add(const T& event) {
    deliverLater([event](const Observer<T>& o) {
      if (o.onData) o.onData(event);
    });
  }
  void addError(const Error& error) {
    deliverLater([error](const Observer<T>& o) {
      if (o.onError) o.onError(error);
    });
  }
  void close() {
    deliverLater([](const Observer<T>& o) {
      if (o.onDone) o.onDone();
    });
  }

 private:
  void deliverLater(std::function<void(const Observer<T>&)> deliver) {
    if (listeners_.empty()) return;
    scheduler_->post([alive = listeners_.handle(), recipients = listeners_.snapshot(), deliver = std::move(deliver)] {
      if (alive.expired()) return;
      for (const auto& entry : recipients)
        if (entry->active) deliver(entry->observer);
    });
  }

  Scheduler* scheduler_;
  detail::BroadcastListeners<T> listeners_;
};

}  // namespace tk

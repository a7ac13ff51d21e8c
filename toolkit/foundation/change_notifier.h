#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "toolkit/foundation/listener_list.h"

namespace tk {

// Something that tells listeners when it changes. addListener() returns the
// id that removeListener() takes; removing an unknown id does nothing.
class Listenable {
 public:
  virtual ~Listenable() = default;
  virtual ListenerId addListener(std::function<void()> listener) = 0;
  virtual void removeListener(ListenerId id) = 0;
};

// A Listenable whose owner calls notifyListeners() on a change. Its listeners
// behave as a ListenerList's: a listener may add or remove listeners, or
// destroy the notifier, while it runs. Loop-thread only.
class ChangeNotifier : public Listenable {
 public:
  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  ListenerId addListener(std::function<void()> listener) override { return listeners_.add(std::move(listener)); }
  void removeListener(ListenerId id) override { listeners_.remove(id); }
  bool hasListeners() const { return !listeners_.empty(); }

  void notifyListeners() { listeners_.notify(); }

 private:
  ListenerList<> listeners_;
};

// A Listenable that also holds a current value.
template <typename T>
class ValueListenable : public Listenable {
 public:
  virtual const T& value() const = 0;
};

// Holds a value and notifies when a different value is set.
template <typename T>
class ValueNotifier final : public ValueListenable<T> {
 public:
  explicit ValueNotifier(T value = T{}) : value_(std::move(value)) {}

  const T& value() const override { return value_; }
  void setValue(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    notifier_.notifyListeners();
  }
  ListenerId addListener(std::function<void()> listener) override { return notifier_.addListener(std::move(listener)); }
  void removeListener(ListenerId id) override { notifier_.removeListener(id); }
  bool hasListeners() const { return notifier_.hasListeners(); }

 private:
  T value_;
  ChangeNotifier notifier_;
};

// Notifies when any of several listenables does. Borrows them: they must
// outlive it. Not copyable.
class MergedListenable final : public Listenable {
 public:
  explicit MergedListenable(std::vector<Listenable*> sources) : sources_(std::move(sources)) {}
  MergedListenable(const MergedListenable&) = delete;
  MergedListenable& operator=(const MergedListenable&) = delete;

  ListenerId addListener(std::function<void()> listener) override {
    auto shared = std::make_shared<std::function<void()>>(std::move(listener));
    std::vector<ListenerId> ids;
    for (Listenable* source : sources_)
      if (source) ids.push_back(source->addListener([shared] { (*shared)(); }));
    registrations_.push_back({nextId_, std::move(ids)});
    return nextId_++;
  }
  void removeListener(ListenerId id) override {
    std::erase_if(registrations_, [&](const Registration& r) {
      if (r.id != id) return false;
      std::size_t i = 0;
      for (Listenable* source : sources_)
        if (source) source->removeListener(r.sourceIds[i++]);
      return true;
    });
  }

 private:
  struct Registration {
    ListenerId id;
    std::vector<ListenerId> sourceIds;
  };
  std::vector<Listenable*> sources_;
  std::vector<Registration> registrations_;
  ListenerId nextId_{1};
};

}  // namespace tk

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tk {

using ListenerId = std::uint64_t;

// Something that tells listeners when it changes. addListener() returns the
// id that removeListener() takes; removing an unknown id does nothing.
class Listenable {
 public:
  virtual ~Listenable() = default;
  virtual ListenerId addListener(std::function<void()> listener) = 0;
  virtual void removeListener(ListenerId id) = 0;
};

// A list of listeners called in the order they were added. Safe against
// changes during a notification: a listener removed meanwhile is not called,
// one added meanwhile is called from the next notification on, and the
// notifier may be destroyed by one of its listeners. Loop-thread only.
class ChangeNotifier : public Listenable {
 public:
  ChangeNotifier() = default;
  ~ChangeNotifier() override { *alive_ = false; }
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  ListenerId addListener(std::function<void()> listener) override {
    auto entry = std::make_shared<Entry>(Entry{nextId_++, std::move(listener), true});
    entries_.push_back(entry);
    return entry->id;
  }
  void removeListener(ListenerId id) override {
    std::erase_if(entries_, [id](const std::shared_ptr<Entry>& e) {
      if (e->id != id) return false;
      e->active = false;
      return true;
    });
  }
  bool hasListeners() const { return !entries_.empty(); }

  void notifyListeners() {
    const auto alive = alive_;
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      if (!*alive) return;
      if (!entry->active || !entry->listener) continue;
      auto listener = entry->listener;  // the entry may be removed while it runs
      listener();
    }
  }

 private:
  struct Entry {
    ListenerId id;
    std::function<void()> listener;
    bool active;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  ListenerId nextId_{1};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tk {

using ListenerId = std::uint64_t;

// Listeners called in the order they were added. Safe against re-entrancy: a
// listener may add or remove listeners (itself included) while being called;
// one removed during a notification is not called afterwards, one added is
// first called at the next notification, and a listener may destroy the list
// (the rest of that notification is then skipped). Removing an unknown id does
// nothing. Loop-thread only; not copyable.
template <typename... Args>
class ListenerList final {
 public:
  using Callback = std::function<void(Args...)>;

  ListenerList() = default;
  ~ListenerList() { clear(); }
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  ListenerId add(Callback callback) {
    auto entry = std::make_shared<Entry>(Entry{++lastId_, std::move(callback), true});
    entries_.push_back(entry);
    return entry->id;
  }
  void remove(ListenerId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->live = false;
        entries_.erase(it);
        return;
      }
    }
  }
  void clear() {
    for (auto& entry : entries_) entry->live = false;
    entries_.clear();
  }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  void notify(Args... args) const {
    // The snapshot keeps each entry alive while it runs, even once it is
    // removed or the list is gone; `live` says whether it is still wanted.
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      if (entry->live && entry->callback) entry->callback(args...);
    }
  }

 private:
  struct Entry {
    ListenerId id;
    Callback callback;
    bool live;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  ListenerId lastId_{0};
};

}  // namespace tk

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/stream.h"

namespace platform {

// A registration (a listener, a monitor, an observer) that ends when the handle
// is destroyed or cancel() is called. It may outlive what it was registered
// with: cancelling then does nothing. The toolkit's handle, so one type serves
// the platform's registrations and the toolkit's streams. Not copyable.
using Subscription = tk::Subscription;

// The listeners of one notification. notify() calls them in the order they were
// added; a listener may add or remove listeners while it runs (a removed one is
// not called any more, an added one only from the next notify()).
template <typename... Args>
class ListenerList final {
 public:
  using Listener = std::function<void(Args...)>;

  Subscription add(Listener listener) {
    const std::uint64_t id = state_->nextId++;
    state_->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
    return Subscription([weak = std::weak_ptr<State>(state_), id] {
      if (auto state = weak.lock()) state->listeners.erase(id);
    });
  }

  void notify(Args... args) const {
    auto state = state_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> snapshot(state->listeners.begin(),
                                                                             state->listeners.end());
    for (auto& [id, listener] : snapshot) {
      if (state->listeners.count(id) != 0) (*listener)(args...);
    }
  }

  std::size_t size() const { return state_->listeners.size(); }

 private:
  struct State {
    std::uint64_t nextId{1};
    std::map<std::uint64_t, std::shared_ptr<Listener>> listeners;
  };
  std::shared_ptr<State> state_{std::make_shared<State>()};
};

}  // namespace platform

#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "toolkit/foundation/listener_list.h"
#include "toolkit/foundation/stream.h"

namespace platform {

// A registration (a listener, a monitor, an observer) that ends when the handle
// is destroyed or cancel() is called. It may outlive what it was registered
// with: cancelling then does nothing. The toolkit's handle, so one type serves
// the platform's registrations and the toolkit's streams. Not copyable.
using Subscription = tk::Subscription;

// The toolkit's listener list, handing back a Subscription instead of an id.
// The list is shared with the handles only weakly, so a handle may outlive it.
template <typename... Args>
class ListenerList final {
 public:
  using Listener = typename tk::ListenerList<Args...>::Callback;

  Subscription add(Listener listener) {
    const tk::ListenerId id = listeners_->add(std::move(listener));
    return Subscription([weak = std::weak_ptr<tk::ListenerList<Args...>>(listeners_), id] {
      if (auto listeners = weak.lock()) listeners->remove(id);
    });
  }

  void notify(Args... args) const { listeners_->notify(args...); }

 private:
  std::shared_ptr<tk::ListenerList<Args...>> listeners_{std::make_shared<tk::ListenerList<Args...>>()};
};

}  // namespace platform

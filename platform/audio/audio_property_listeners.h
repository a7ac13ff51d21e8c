#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/audio/core_audio.h"

namespace platform {

// The listeners of an audio object store, by property. notify() queues each
// listener of the property on the loop, so none runs inside the change that
// caused it; a listener removed before its turn does not run, and none runs
// once the registry is gone. Loop-thread only. Not copyable.
class AudioPropertyListeners final {
 public:
  AudioPropertyListeners() = default;
  AudioPropertyListeners(const AudioPropertyListeners&) = delete;
  AudioPropertyListeners& operator=(const AudioPropertyListeners&) = delete;

  // 0 (not added) for an empty listener.
  ListenerId add(AudioObjectId object, const PropertyAddress& address, std::function<void()> listener);
  // False when `id` is not a listener of that object and address.
  bool remove(AudioObjectId object, const PropertyAddress& address, ListenerId id);
  std::size_t count(AudioObjectId object, const PropertyAddress& address) const;
  void notify(AudioObjectId object, const PropertyAddress& address);

 private:
  using Key = std::pair<AudioObjectId, PropertyAddress>;
  struct Listener {
    Key key;
    std::function<void()> fn;
  };
  struct Listeners {
    std::map<ListenerId, Listener> byId;
    ListenerId nextId{1};
  };

  // Shared with queued notifications, so one that runs after the registry is
  // gone does nothing.
  std::shared_ptr<Listeners> listeners_{std::make_shared<Listeners>()};
};

}  // namespace platform

/*
 * Keeps listeners in one map by id, each with the object and address it watches, and delivers a
 * change by posting one task per matching listener to the scheduler. Tasks carry the id, not the
 * function, and look it up when they run.
 */
#include "platform/audio/audio_property_listeners.h"

#include <algorithm>

#include "toolkit/scheduling/scheduler.h"

namespace platform {

ListenerId AudioPropertyListeners::add(AudioObjectId object, const PropertyAddress& address,
                                       std::function<void()> listener) {
  if (!listener) return 0;
  // Ids start at 1 and are not reused, so a queued task cannot reach a listener added later.
  const ListenerId id = listeners_->nextId++;
  listeners_->byId.emplace(id, Listener{{object, address}, std::move(listener)});
  return id;
}

bool AudioPropertyListeners::remove(AudioObjectId object, const PropertyAddress& address, ListenerId id) {
  auto it = listeners_->byId.find(id);
  if (it == listeners_->byId.end() || it->second.key != Key{object, address}) return false;
  listeners_->byId.erase(it);
  return true;
}

std::size_t AudioPropertyListeners::count(AudioObjectId object, const PropertyAddress& address) const {
  const Key key{object, address};
  return static_cast<std::size_t>(std::count_if(listeners_->byId.begin(), listeners_->byId.end(),
                                                [&key](const auto& entry) { return entry.second.key == key; }));
}

void AudioPropertyListeners::notify(AudioObjectId object, const PropertyAddress& address) {
  const Key key{object, address};
  std::weak_ptr<Listeners> weak = listeners_;
  for (const auto& [id, listener] : listeners_->byId) {
    if (listener.key != key) continue;
    tk::Scheduler::instance().post([weak, id = id] {
      // Holding the map by a shared pointer keeps it alive during the call, even if the listener
      // destroys the registry.
      auto listeners = weak.lock();
      if (!listeners) return;
      auto it = listeners->byId.find(id);
      if (it == listeners->byId.end()) return;
      auto fn = it->second.fn;  // the listener may remove itself while it runs
      fn();
    });
  }
}

}  // namespace platform

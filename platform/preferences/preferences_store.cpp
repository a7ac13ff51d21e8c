/*
 * Looks up property-list values by domain and key in nested maps. Each store method holds mutex_
 * for its whole body, so edits and reads from different threads do not interleave.
 */
#include "platform/preferences/preferences_store.h"

namespace platform {

// Null means either no dictionary or no such key. The pointer leads into this value, so it lasts
// only while that entry does.
const PlistValue* PlistValue::find(std::string_view key) const {
  const auto* dictionary = get<PlistDictionary>();
  if (!dictionary) return nullptr;
  const auto found = dictionary->find(key);
  return found == dictionary->end() ? nullptr : &found->second;
}

void SimulatedPreferencesStore::setValue(std::string_view domain, std::string_view key,
                                         std::optional<PlistValue> value) {
  const std::lock_guard lock(mutex_);
  // Creates the domain even when the call removes a key; an empty domain and an absent one both
  // answer none.
  auto& entries = domains_[std::string(domain)];
  if (value) {
    entries.insert_or_assign(std::string(key), std::move(*value));
  } else if (const auto found = entries.find(key); found != entries.end()) {
    entries.erase(found);
  }
}

void SimulatedPreferencesStore::removeDomain(std::string_view domain) {
  const std::lock_guard lock(mutex_);
  if (const auto found = domains_.find(domain); found != domains_.end()) domains_.erase(found);
}

void SimulatedPreferencesStore::setUnreadable(bool unreadable) {
  const std::lock_guard lock(mutex_);
  unreadable_ = unreadable;
}

std::optional<PlistValue> SimulatedPreferencesStore::value(std::string_view domain, std::string_view key) const {
  const std::lock_guard lock(mutex_);
  // The entries are hidden, not dropped, and answer again once the flag is cleared.
  if (unreadable_) return std::nullopt;
  const auto entries = domains_.find(domain);
  if (entries == domains_.end()) return std::nullopt;
  const auto found = entries->second.find(key);
  if (found == entries->second.end()) return std::nullopt;
  return found->second;
}

}  // namespace platform

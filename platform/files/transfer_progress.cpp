/*
 * Keeps a transfer's state behind a mutex, and simulates a hub that announces published transfers
 * to subscribers. subscribe() and publish() both deliver through tell(), which calls the handler
 * and stores the callback it returns; unpublish() takes those callbacks out and runs them.
 * Handlers run without the hub's lock, so tell() must check afterwards what changed meanwhile.
 */
#include "platform/files/transfer_progress.h"

#include <algorithm>

namespace platform {

TransferProgress::State TransferProgress::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void TransferProgress::update(const std::function<void(State&)>& change) {
  std::lock_guard lock(mutex_);
  // The change runs under the lock, so state() sees all of its fields altered or none.
  change(state_);
}

void TransferProgress::setUnits(std::int64_t completed, std::int64_t total) {
  std::lock_guard lock(mutex_);
  state_.completedUnitCount = completed;
  state_.totalUnitCount = total;
  // A total of 0 gives 0.0 instead of a division by zero; 30 of 120 gives 0.25. The result is not
  // clamped.
  state_.fractionCompleted = total > 0 ? static_cast<double>(completed) / static_cast<double>(total) : 0.0;
}

void TransferProgress::pause() {
  std::lock_guard lock(mutex_);
  if (state_.isPausable && !state_.isCancelled) state_.isPaused = true;
}

void TransferProgress::resume() {
  std::lock_guard lock(mutex_);
  state_.isPaused = false;
}

void TransferProgress::cancel() {
  std::lock_guard lock(mutex_);
  if (state_.isCancellable) state_.isCancelled = true;
}

bool SimulatedTransferProgressHub::reaches(const Subscriber& subscriber, const TransferProgress& progress) {
  const auto file = progress.state().fileUrl;
  // A transfer without a file reaches every subscriber. Otherwise only direct children match: a
  // subscriber to /a hears of /a/x but not of /a/b/x.
  return !file || file->parent_path() == subscriber.folder;
}

TransferProgressHub::Token SimulatedTransferProgressHub::subscribe(const std::filesystem::path& folder,
                                                                   PublishingHandler handler) {
  auto subscriber = std::make_shared<Subscriber>();
  subscriber->folder = folder;
  subscriber->handler = std::move(handler);
  std::vector<TransferProgressPointer> already;
  Token token = 0;
  {
    // Registering and copying published_ under one lock means that a concurrent publish() is
    // either in the copy or finds this subscriber, never both.
    std::lock_guard lock(mutex_);
    token = nextToken_++;
    subscribers_[token] = subscriber;
    already = published_;
  }
  // Handlers run outside the lock: they may publish or subscribe themselves.
  for (const auto& progress : already) {
    if (reaches(*subscriber, *progress)) tell(token, *subscriber, progress);
  }
  return token;
}

void SimulatedTransferProgressHub::tell(Token token, Subscriber& subscriber, const TransferProgressPointer& progress) {
  auto unpublish = subscriber.handler(progress);
  {
    std::lock_guard lock(mutex_);
    // Unsubscribed while the handler ran: the callback is dropped without being called.
    if (subscribers_.count(token) == 0) return;
    if (std::find(published_.begin(), published_.end(), progress) != published_.end()) {
      subscriber.unpublishing[progress.get()] = std::move(unpublish);
      return;
    }
  }
  // Unpublished while the handler ran: it ends now, or never would.
  if (unpublish) unpublish();
}

void SimulatedTransferProgressHub::unsubscribe(Token token) {
  std::lock_guard lock(mutex_);
  subscribers_.erase(token);
}

void SimulatedTransferProgressHub::publish(const TransferProgressPointer& progress) {
  std::vector<std::pair<Token, std::shared_ptr<Subscriber>>> reached;
  {
    std::lock_guard lock(mutex_);
    if (std::find(published_.begin(), published_.end(), progress) != published_.end()) return;
    published_.push_back(progress);
    for (const auto& [token, subscriber] : subscribers_) {
      // reaches() takes the progress's lock while the hub's is held. Code holding a progress's
      // lock, such as a change given to update(), must therefore not call the hub.
      if (reaches(*subscriber, *progress)) reached.emplace_back(token, subscriber);
    }
  }
  for (const auto& [token, subscriber] : reached) tell(token, *subscriber, progress);
}

void SimulatedTransferProgressHub::unpublish(const TransferProgressPointer& progress) {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(mutex_);
    const auto found = std::find(published_.begin(), published_.end(), progress);
    if (found == published_.end()) return;
    // Once it is gone from the list, a tell() still inside its handler finds it missing and runs
    // the callback itself.
    published_.erase(found);
    for (auto& [token, subscriber] : subscribers_) {
      const auto entry = subscriber->unpublishing.find(progress.get());
      if (entry == subscriber->unpublishing.end()) continue;
      // Callbacks are moved out under the lock and called after it, so each runs at most once and
      // may use the hub.
      if (entry->second) handlers.push_back(std::move(entry->second));
      subscriber->unpublishing.erase(entry);
    }
  }
  for (const auto& handler : handlers) handler();
}

std::size_t SimulatedTransferProgressHub::subscriberCount() const {
  std::lock_guard lock(mutex_);
  return subscribers_.size();
}

}  // namespace platform

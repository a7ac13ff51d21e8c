#pragma once

#include <memory>

#include "toolkit/channels/binary_messenger.h"
#include "toolkit/scheduling/scheduler.h"

namespace tk {

// The engine's channel facility: two connected messengers, the host's and the
// UI layer's. What one side sends reaches the other side's handler of the same
// channel name, one loop turn later. Not copyable; it must outlive both
// messengers' users. Messages in flight when it is destroyed are dropped.
class MessageBus final {
 public:
  explicit MessageBus(Scheduler& scheduler = Scheduler::instance());
  ~MessageBus();
  MessageBus(const MessageBus&) = delete;
  MessageBus& operator=(const MessageBus&) = delete;

  BinaryMessenger& host();
  BinaryMessenger& ui();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk

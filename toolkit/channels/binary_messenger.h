#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/foundation/value.h"

namespace tk {

// The reply to a binary message; nullopt means nobody handles the channel.
using BinaryReply = std::function<void(std::optional<Bytes> reply)>;
// Receives one message and must call `reply` exactly once (possibly later).
using BinaryMessageHandler = std::function<void(const Bytes& message, BinaryReply reply)>;

// One side's end of the named-channel facility. Messages are bytes; they cross
// by copy. Delivery to the other side's handler, and of the reply back, always
// goes through the loop: send() never calls a handler before it returns.
// Loop-thread only.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Sends `message` to the other side's handler of `channel`. `reply`, when
  // given, receives the answer, or nullopt when the other side has no handler.
  virtual void send(std::string_view channel, Bytes message, BinaryReply reply = nullptr) = 0;
  // Installs this side's handler of `channel`; a null handler removes the
  // previous one. One handler per channel and side: a new one replaces the old.
  virtual void setMessageHandler(std::string_view channel, BinaryMessageHandler handler) = 0;
};

}  // namespace tk

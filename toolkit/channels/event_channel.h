#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/channels/binary_messenger.h"
#include "toolkit/foundation/result.h"
#include "toolkit/foundation/stream.h"

namespace tk {

// The host's way to push events to the listening side. Copies share one sink.
// After the listener cancels (or after endOfStream) every call does nothing:
// an event sent while nobody listens is dropped.
class EventSink final {
 public:
  EventSink() = default;

  void success(const Value& event) const;
  void error(const std::string& code, const std::string& message, const Value& details = {}) const;
  void endOfStream() const;
  bool isActive() const;

 private:
  friend class EventChannel;
  struct State;
  explicit EventSink(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// The host side of an event stream: listen starts the source, cancel stops it.
// Returning an Error answers the listen or cancel call with that error.
class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  virtual std::optional<Error> onListen(const Value& arguments, EventSink events) = 0;
  virtual std::optional<Error> onCancel(const Value& arguments) = 0;
};

// A named event stream in the standard method codec ("listen" and "cancel"
// calls one way, success and error envelopes the other, an empty message for
// the end of the stream). Loop-thread only.
class EventChannel final {
 public:
  EventChannel(BinaryMessenger& messenger, std::string name);

  const std::string& name() const { return name_; }

  // Host side. The handler is borrowed and must outlive its registration; a
  // null handler removes the previous one. A listen while already listening
  // cancels the old sink first, as a new listener replaces the old one.
  void setStreamHandler(StreamHandler* handler) const;

  // Listening side, a broadcast stream: the first listener of a stream made
  // here sends "listen" with `arguments`, later listeners share that listening,
  // and the last one's cancel sends "cancel"; nothing reaches a cancelled
  // listener. A refused listen arrives as an error event.
  Stream<Value> receiveBroadcastStream(const Value& arguments = {}) const;

 private:
  BinaryMessenger* messenger_;
  std::string name_;
};

}  // namespace tk

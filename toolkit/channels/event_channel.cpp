/*
 * Carries a stream of events over a named message channel. On the host side, setStreamHandler()
 * turns "listen" and "cancel" calls into StreamHandler calls, and the shared state's active flag
 * decides whether a sink still sends. On the listening side, the subscriptions of one stream share
 * a Listening, which sends "listen" for the first of them, feeds decoded envelopes to a broadcast
 * controller and sends "cancel" when the last one goes. An empty message ends the stream from the
 * host, and then no "cancel" follows.
 */
#include "toolkit/channels/event_channel.h"

#include "toolkit/foundation/standard_codec.h"

namespace tk {

namespace {

constexpr const char* kListen = "listen";
constexpr const char* kCancel = "cancel";

// Success is an envelope around an empty Value, not an empty reply, which listenAnswered() would
// take for a missing method.
void answer(const BinaryReply& reply, const std::optional<Error>& error) {
  reply(error ? StandardMethodCodec::encodeErrorEnvelope(error->code, error->message, error->details)
              : StandardMethodCodec::encodeSuccessEnvelope(Value()));
}

}  // namespace

// ---- Host side ------------------------------------------------------------

struct EventSink::State {
  BinaryMessenger* messenger;
  std::string channel;
  bool active{true};
};

void EventSink::success(const Value& event) const {
  if (isActive()) state_->messenger->send(state_->channel, StandardMethodCodec::encodeSuccessEnvelope(event));
}

void EventSink::error(const std::string& code, const std::string& message, const Value& details) const {
  if (isActive())
    state_->messenger->send(state_->channel, StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

// Clearing the flag also tells endCurrent() that the source has finished, so a later "listen" does
// not call onCancel() for it.
void EventSink::endOfStream() const {
  if (!isActive()) return;
  state_->messenger->send(state_->channel, Bytes{});
  state_->active = false;
}

bool EventSink::isActive() const { return state_ && state_->active; }

void EventChannel::setStreamHandler(StreamHandler* handler) const {
  if (!handler) {
    messenger_->setMessageHandler(name_, nullptr);
    return;
  }
  // The one listener's sink; a later listen or a cancel deactivates it.
  auto current = std::make_shared<std::shared_ptr<EventSink::State>>();
  // Returns true only if the sink was still active, so onCancel() runs only for a stream that has
  // not ended. Sink copies kept by the handler go dead with the shared state.
  auto endCurrent = [current] {
    const bool wasActive = *current && (*current)->active;
    if (*current) (*current)->active = false;
    current->reset();
    return wasActive;
  };
  messenger_->setMessageHandler(
      name_, [handler, current, endCurrent, messenger = messenger_, name = name_](const Bytes& message,
                                                                                  BinaryReply reply) {
        auto call = StandardMethodCodec::decodeMethodCall(message);
        if (!call) {
          reply(StandardMethodCodec::encodeErrorEnvelope("bad_call", call.error().message));
        } else if (call.value().method == kListen) {
          if (endCurrent()) (void)handler->onCancel(Value());
          auto state = std::make_shared<EventSink::State>(EventSink::State{messenger, name});
          *current = state;
          // The sink is already active here, so the handler may send events from inside
          // onListen(). A refusal deactivates it again.
          auto refused = handler->onListen(call.value().arguments, EventSink(state));
          if (refused) endCurrent();
          answer(reply, refused);
        } else if (call.value().method == kCancel) {
          if (!endCurrent()) {
            reply(StandardMethodCodec::encodeErrorEnvelope("error", "No active stream to cancel"));
            return;
          }
          answer(reply, handler->onCancel(call.value().arguments));
        } else {
          reply(Bytes{});
        }
      });
}

// ---- Listening side -------------------------------------------------------

namespace {

// One broadcast stream's shared listening: the listeners of every listen()
// on it, and whether "listen" has gone to the host.
struct Listening {
  Listening(BinaryMessenger& messenger, std::string channel, Value arguments)
      : messenger(messenger), channel(std::move(channel)), arguments(std::move(arguments)) {}

  BinaryMessenger& messenger;
  const std::string channel;
  const Value arguments;
  // Replaced when the stream ends, so listeners that come later start afresh.
  std::unique_ptr<StreamController<Value>> listeners{std::make_unique<StreamController<Value>>()};
  bool started{false};
  // Tells a late reply to an earlier "listen" from the current one.
  std::uint64_t generation{0};

  void start(const std::shared_ptr<Listening>& self) {
    started = true;
    const auto thisGeneration = ++generation;
    std::weak_ptr<Listening> weak = self;
    messenger.setMessageHandler(channel, [weak](const Bytes& message, BinaryReply reply) {
      // Answered first, so the sender gets its one reply even when the listening is gone.
      reply(Bytes{});
      if (auto listening = weak.lock()) listening->receive(message);
    });
    messenger.send(channel, StandardMethodCodec::encodeMethodCall({kListen, arguments}),
                   [weak, thisGeneration](std::optional<Bytes> bytes) {
                     auto listening = weak.lock();
                     // Example: listen (generation 1), cancel, listen again (generation 2). The
                     // late reply to the first finds started true but 1 != 2, and is ignored.
                     if (listening && listening->started && listening->generation == thisGeneration)
                       listening->listenAnswered(bytes);
                   });
  }

  void listenAnswered(const std::optional<Bytes>& bytes) {
    if (!bytes || bytes->empty()) {
      listeners->addError(Error::notImplemented(kListen));
      return;
    }
    auto reply = StandardMethodCodec::decodeEnvelope(*bytes);
    if (!reply) listeners->addError(reply.error());
  }

  // Does nothing once stopped, so cancelling the last subscription after the host ended the stream
  // sends no "cancel".
  void stop(bool tellHost) {
    if (!started) return;
    started = false;
    messenger.setMessageHandler(channel, nullptr);
    if (tellHost) messenger.send(channel, StandardMethodCodec::encodeMethodCall({kCancel, arguments}));
  }

  void receive(const Bytes& message) {
    if (!started) return;
    if (message.empty()) {
      // The end: the host's sink is spent, so no "cancel" follows.
      stop(false);
      // The fresh controller is in place and started is false before close() runs, so a listener
      // that subscribes again from its closing callback begins a new listening instead of joining
      // the ended one.
      auto ended = std::exchange(listeners, std::make_unique<StreamController<Value>>());
      ended->close();
      return;
    }
    auto event = StandardMethodCodec::decodeEnvelope(message);
    if (event) {
      listeners->add(event.value());
    } else {
      listeners->addError(event.error());
    }
  }
};

}  // namespace

// Each call makes its own Listening, and nothing is sent until the first subscription. The
// messenger is borrowed and must outlive the stream and its subscriptions.
Stream<Value> EventChannel::receiveBroadcastStream(const Value& arguments) const {
  auto listening = std::make_shared<Listening>(*messenger_, name_, arguments);
  return Stream<Value>([listening](Observer<Value> observer) {
    auto inner = std::make_shared<Subscription>(listening->listeners->stream().listen(std::move(observer)));
    if (!listening->started) listening->start(listening);
    // Holds the Listening strongly, because the messenger's handler has only a weak reference.
    // After an end, hasListener() asks the new controller, so cancelling an old subscription
    // leaves newer listeners running.
    return Subscription([listening, inner] {
      inner->cancel();
      if (!listening->listeners->hasListener()) listening->stop(true);
    });
  });
}

EventChannel::EventChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(&messenger), name_(std::move(name)) {}

}  // namespace tk

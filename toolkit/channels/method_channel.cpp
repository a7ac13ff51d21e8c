/*
 * Runs method calls over a named message channel: invokeMethod() sends an encoded call and settles
 * a future from the reply, while setMethodCallHandler() decodes incoming calls and hands the
 * handler a MethodResult to answer with. Copies of a MethodResult share one State, so the first
 * answer counts and later ones are ignored. An empty reply stands for an unimplemented method on
 * both sides.
 */
#include "toolkit/channels/method_channel.h"

namespace tk {

struct MethodResult::State {
  BinaryReply reply;
  bool answered{false};

  // The flag is set before the reply runs, so an answer made from within it is ignored too.
  void answer(Bytes bytes) {
    if (answered) return;
    answered = true;
    if (reply) reply(std::move(bytes));
  }
};

MethodResult::MethodResult(BinaryReply reply) : state_(std::make_shared<State>()) {
  state_->reply = std::move(reply);
}

void MethodResult::success(const Value& result) const {
  if (!state_->answered) state_->answer(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const std::string& code, const std::string& message, const Value& details) const {
  if (!state_->answered) state_->answer(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

// An empty reply is the channel convention for "no such method".
void MethodResult::notImplemented() const { state_->answer(Bytes{}); }

bool MethodResult::isAnswered() const { return state_->answered; }

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(&messenger), name_(std::move(name)) {}

Future<Value> MethodChannel::invokeMethod(const std::string& method, Value arguments) const {
  Promise<Value> promise;
  messenger_->send(name_, StandardMethodCodec::encodeMethodCall({method, std::move(arguments)}),
                   [promise, method](std::optional<Bytes> reply) {
                     // No handler on the channel (nullopt) and a handler without this method
                     // (empty) fail the future alike.
                     if (!reply || reply->empty()) {
                       promise.fail(Error::notImplemented(method));
                     } else {
                       promise.complete(StandardMethodCodec::decodeEnvelope(*reply));
                     }
                   });
  return promise.future();
}

void MethodChannel::invokeMethodWithoutReply(const std::string& method, Value arguments) const {
  messenger_->send(name_, StandardMethodCodec::encodeMethodCall({method, std::move(arguments)}), nullptr);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  if (!handler) {
    messenger_->setMessageHandler(name_, nullptr);
    return;
  }
  messenger_->setMessageHandler(name_, [handler = std::move(handler)](const Bytes& message, BinaryReply reply) {
    auto call = StandardMethodCodec::decodeMethodCall(message);
    MethodResult result(std::move(reply));
    if (!call) {
      result.error("bad_call", "The method call could not be decoded: " + call.error().message);
      return;
    }
    // The handler may keep a copy of the result and answer after returning.
    handler(call.value(), result);
  });
}

}  // namespace tk

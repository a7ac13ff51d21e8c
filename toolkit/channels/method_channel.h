#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/channels/binary_messenger.h"
#include "toolkit/foundation/future.h"
#include "toolkit/foundation/standard_codec.h"

namespace tk {

// The answer to one incoming method call. Copies share one reply: the first
// of success(), error() or notImplemented() answers, later ones do nothing.
class MethodResult final {
 public:
  explicit MethodResult(BinaryReply reply);

  void success(const Value& result = {}) const;
  void error(const std::string& code, const std::string& message, const Value& details = {}) const;
  // The toolkit's not-implemented reply: the caller sees ErrorKind::notImplemented.
  void notImplemented() const;
  bool isAnswered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

// A named channel of method calls with replies, on one side's messenger, in the
// standard method codec. The same class serves both sides: each side invokes
// the other and handles what the other invokes. Destroying the channel does not
// unregister its handler; setMethodCallHandler(nullptr) does. Loop-thread only.
class MethodChannel final {
 public:
  MethodChannel(BinaryMessenger& messenger, std::string name);

  const std::string& name() const { return name_; }

  // Calls `method` on the other side. The future fails with ErrorKind::platform
  // for an error envelope, ErrorKind::notImplemented when nobody handles the
  // channel or the method, and ErrorKind::codec for a malformed reply. The
  // arguments are moved into the call: pass a temporary or std::move to
  // send a large value without a copy.
  Future<Value> invokeMethod(const std::string& method, Value arguments = {}) const;
  // Sends without waiting for or reading the reply.
  void invokeMethodWithoutReply(const std::string& method, Value arguments = {}) const;

  // Installs the handler of calls from the other side; a null handler removes
  // the previous one. Undecodable calls are answered with an error envelope.
  void setMethodCallHandler(MethodCallHandler handler) const;

 private:
  BinaryMessenger* messenger_;
  std::string name_;
};

}  // namespace tk

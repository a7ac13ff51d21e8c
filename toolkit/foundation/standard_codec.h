#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "toolkit/foundation/result.h"
#include "toolkit/foundation/value.h"

namespace tk {

// The standard binary message codec: the wire format shared by both sides of
// every channel. Encoding never fails. Decoding treats its input as untrusted:
// malformed bytes (truncation, a length past the end, an unknown type byte,
// trailing bytes, nesting deeper than kMaxDepth) give an error, never a crash,
// a hang or a read out of bounds.
class StandardCodec final {
 public:
  static constexpr int kMaxDepth = 64;

  static Bytes encode(const Value& value);
  static Result<Value> decode(std::span<const std::uint8_t> bytes);
};

// A method call as it crosses a channel.
struct MethodCall {
  std::string method;
  Value arguments;
};

// The standard method codec on top of StandardCodec: method calls, success
// envelopes and error envelopes (code, message, details).
class StandardMethodCodec final {
 public:
  static Bytes encodeMethodCall(const MethodCall& call);
  static Result<MethodCall> decodeMethodCall(std::span<const std::uint8_t> bytes);

  static Bytes encodeSuccessEnvelope(const Value& result);
  static Bytes encodeErrorEnvelope(const std::string& code, const std::string& message, const Value& details = {});
  // A success envelope gives its value; an error envelope gives an Error of
  // kind platform; anything malformed gives an Error of kind codec.
  static Result<Value> decodeEnvelope(std::span<const std::uint8_t> bytes);
};

}  // namespace tk

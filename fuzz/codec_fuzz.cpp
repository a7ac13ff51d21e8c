// Feeds arbitrary bytes to every decoder of the channel codec. Decoding must
// fail cleanly or succeed; whatever decodes must survive a round trip: its
// encoding decodes again and encodes to the very same bytes. (Comparing bytes
// rather than values keeps NaN, which never equals itself, in the check.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "toolkit/foundation/standard_codec.h"

namespace {

using tk::Bytes;
using tk::StandardCodec;
using tk::StandardMethodCodec;

// Aborts rather than returning an error, since a fuzzer or the replay program notices a broken
// rule by the process dying.
[[noreturn]] void failCheck(const char* what) {
  std::fprintf(stderr, "codec_fuzz: %s\n", what);
  std::abort();
}

// Compares the first encoding with the encoding of its own decoding, never with the fuzz input, so
// an input spelled differently from what the encoder writes is accepted. `what` names the check in
// the failure message.
template <typename T, typename Encode, typename Decode>
void expectStableEncoding(const T& decoded, Encode encode, Decode decode, const char* what) {
  const Bytes encoded = encode(decoded);
  auto again = decode(encoded);
  if (!again.ok()) failCheck(what);
  if (encode(again.value()) != encoded) failCheck(what);
}

void checkValue(std::span<const std::uint8_t> bytes) {
  auto decoded = StandardCodec::decode(bytes);
  // Rejected bytes end the check at once: refusing input is a valid outcome.
  if (!decoded.ok()) return;
  expectStableEncoding(decoded.value(), &StandardCodec::encode,
                       [](const Bytes& b) { return StandardCodec::decode(b); }, "value round trip");
}

void checkMethodCall(std::span<const std::uint8_t> bytes) {
  auto decoded = StandardMethodCodec::decodeMethodCall(bytes);
  if (!decoded.ok()) return;
  expectStableEncoding(decoded.value(), &StandardMethodCodec::encodeMethodCall,
                       [](const Bytes& b) { return StandardMethodCodec::decodeMethodCall(b); },
                       "method call round trip");
}

// An envelope has three outcomes here: a success value takes the shared round trip, a platform
// error is rebuilt and compared field by field, and an error of another kind ends the check.
void checkEnvelope(std::span<const std::uint8_t> bytes) {
  auto decoded = StandardMethodCodec::decodeEnvelope(bytes);
  if (decoded.ok()) {
    expectStableEncoding(decoded.value(), &StandardMethodCodec::encodeSuccessEnvelope,
                         [](const Bytes& b) { return StandardMethodCodec::decodeEnvelope(b); },
                         "success envelope round trip");
    return;
  }
  const tk::Error& error = decoded.error();
  if (error.kind != tk::ErrorKind::platform) return;
  const Bytes encoded = StandardMethodCodec::encodeErrorEnvelope(error.code, error.message, error.details);
  auto again = StandardMethodCodec::decodeEnvelope(encoded);
  // An error envelope decodes to a failed result, so ok() here means the error turned into a
  // success.
  if (again.ok() || again.error().kind != tk::ErrorKind::platform) failCheck("error envelope kind");
  const tk::Error& back = again.error();
  // The details are compared in encoded form, by the same byte rule as the other round trips.
  if (back.code != error.code || back.message != error.message ||
      StandardCodec::encode(back.details) != StandardCodec::encode(error.details))
    failCheck("error envelope round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  checkValue(bytes);
  checkMethodCall(bytes);
  checkEnvelope(bytes);
  return 0;
}

// Feeds arbitrary bytes to the RTF reader: it must answer with text or with
// nothing, never crash, hang or read past its input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/files/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = platform::plainTextOfRtf(std::string_view(reinterpret_cast<const char*>(data), size));
  // Every input byte gives at most three bytes of UTF-8.
  if (text && text->size() > size * 3) {
    std::fprintf(stderr, "rtf_reader_fuzz: more text than the input can make\n");
    std::abort();
  }
  return 0;
}

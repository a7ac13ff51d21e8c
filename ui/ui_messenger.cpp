#include "ui/ui_messenger.h"

#include <cstdio>
#include <cstdlib>

namespace ui {
namespace {
tk::BinaryMessenger* gMessenger = nullptr;
std::uint64_t gGeneration = 0;
}

tk::BinaryMessenger& uiMessenger() {
  // A channel made before the entry ran, or after a test cleared the
  // messenger, is a programming error; stop with a message in every build
  // rather than go on with a null messenger.
  if (!gMessenger) {
    std::fputs("ui: a channel was used before the UI messenger was set\n", stderr);
    std::abort();
  }
  return *gMessenger;
}

void setUiMessenger(tk::BinaryMessenger* messenger) {
  gMessenger = messenger;
  ++gGeneration;
}

std::uint64_t uiMessengerGeneration() { return gGeneration; }

}  // namespace ui

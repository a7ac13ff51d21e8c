#include "ui/ui_messenger.h"

#include <cassert>

namespace ui {
namespace {
tk::BinaryMessenger* gMessenger = nullptr;
std::uint64_t gGeneration = 0;
}

tk::BinaryMessenger& uiMessenger() {
  assert(gMessenger && "the UI messenger is set by the entry before any channel is used");
  return *gMessenger;
}

void setUiMessenger(tk::BinaryMessenger* messenger) {
  gMessenger = messenger;
  ++gGeneration;
}

std::uint64_t uiMessengerGeneration() { return gGeneration; }

}  // namespace ui

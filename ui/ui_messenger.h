#pragma once

#include <cstdint>

#include "toolkit/channels/binary_messenger.h"

namespace ui {

// The UI layer's messenger, set once by the entry from the engine (tests set
// their own). Every channel of the UI layer is made on it.
tk::BinaryMessenger& uiMessenger();
// nullptr clears it; uiMessenger() while it is clear aborts with a message.
void setUiMessenger(tk::BinaryMessenger* messenger);
// Changes on every setUiMessenger(), so a handler installed once per messenger
// can tell a new messenger from the old one even at the same address.
std::uint64_t uiMessengerGeneration();

}  // namespace ui

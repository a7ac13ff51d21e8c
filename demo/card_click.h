#pragma once

#include <QString>

#include "macos/Runner/LockScreenCard.h"

namespace demo {

// Presses and releases the mouse on the lock-screen card's window at the
// control with this label, where the card's tree has it: the path a user's
// click takes. False when the card shows no such control.
bool clickCardControl(runner::LockScreenCard& card, const QString& label);

}  // namespace demo

#pragma once

#include <optional>
#include <variant>

#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace ui {

// What one "command" from the lock-screen card asks for, read from its
// argument without acting on it, so the fuzz targets can reach the reader.
struct LockCardCommand {
  // A playback command number (5 previous, 2 toggle, 4 next).
  struct Transport {
    int command;
  };
  // An absolute position, in whole milliseconds.
  struct Seek {
    tk::Duration position;
  };
  struct Speed {
    double rate;
  };
  std::variant<Transport, Seek, Speed> action;

  // nullopt for anything that asks for nothing: an unknown text or kind, a
  // seek or speed without its number, a "seconds" that is not finite or too
  // large for a duration (never a seek to 0), or a value of another kind.
  static std::optional<LockCardCommand> fromArgument(const tk::Value& argument);
};

}  // namespace ui

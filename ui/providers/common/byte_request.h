#pragma once

#include <optional>
#include <string_view>

#include "toolkit/foundation/future.h"
#include "toolkit/foundation/value.h"

namespace ui {

// Calls `method` on the method channel `channel` of the UI messenger and
// ends with the reply's bytes; nothing on any failure and for a reply of
// another kind. Never fails.
tk::Future<std::optional<tk::Bytes>> requestBytes(std::string_view channel, std::string_view method,
                                                  const tk::Value& argument = {});

}  // namespace ui

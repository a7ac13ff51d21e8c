#pragma once

#include <optional>
#include <string>

#include "macos/Runner/calls/CallCatalog.h"

namespace runner {

// Picks a call's own title (the meeting's or the contact's name) out of a
// window or tab title. Stateless; safe from any thread.
class CallTitleCleaner final {
 public:
  CallTitleCleaner() = delete;

  // Drops a leading unread count such as "(12)", cuts the title at " - ",
  // " – ", " — " and " | ", and returns the first piece that names neither an
  // app of the catalog, nor `app`, nor the service, nor a generic state.
  // None when every piece is such a word.
  static std::optional<std::string> clean(const std::string& title, const CallApp& app,
                                          const std::optional<std::string>& serviceName);
};

}  // namespace runner

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace runner {

// A web call service that a browser may show. The call is shown under the
// service's name, and its timing joins the browser's for the session start.
struct CallService {
  std::string name;
  // Seconds of microphone input (and output, where required) before a session starts.
  double startSustain{1.5};
  bool requiresOutput{false};
  // A match of a persistent service is provisional: a later title that
  // matches a non-persistent service replaces it.
  bool persistent{false};

  friend bool operator==(const CallService&, const CallService&) = default;
};

// The service found in a list of titles and the title it was found in, unchanged.
struct CallServiceMatch {
  CallService service;
  std::string title;

  friend bool operator==(const CallServiceMatch&, const CallServiceMatch&) = default;
};

// Decides which web call service a browser shows from its window and tab titles.
// Stateless; safe from any thread.
class CallServiceMatcher final {
 public:
  CallServiceMatcher() = delete;

  // Titles are tried in order, each against the rules in order (first matching
  // rule counts, case ignored). A non-persistent service ends the search; a
  // persistent one stands only if no later title finds a non-persistent one.
  static std::optional<CallServiceMatch> service(const std::vector<std::string>& titles);
};

}  // namespace runner

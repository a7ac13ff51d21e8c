#pragma once

#include <string>
#include <string_view>

#include "macos/Runner/support/SystemLogWatcher.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// Tells whether the system's privacy indicator for one kind of capture
// ("camera", "screen capture") is on, from the window server's status-indicator
// lines in the system log: the last hour first, then every addition and removal
// as it is logged. One owner; loop-thread only. Not copyable.
class WindowServerStatusIndicatorAdapter final {
 public:
  using EventSink = SystemLogWatcher::Sink;

  WindowServerStatusIndicatorAdapter(std::string keyword, const platform::SystemLogTool& tool,
                                     tk::Scheduler& scheduler = tk::Scheduler::instance());

  // Reports the state found in the last hour (false when the tool cannot be
  // started or nothing was found), then one state per addition or removal line.
  // While started, a further start only replaces the sink.
  void start(EventSink sink) { watcher_.start(std::move(sink)); }
  // Ends the log processes and any pending restart; nothing is emitted afterwards.
  void stop() { watcher_.stop(); }
  bool isStarted() const { return watcher_.isStarted(); }

  const std::string& keyword() const { return keyword_; }

  // The log filter for the window server's status-indicator lines about `keyword`.
  static std::string predicate(std::string_view keyword);
  // The meaning of the last line of `text` that reports `keyword` added or
  // removed; false when none does.
  static bool mostRecentState(std::string_view text, std::string_view keyword);

 private:
  std::string keyword_;
  SystemLogWatcher watcher_;
};

}  // namespace runner

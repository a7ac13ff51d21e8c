#pragma once

#include <string>
#include <string_view>

#include "macos/Runner/support/SystemLogWatcher.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// Tells whether a Clock-app timer, or a scheduled Clock-app alarm, is ringing,
// from the tone library's playback lines in the system log: the last two
// minutes first, then every start and stop as it is logged. One owner;
// loop-thread only. Not copyable.
class ClockAlarmRingingWatcher final {
 public:
  enum class Kind { timer, alarm };
  using EventSink = SystemLogWatcher::Sink;

  // "-play…:" and "-stop…:": nine bytes each, the ellipsis U+2026 and not three full stops.
  static constexpr std::string_view kPlayMarker = "-play\xE2\x80\xA6:";
  static constexpr std::string_view kStopMarker = "-stop\xE2\x80\xA6:";
  static constexpr std::string_view kLookBack = "2m";

  ClockAlarmRingingWatcher(Kind kind, const platform::SystemLogTool& tool,
                           tk::Scheduler& scheduler = tk::Scheduler::instance());

  // Reports the state found in the last two minutes (false when the tool
  // cannot be started or nothing was found), then one state per start or stop
  // line, also an unchanged one. While started, a further start only replaces the sink.
  void start(EventSink sink) { watcher_.start(std::move(sink)); }
  // Ends the log processes and any pending restart; nothing is emitted afterwards.
  void stop() { watcher_.stop(); }
  bool isStarted() const { return watcher_.isStarted(); }

  Kind kind() const { return kind_; }

  // "timer" or "alarm".
  static std::string_view rawValue(Kind kind);
  // The log filter for the tone library's playback lines of `kind`: built
  // from the kind alone, never from outside text.
  static std::string predicate(Kind kind);
  // The meaning of the last start or stop line of `text`; false when none has one.
  static bool mostRecentState(std::string_view text);

 private:
  Kind kind_;
  SystemLogWatcher watcher_;
};

}  // namespace runner

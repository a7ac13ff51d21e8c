#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "macos/Runner/support/LineCutter.h"
#include "platform/processes/piped_process.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// Follows the system log for one pair of marker texts and reports each as a
// boolean: first a look-back ("show") gives the present state, then the live
// log ("stream") gives one state per marker line. When the live log ends or
// cannot be started it begins again, look-back first, after 2, 4, 8, 16, then
// every 30 seconds. Loop-thread only; states reach the sink on the loop.
// Not copyable; destroying it ends its processes and timer without a callback.
class SystemLogWatcher final {
 public:
  struct Config {
    std::string predicate;
    std::string lookBack;   // the "--last" window, such as "60m"
    std::string onMarker;   // a line holding it means true (tested first)
    std::string offMarker;  // a line holding it means false
  };
  using Sink = std::function<void(bool)>;

  SystemLogWatcher(Config config, const platform::SystemLogTool& tool, tk::Scheduler& scheduler);
  ~SystemLogWatcher();
  SystemLogWatcher(const SystemLogWatcher&) = delete;
  SystemLogWatcher& operator=(const SystemLogWatcher&) = delete;

  // Starts watching with `sink`. While already started it only replaces the
  // sink: no second process, no second timer, nothing emitted.
  void start(Sink sink);
  // Ends every process and a pending restart; nothing is emitted afterwards.
  void stop();
  bool isStarted() const { return started_; }

  // The meaning of one line: true, false, or none when it holds no marker.
  static std::optional<bool> meaningOf(std::string_view line, std::string_view onMarker, std::string_view offMarker);
  // The meaning of the last marker line of `text`; false when none has one.
  static bool mostRecentState(std::string_view text, std::string_view onMarker, std::string_view offMarker);

  // Longest live line kept while waiting for its newline; a longer one is dropped whole.
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  // Longest look-back line kept while waiting for its newline; a longer one
  // is dropped whole. The look-back is read line by line as it comes, so only
  // its unfinished line and the meaning of its last marker line are kept.
  static constexpr std::size_t kMaxLookBackLineBytes = 8 * 1024 * 1024;

 private:
  void launch();
  void readLookBack(QByteArrayView chunk);
  void finishLookBack();
  void launchStream();
  void consume(const tk::Bytes& bytes);
  void handle(std::string_view line);
  void teardownStream();
  void scheduleRestart();
  void report(bool state) const;

  Config config_;
  const platform::SystemLogTool& tool_;
  tk::Scheduler& scheduler_;
  std::unique_ptr<platform::PipedProcess> streamProcess_;
  std::unique_ptr<platform::PipedProcess> backfillProcess_;
  // The look-back so far: its unfinished line, the meaning of its last marker
  // line, and whether every line decoded (output that does not counts as empty).
  LineCutter backfillLines_{kMaxLookBackLineBytes};
  bool backfillState_{false};
  bool backfillDecodes_{true};
  Sink eventSink_;
  LineCutter lineCutter_{kMaxLineBytes};
  int restartAttempt_{0};
  bool started_{false};
  tk::Timer restartTimer_;
};

}  // namespace runner

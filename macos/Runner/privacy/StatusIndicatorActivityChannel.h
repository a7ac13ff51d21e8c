#pragma once

#include <string>

#include "macos/Runner/privacy/BooleanActivityChannel.h"
#include "macos/Runner/privacy/WindowServerStatusIndicatorAdapter.h"

namespace runner {

// A privacy-indicator stream read from the window server's status-indicator
// log lines: on listen the state of the last hour, then every change. Sends
// false when the log tool cannot be started, and keeps retrying.
class StatusIndicatorActivityChannel : public BooleanActivityChannel {
 public:
  StatusIndicatorActivityChannel(std::string channelName, std::string keyword, const platform::SystemLogTool& tool,
                                 tk::Scheduler& scheduler)
      : BooleanActivityChannel(std::move(channelName)), adapter_(std::move(keyword), tool, scheduler) {}

  const WindowServerStatusIndicatorAdapter& adapter() const { return adapter_; }

 protected:
  void startWatching(std::function<void(bool)> sink) override { adapter_.start(std::move(sink)); }
  void stopWatching() override { adapter_.stop(); }

 private:
  WindowServerStatusIndicatorAdapter adapter_;
};

}  // namespace runner

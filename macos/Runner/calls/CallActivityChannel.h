#pragma once

#include <memory>
#include <optional>
#include <string>

#include "macos/Runner/calls/CallSystemWatchers.h"
#include "macos/Runner/calls/CallActivityAdapter.h"
#include "macos/Runner/privacy/WindowServerStatusIndicatorAdapter.h"
#include "platform/applications/accessibility.h"
#include "platform/audio/core_audio.h"
#include "platform/processes/process_paths.h"
#include "platform/applications/running_applications.h"
#include "platform/applications/script_runner.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// The platform services call detection borrows. Each must outlive the channel.
struct CallActivityServices {
  platform::CoreAudio& audio;
  const platform::ProcessPaths& processPaths;
  const platform::BundleIdentifiers& bundles;
  platform::RunningApplications& applications;
  platform::Accessibility& accessibility;
  platform::ScriptRunner& scripts;
  const platform::SystemLogTool& logTool;
  tk::Scheduler& scheduler;
};

// The host's end of the call channels: one event per changed call on
// "marovell/call-activity/updates" while the UI layer listens, and "perform"
// on "marovell/call-activity/control", which always answers a boolean. Owns
// call detection: the adapter with its audio watcher, the browser tab cache,
// and the camera indicator it lends the adapter while a call goes on.
// Loop-thread only. Not copyable.
class CallActivityChannel final : public tk::StreamHandler {
 public:
  explicit CallActivityChannel(CallActivityServices services);
  ~CallActivityChannel() override;
  CallActivityChannel(const CallActivityChannel&) = delete;
  CallActivityChannel& operator=(const CallActivityChannel&) = delete;

  // Installs the stream handler and the method handler. Call once; this
  // object must outlive the registration's use.
  void registerOn(tk::BinaryMessenger& messenger);

  // Arguments are ignored; both answer no error. A listen while listening
  // only replaces the sink.
  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  // The answer to one control call: "perform" with a text "id" of a live
  // session and the action "open" opens it; anything else is false.
  bool perform(const tk::MethodCall& call);

  CallActivityAdapter& adapter() { return *adapter_; }
  BrowserTabs& browserTabs() { return tabs_; }
  const WindowServerStatusIndicatorAdapter& cameraIndicator() const { return cameraIndicator_; }

 private:
  void send(const CallActivityAdapter::Emission& emission) const;
  std::function<void()> startCameraProbe(std::function<void(bool)> onState);

  CallActivityServices services_;
  std::optional<tk::EventSink> eventSink_;
  BrowserTabs tabs_;
  WindowServerStatusIndicatorAdapter cameraIndicator_;
  std::unique_ptr<CallActivityAdapter> adapter_;
  std::optional<tk::MethodChannel> controlChannel_;
  tk::LifeGuard life_;
};

}  // namespace runner

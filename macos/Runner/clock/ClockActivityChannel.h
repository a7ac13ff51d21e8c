#pragma once

#include <optional>

#include "macos/Runner/clock/ClockAlarmRingingWatcher.h"
#include "macos/Runner/clock/ClockStopwatchController.h"
#include "macos/Runner/clock/ClockTimerController.h"
#include "macos/Runner/clock/ClockUIController.h"
#include "macos/Runner/clock/RingingNotificationController.h"
#include "platform/applications/accessibility.h"
#include "platform/applications/running_applications.h"
#include "platform/preferences/preferences_store.h"
#include "platform/processes/system_log_tool.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// What the Clock source borrows. Each must outlive the channel.
struct ClockServices {
  const platform::PreferencesStore& preferences;
  platform::Accessibility& accessibility;
  platform::RunningApplications& applications;
  const platform::SystemLogTool& logTool;
  tk::Scheduler& scheduler;
};

// The host's end of the two Clock-app channels. While the UI layer listens on
// "marovell/clock-activity/updates" it sends a snapshot of the Clock app's
// running timers, running stopwatch, alarms and ringing flags at once, every
// second and at every report of its two ringing watchers. On
// "marovell/clock-awareness/control" it operates the Clock app's controls and
// the ringing banner, answering a boolean, never an error. Owns the Clock
// automation, and with it the once-per-run trust prompt. Loop-thread only.
// Not copyable.
class ClockActivityChannel final : public tk::StreamHandler {
 public:
  static constexpr tk::Duration kPollInterval = std::chrono::seconds(1);

  explicit ClockActivityChannel(ClockServices services);
  ClockActivityChannel(const ClockActivityChannel&) = delete;
  ClockActivityChannel& operator=(const ClockActivityChannel&) = delete;

  // Installs the stream handler and the control handler. Call once; this
  // object must outlive the registration's use.
  void registerOn(tk::BinaryMessenger& messenger);

  // Arguments are ignored; both answer no error. Cancelling keeps the flags
  // and the kept timer, so a new listener sees them until the watchers report.
  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  // Reads the store and builds the snapshot a tick sends now; a ringing timer
  // that has left the store keeps its last map while it rings.
  tk::Value nextSnapshot();

  const ClockAlarmRingingWatcher& ringingWatcher() const { return ringingWatcher_; }
  const ClockAlarmRingingWatcher& alarmRingingWatcher() const { return alarmRingingWatcher_; }
  const ClockUIController& clockUI() const { return clockUI_; }

 private:
  // `emit` is taken by Qt.
  void emitSnapshot();
  void handle(const tk::MethodCall& call, const tk::MethodResult& result);

  ClockServices services_;
  ClockAlarmRingingWatcher ringingWatcher_;
  ClockAlarmRingingWatcher alarmRingingWatcher_;
  tk::Timer pollTimer_;
  std::optional<tk::EventSink> eventSink_;
  bool isRinging_{false};
  bool isAlarmRinging_{false};
  std::optional<tk::Value> lastFiredTimer_;

  ClockUIController clockUI_;
  ClockStopwatchController stopwatchController_{clockUI_};
  ClockTimerController timerController_{clockUI_};
  RingingNotificationController ringingController_;
  std::optional<tk::MethodChannel> controlChannel_;
  // Last: sinks, the tick and the control handler check it first.
  tk::LifeGuard lifeGuard_;
};

}  // namespace runner

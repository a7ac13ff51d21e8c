#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "macos/Runner/calls/CallSystemWatchers.h"
#include "macos/Runner/calls/CallIconProvider.h"
#include "macos/Runner/calls/CallSessionTracker.h"
#include "platform/applications/accessibility.h"
#include "platform/applications/running_applications.h"
#include "toolkit/scheduling/scheduler.h"
#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

// What the adapter works with besides its audio watcher. Each must outlive it.
struct CallDetectionServices {
  platform::RunningApplications& applications;
  platform::Accessibility& accessibility;
  BrowserTabs& tabs;
  tk::Scheduler& scheduler;
};

// Drives call detection while the UI layer listens: keeps the world snapshot
// up to date from the audio watcher, the window and tab reader and the camera
// probe, feeds every change to its session tracker at the scheduler's
// monotonic time, and hands each update out as an event. It owns the timers
// that make time pass for the tracker and runs the slow window reads on its
// serial queue. Loop-thread only, except what it queues. Not copyable.
class CallActivityAdapter final {
 public:
  static constexpr tk::Duration kAudioPollInterval = std::chrono::seconds(1);
  static constexpr tk::Duration kWindowReadInterval = std::chrono::milliseconds(1500);

  // One event: the fields of the call map without "icon", and the icon as PNG.
  struct Emission {
    tk::ValueMap fields;
    std::optional<tk::Bytes> icon;
  };
  using Emit = std::function<void(const Emission& emission)>;
  // Starts the camera indicator with a callback for its states (delivered on
  // the loop) and answers the function that stops it.
  using CameraProbe = std::function<std::function<void()>(std::function<void(bool inUse)>)>;

  CallActivityAdapter(std::unique_ptr<CallAudioWatcher> audio, CallDetectionServices services);
  ~CallActivityAdapter();
  CallActivityAdapter(const CallActivityAdapter&) = delete;
  CallActivityAdapter& operator=(const CallActivityAdapter&) = delete;

  void setEmit(Emit onEmission) { emit_ = std::move(onEmission); }
  void setCameraProbe(CameraProbe probe) { cameraProbe_ = std::move(probe); }

  // Idempotent. Starts the audio watcher and its one-second poll.
  void start();
  // Idempotent. Stops the watcher, every timer and the camera probe and
  // empties the snapshot; the tracker keeps its sessions. A window read still
  // running is discarded, even if detection starts again before it ends.
  void stop();
  bool isStarted() const { return started_; }

  // Runs the tracker on the snapshot now and sends what it returns.
  void pump();
  // Brings the call's app forward: a running one is activated and its call
  // window raised or tab selected off the loop; one that is not running is
  // launched. True when the app was activated or launched.
  bool openApp(const CallApp& app, const std::optional<std::string>& title);

  // The event fields of an update; "connectedAtMs" is the wall time of its
  // monotonic start, given one reading of both clocks.
  static tk::ValueMap eventFields(const CallUpdate& update, tk::MonoTime monotonicNow, tk::WallTime wallNow);

  const CallSessionTracker& tracker() const { return tracker_; }
  const CallWorld& world() const { return world_; }
  CallAudioWatcher& audioWatcher() { return *audio_; }
  bool isWindowReadInFlight() const { return windowReadInFlight_; }
  // Window reads queued since creation.
  std::uint64_t windowReadCount() const { return windowReadCount_; }
  // The period of the tracker's clock tick while it runs.
  std::optional<tk::Duration> clockInterval() const { return clockInterval_; }
  bool isWindowTimerRunning() const { return windowTimer_.isActive(); }
  bool isCameraProbeRunning() const { return static_cast<bool>(stopCamera_); }

 private:
  void audioChanged();
  void pollAudio();
  void readWindows();
  void applyWindowRead(std::uint64_t generation, std::map<std::string, CallWorld::WindowInfo> windows);
  void send(const CallUpdate& update);
  void manageTimers();
  void manageClock();
  void manageCamera();

  Emit emit_;
  CameraProbe cameraProbe_;
  CallSessionTracker tracker_{CallSessionTracker::Timing{tk::seconds(6.0), tk::seconds(3.0)}};
  std::unique_ptr<CallAudioWatcher> audio_;
  CallDetectionServices services_;
  CallWindowReader reader_;
  CallIconProvider icons_;
  CallWorld world_;
  bool started_{false};
  tk::Timer clockTimer_;
  std::optional<tk::Duration> clockInterval_;
  tk::Timer windowTimer_;
  tk::Timer audioTimer_;
  bool windowReadInFlight_{false};
  std::uint64_t windowReadCount_{0};
  // Advanced by every stop(): a read queued in an earlier run is discarded.
  std::uint64_t runGeneration_{0};
  std::function<void()> stopCamera_;
  tk::LifeGuard guard_;
  // Last: destroyed first, so the item that is running ends before the rest goes.
  tk::WorkQueue workQueue_{"marovell.call-activity.windows"};
};

}  // namespace runner

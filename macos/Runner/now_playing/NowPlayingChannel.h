#pragma once

#include <QString>

#include <optional>
#include <string>

#include "macos/Runner/now_playing/AudioOutputChannel.h"
#include "macos/Runner/now_playing/NowPlayingAdapter.h"
#include "macos/Runner/now_playing/ScriptedPlayer.h"
#include "platform/applications/accessibility.h"
#include "platform/audio/core_audio.h"
#include "platform/applications/event_monitors.h"
#include "platform/processes/process_paths.h"
#include "platform/applications/running_applications.h"
#include "platform/applications/script_runner.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/scheduling/work_queue.h"

namespace runner {

// The platform services the now-playing source borrows. Each must outlive the
// channel object.
struct NowPlayingServices {
  platform::CoreAudio& audio;
  platform::ProcessPaths& processPaths;
  platform::BundleIdentifiers& bundles;
  platform::RunningApplications& applications;
  platform::Accessibility& accessibility;
  platform::ScriptRunner& scripts;
  platform::EventMonitors& eventMonitors;
};

// The host's now-playing source: the stream "marovell/now-playing/updates"
// fed by the media-remote adapter, the method channel
// "marovell/now-playing/control", the media-key monitors that report
// "mediaKey" to the UI layer, and the audio-output stream of its
// AudioOutputChannel. Created once and lives for the process. Loop-thread
// only. Not copyable.
class NowPlayingChannel final : public tk::StreamHandler {
 public:
  // `resourcesFolder` holds the adapter folder (see NowPlayingAdapter).
  explicit NowPlayingChannel(NowPlayingServices services,
                             std::optional<QString> resourcesFolder = NowPlayingAdapter::defaultResourcesFolder());
  ~NowPlayingChannel() override;
  NowPlayingChannel(const NowPlayingChannel&) = delete;
  NowPlayingChannel& operator=(const NowPlayingChannel&) = delete;

  // Registers, in order: the now-playing stream, the audio-output stream, the
  // control channel, then the global and the local media-key monitors. Call
  // once; the monitors are never removed.
  void registerOn(tk::BinaryMessenger& messenger);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  // Brings the app forward: a running one is activated and, with
  // Accessibility trust, its windows are un-minimised and the first raised
  // (off the loop); one that is not running is opened. Completes when done.
  tk::Future<void> activateApp(const std::string& bundleIdentifier);

  // The media-key name of a system-defined event: "playPause", "next",
  // "previous"; nullopt for anything else, key releases included.
  static std::optional<std::string> mediaKeyName(const platform::InputEvent& event);

  NowPlayingAdapter& adapter() { return adapter_; }
  AudioOutputChannel& audioOutputChannel() { return audioOutputChannel_; }

 private:
  // `self` is null once the channel object is gone; the handler outlives it.
  static void handleCall(NowPlayingChannel* self, const tk::MethodCall& call, const tk::MethodResult& result);
  void handlePossibleMediaKey(const platform::InputEvent& event);
  bool accessibilityIsAvailable();

  NowPlayingServices services_;
  tk::BinaryMessenger* messenger_{nullptr};
  NowPlayingAdapter adapter_;
  std::optional<tk::MethodChannel> controlChannel_;
  std::optional<platform::MonitorId> mediaKeyGlobalMonitor_;
  std::optional<platform::MonitorId> mediaKeyLocalMonitor_;
  AudioOutputChannel audioOutputChannel_;
  // Scripts and Accessibility calls may block; they run here, in order.
  tk::WorkQueue blockingWork_{"marovell.now-playing.blocking"};
  ScriptedPlayer scriptedPlayer_;
  // The Accessibility prompt is shown at most once per run; there is one
  // channel object per process.
  bool accessibilityPromptShown_{false};
  tk::LifeGuard life_;
};

}  // namespace runner

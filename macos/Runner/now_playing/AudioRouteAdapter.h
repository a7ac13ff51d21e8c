#pragma once

#include <optional>
#include <string>

#include "platform/audio/core_audio.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// Reports the default output device ({"name", "isBuiltIn"}) to one listener,
// at start and at every change, through one listener on the system's default
// output. The store is borrowed; loop-thread only. Not copyable.
class AudioRouteAdapter final {
 public:
  explicit AudioRouteAdapter(platform::CoreAudio& audio) : audio_(audio) {}
  ~AudioRouteAdapter();
  AudioRouteAdapter(const AudioRouteAdapter&) = delete;
  AudioRouteAdapter& operator=(const AudioRouteAdapter&) = delete;

  // Keeps the sink, reports the current device at once and installs the
  // change listener unless it is installed.
  void start(tk::EventSink sink);
  // Drops the sink and removes the change listener.
  void stop();

  bool isListening() const { return listener_ != 0; }

 private:
  void emitCurrentDevice();
  std::optional<std::string> deviceName(platform::AudioObjectId device) const;

  platform::CoreAudio& audio_;
  std::optional<tk::EventSink> eventSink_;
  // The very listener that start() installed, so stop() removes that one.
  platform::ListenerId listener_{0};
  tk::LifeGuard life_;
};

}  // namespace runner

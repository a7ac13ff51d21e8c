#pragma once

#include <functional>
#include <optional>

#include "platform/audio/core_audio.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// Whether the default input device is running in any process. Watches the
// system's default input device and that device's is-running-somewhere flag;
// every notification emits the value read at that moment (a failed read is
// false). Loop-thread only; the audio store must outlive it. Not copyable.
class MicrophoneActivityAdapter final {
 public:
  using EventSink = std::function<void(bool)>;

  explicit MicrophoneActivityAdapter(platform::CoreAudio& audio) : audio_(audio) {}
  ~MicrophoneActivityAdapter() { stop(); }
  MicrophoneActivityAdapter(const MicrophoneActivityAdapter&) = delete;
  MicrophoneActivityAdapter& operator=(const MicrophoneActivityAdapter&) = delete;

  // Emits the present state at once. While listening it only replaces the sink.
  void start(EventSink sink);
  // Removes both listeners; nothing is emitted afterwards.
  void stop();
  bool isListening() const { return isListening_; }
  std::optional<platform::AudioObjectId> observedDeviceId() const { return observedDeviceId_; }

 private:
  void attachToDefaultInputDevice();
  void detachFromObservedDevice();
  void emitCurrentState();
  void report(bool inUse) const;

  platform::CoreAudio& audio_;
  EventSink eventSink_;
  bool isListening_{false};
  std::optional<platform::AudioObjectId> observedDeviceId_;
  platform::ListenerId defaultDeviceListener_{0};
  platform::ListenerId runningListener_{0};
  tk::LifeGuard guard_;
};

}  // namespace runner

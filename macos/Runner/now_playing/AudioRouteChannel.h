#pragma once

#include "macos/Runner/now_playing/AudioRouteAdapter.h"
#include "platform/audio/core_audio.h"
#include "toolkit/channels/binary_messenger.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/method_channel.h"

namespace runner {

// The stream "marovell/audio-route/updates" (the device that plays now) and
// the method channel "marovell/audio-output/control" (list, volume, mute,
// select). The store is borrowed and must outlive this object; loop-thread
// only. Not copyable.
class AudioRouteChannel final : public tk::StreamHandler {
 public:
  explicit AudioRouteChannel(platform::CoreAudio& audio) : audio_(audio), adapter_(audio) {}
  ~AudioRouteChannel() override;
  AudioRouteChannel(const AudioRouteChannel&) = delete;
  AudioRouteChannel& operator=(const AudioRouteChannel&) = delete;

  // Registers the stream, then the control channel, whose handler holds no
  // reference to this object. Call once.
  void registerOn(tk::BinaryMessenger& messenger);

  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

  // Answers one control call; no call is ever answered with an error.
  static void handleControlCall(platform::CoreAudio& audio, const tk::MethodCall& call, const tk::MethodResult& result);

 private:
  platform::CoreAudio& audio_;
  AudioRouteAdapter adapter_;
  tk::BinaryMessenger* messenger_{nullptr};
};

}  // namespace runner

#pragma once

#include <optional>

#include "platform/audio/core_audio.h"
#include "platform/processes/process_paths.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/scheduling/scheduler.h"

namespace runner {

// The stream "marovell/audio-output/updates": while listened to, the sorted
// bundle identifiers of the apps producing sound, at once and every 2 seconds.
// The services are borrowed and must outlive this object. Loop-thread only.
class AudioOutputChannel final : public tk::StreamHandler {
 public:
  static constexpr tk::Duration kPollInterval = tk::milliseconds(2000);

  AudioOutputChannel(const platform::CoreAudio& audio, const platform::ProcessPaths& paths,
                     const platform::BundleIdentifiers& bundles)
      : audio_(audio), paths_(paths), bundles_(bundles) {}
  AudioOutputChannel(const AudioOutputChannel&) = delete;
  AudioOutputChannel& operator=(const AudioOutputChannel&) = delete;

  // A listen while already listening replaces the sink and the poll, so
  // there is never more than one timer.
  std::optional<tk::Error> onListen(const tk::Value& arguments, tk::EventSink events) override;
  std::optional<tk::Error> onCancel(const tk::Value& arguments) override;

 private:
  void sendApps();

  const platform::CoreAudio& audio_;
  const platform::ProcessPaths& paths_;
  const platform::BundleIdentifiers& bundles_;
  std::optional<tk::EventSink> sink_;
  tk::Timer timer_;
  tk::LifeGuard life_;
};

}  // namespace runner

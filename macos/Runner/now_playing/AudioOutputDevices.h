#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/core_audio.h"

namespace runner {

// The system's audio output devices, the default output's volume and mute,
// and choosing the default output. Keeps no state: every call reads the
// system anew. Used by the audio-output control channel and the lock-screen
// card. The store is borrowed; loop-thread only.
class AudioOutputDevices final {
 public:
  struct Device {
    platform::AudioObjectId id{platform::kAudioObjectUnknown};
    std::string name;
    bool isBuiltIn{false};
    bool isCurrent{false};

    friend bool operator==(const Device&, const Device&) = default;
  };

  struct Volume {
    float volume{0};
    bool muted{false};
  };

  explicit AudioOutputDevices(platform::CoreAudio& audio) : audio_(audio) {}

  // The devices that can play sound, in the system's order; aggregates and
  // devices without output streams are left out.
  std::vector<Device> list() const;
  // The default output's volume (the mean of its volume elements) and mute
  // state; nullopt without a default output or volume control.
  std::optional<Volume> volume() const;
  // Writes `value` clamped to 0...1 (NaN counts as 0) to every volume element
  // of the default output; a volume above 0 also unmutes it. True when at
  // least one write succeeded.
  bool setVolume(float value);
  bool setMuted(bool muted);
  // Makes `id` the default output and the output for alerts; answers whether
  // the default output was set.
  bool select(platform::AudioObjectId id);

 private:
  std::optional<platform::AudioObjectId> defaultOutput() const;
  std::vector<std::uint32_t> volumeElements(platform::AudioObjectId device) const;
  std::optional<float> averageVolume(platform::AudioObjectId device) const;
  bool isMuted(platform::AudioObjectId device) const;

  platform::CoreAudio& audio_;
};

}  // namespace runner

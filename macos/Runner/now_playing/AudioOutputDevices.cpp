/*
 * Lists the system's audio outputs and reads or writes the default one through the borrowed
 * CoreAudio store. volume, setVolume and setMuted first look up the default output and give up
 * when there is none. Reading and writing the volume both go through volumeElements, so they agree
 * on which elements carry it.
 */
#include "macos/Runner/now_playing/AudioOutputDevices.h"

#include <algorithm>
#include <cmath>

namespace runner {

namespace {

namespace prop = platform::audio_property;

platform::PropertyAddress global(std::uint32_t selector) { return {selector}; }
platform::PropertyAddress output(std::uint32_t selector, std::uint32_t element = platform::kAudioElementMain) {
  return {selector, platform::kAudioScopeOutput, element};
}

}  // namespace

std::vector<AudioOutputDevices::Device> AudioOutputDevices::list() const {
  // 1.
  const auto ids = audio_.readObjectList(platform::kAudioSystemObject, global(prop::kDevices));
  // 2.
  const auto current = defaultOutput();
  // 3.
  std::vector<Device> devices;
  for (platform::AudioObjectId id : ids) {
    const auto streams = audio_.dataSize(id, output(prop::kStreams));
    if (!streams || *streams == 0) continue;
    const auto transport = audio_.readUInt32(id, global(prop::kTransportType));
    // A transport that cannot be read does not exclude the device: the empty optional equals
    // neither constant, so the device is listed as not built in.
    if (transport == platform::kTransportAggregate) continue;
    auto name = audio_.readString(id, global(prop::kName));
    if (!name) continue;
    devices.push_back(Device{id, std::move(*name), transport == platform::kTransportBuiltIn, current == id});
  }
  // 4.
  return devices;
}

std::optional<AudioOutputDevices::Volume> AudioOutputDevices::volume() const {
  const auto device = defaultOutput();
  if (!device) return std::nullopt;
  const auto average = averageVolume(*device);
  if (!average) return std::nullopt;
  return Volume{*average, isMuted(*device)};
}

bool AudioOutputDevices::setVolume(float value) {
  // 1.
  const auto device = defaultOutput();
  if (!device) return false;
  const auto elements = volumeElements(*device);
  if (elements.empty()) return false;
  // 2.
  const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  // 3.
  bool wrote = false;
  // The write stands before wrote in the condition so that it runs for every element; the other
  // way round, the first success would skip the rest.
  for (std::uint32_t element : elements)
    wrote = audio_.write(*device, output(prop::kVolumeScalar, element), clamped) || wrote;
  // 4. Turning the volume up on a muted device means the user wants to hear it.
  if (clamped > 0 && wrote && isMuted(*device)) {
    // The default output is looked up again for this write; when none is left, the unmuting is
    // skipped and the answer stays true.
    if (const auto again = defaultOutput()) audio_.write(*again, output(prop::kMute), std::uint32_t{0});
  }
  // 5.
  return wrote;
}

bool AudioOutputDevices::setMuted(bool muted) {
  const auto device = defaultOutput();
  if (!device) return false;
  return audio_.write(*device, output(prop::kMute), std::uint32_t{muted ? 1u : 0u});
}

bool AudioOutputDevices::select(platform::AudioObjectId id) {
  const bool selected = audio_.write(platform::kAudioSystemObject, global(prop::kDefaultOutputDevice), id);
  audio_.write(platform::kAudioSystemObject, global(prop::kDefaultSystemOutputDevice), id);
  return selected;
}

std::optional<platform::AudioObjectId> AudioOutputDevices::defaultOutput() const {
  return audio_.readUInt32(platform::kAudioSystemObject, global(prop::kDefaultOutputDevice));
}

std::vector<std::uint32_t> AudioOutputDevices::volumeElements(platform::AudioObjectId device) const {
  // A device with a volume on its main element uses that one alone; otherwise channels 1 and 2
  // stand in, as far as they have one. An empty result means no volume control.
  if (audio_.hasProperty(device, output(prop::kVolumeScalar))) return {platform::kAudioElementMain};
  std::vector<std::uint32_t> channels;
  for (std::uint32_t channel : {1u, 2u})
    if (audio_.hasProperty(device, output(prop::kVolumeScalar, channel))) channels.push_back(channel);
  return channels;
}

std::optional<float> AudioOutputDevices::averageVolume(platform::AudioObjectId device) const {
  const auto elements = volumeElements(device);
  if (elements.empty()) return std::nullopt;
  float sum = 0;
  for (std::uint32_t element : elements) {
    const auto value = audio_.readFloat32(device, output(prop::kVolumeScalar, element));
    // One unreadable element voids the mean, since the rest alone would misstate it. Channels at
    // 0.4 and 0.6 give 0.5.
    if (!value) return std::nullopt;
    sum += *value;
  }
  return sum / static_cast<float>(elements.size());
}

bool AudioOutputDevices::isMuted(platform::AudioObjectId device) const {
  // A device without a mute property counts as not muted, as does one whose value cannot be read.
  if (!audio_.hasProperty(device, output(prop::kMute))) return false;
  const auto value = audio_.readUInt32(device, output(prop::kMute));
  return value && *value != 0;
}

}  // namespace runner

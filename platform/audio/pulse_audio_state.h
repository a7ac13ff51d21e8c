#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/core_audio.h"

namespace platform {

// What the sound server has told us, as plain values copied off its thread.
// Everything the PulseAudio audio object store shows is derived from it.

struct PulseDevice {
  std::uint32_t index{0};
  // The server's name: unique among devices of one kind and kept across
  // restarts, so the object id derives from it.
  std::string name;
  // What a person reads.
  std::string label;
  // nullopt: the kind is not known (a virtual device).
  std::optional<std::uint32_t> transport;
  // The server's own volume per channel; kPulseVolumeNorm is 100 %.
  std::vector<std::uint32_t> channelVolumes;
  bool muted{false};
  bool running{false};
};

struct PulseStream {
  std::uint32_t index{0};
  // The sink or source it plays to or records from.
  std::uint32_t device{0};
  // nullopt when the client named no process, or one that cannot be a process.
  std::optional<std::int32_t> pid;
  bool corked{false};
};

struct PulseServerState {
  std::string defaultSink;
  std::string defaultSource;
  std::map<std::uint32_t, PulseDevice> sinks;
  // Inputs only: monitors of sinks are left out, they are no microphone.
  std::map<std::uint32_t, PulseDevice> sources;
  std::map<std::uint32_t, PulseStream> sinkInputs;
  std::map<std::uint32_t, PulseStream> sourceOutputs;
};

inline constexpr std::uint32_t kPulseVolumeNorm = 0x10000U;

// Device object ids derived from the devices' names, so that a device keeps
// its id when the server restarts (or the program does, barring a clash).
// They lie in the upper half of the id space; process objects in the lower.
class PulseObjectIds final {
 public:
  AudioObjectId sinkId(std::string_view name) { return idFor("sink:", name); }
  AudioObjectId sourceId(std::string_view name) { return idFor("source:", name); }
  static AudioObjectId processId(std::int32_t pid) { return kFirstProcessId + static_cast<AudioObjectId>(pid); }

 private:
  static constexpr AudioObjectId kFirstProcessId = 0x100;
  AudioObjectId idFor(std::string_view kind, std::string_view name);

  std::map<std::string, AudioObjectId, std::less<>> byKey_;
  std::set<AudioObjectId> used_;
};

using AudioPropertyMap = std::map<std::pair<AudioObjectId, PropertyAddress>, PropertyValue>;

// Every property of the store for one server state.
AudioPropertyMap audioPropertiesOf(const PulseServerState& state, PulseObjectIds& ids);

// What the server says of a device, for telling its kind.
struct PulseDeviceTraits {
  std::string_view bus;         // "device.bus": "pci", "usb", "bluetooth", …
  std::string_view formFactor;  // "device.form_factor": "internal", "headphone", …
  std::optional<std::uint32_t> activePortType;  // pa_device_port_type_t of the active port
};
// Built-in for the computer's own speakers, Bluetooth, USB; nullopt for
// headphones on the computer's jack and for virtual devices, which are not
// the computer's own speakers either.
std::optional<std::uint32_t> transportOf(const PulseDeviceTraits& traits);
bool isHeadphonePort(std::optional<std::uint32_t> portType);

// The name a person reads: the description, else the server's name; with
// the active port's description in front when that port is headphones, as
// the desktop's sound settings show it ("Headphones – Built-in Audio").
std::string deviceLabel(const char* description, const char* name, const char* headphonePortDescription);

// A client's "application.process.id": decimal digits only, a possible
// process id (1 to 4194304); anything else is no process.
std::optional<std::int32_t> processIdFrom(const char* text);

// Text from the server as valid UTF-8 without control characters: clients
// name things, and a name is shown on one line.
std::string readableText(const char* text);

// The loudest channel as 0 to 1; volumes beyond 100 % read as 1.
float volumeScalarOf(const std::vector<std::uint32_t>& channels);

}  // namespace platform

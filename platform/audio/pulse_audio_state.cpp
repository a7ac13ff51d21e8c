/*
 * Turns one snapshot of a PulseAudio server into a map of Core Audio style properties, keyed by
 * object and address. audioPropertiesOf builds the map afresh on each call; only the ids live on,
 * in the PulseObjectIds the caller passes, which has to be the same one each time for clashing
 * names to keep their ids. The functions after it clean or classify raw server values: port types,
 * names, process ids and volumes.
 */
#include "platform/audio/pulse_audio_state.h"

#include <QString>
#include <pulse/def.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace platform {

namespace {

// Setting this bit keeps device ids clear of process ids, which reach at most 0x100 + 4194304 =
// 0x400100.
constexpr AudioObjectId kUpperHalf = 0x80000000U;
// The kernel's largest possible process id.
constexpr std::int32_t kMaxProcessId = 4194304;

constexpr std::uint32_t kPortSpeaker = PA_DEVICE_PORT_TYPE_SPEAKER;
constexpr std::uint32_t kPortHeadphones = PA_DEVICE_PORT_TYPE_HEADPHONES;
constexpr std::uint32_t kPortHeadset = PA_DEVICE_PORT_TYPE_HEADSET;
constexpr std::uint32_t kPortUsb = PA_DEVICE_PORT_TYPE_USB;
constexpr std::uint32_t kPortBluetooth = PA_DEVICE_PORT_TYPE_BLUETOOTH;
constexpr std::uint32_t kPortHandsfree = PA_DEVICE_PORT_TYPE_HANDSFREE;

PropertyAddress global(std::uint32_t selector) { return {selector, kAudioScopeGlobal, kAudioElementMain}; }
PropertyAddress output(std::uint32_t selector) { return {selector, kAudioScopeOutput, kAudioElementMain}; }

std::uint32_t flag(bool value) { return value ? 1U : 0U; }

void putDevice(AudioPropertyMap& properties, AudioObjectId id, const PulseDevice& device) {
  properties[{id, global(audio_property::kName)}] = device.label;
  if (device.transport) properties[{id, global(audio_property::kTransportType)}] = *device.transport;
}

}  // namespace

AudioObjectId PulseObjectIds::idFor(std::string_view kind, std::string_view name) {
  // The kind is part of the key, so a sink and a source of the same name get separate ids.
  std::string key(kind);
  key += name;
  if (auto it = byKey_.find(key); it != byKey_.end()) return it->second;
  // FNV-1a: the same name gives the same id in every run.
  std::uint32_t hash = 2166136261U;
  for (unsigned char byte : key) hash = (hash ^ byte) * 16777619U;
  // A clash steps up to the next free id, and the OR makes 0xFFFFFFFF wrap to 0x80000000 instead
  // of 0. Which of two clashing names keeps its plain hash depends on which was asked for first.
  // Entries are never dropped, so a device that leaves and returns finds its old id.
  AudioObjectId id = hash | kUpperHalf;
  while (used_.contains(id)) id = (id + 1) | kUpperHalf;
  used_.insert(id);
  byKey_.emplace(std::move(key), id);
  return id;
}

AudioPropertyMap audioPropertiesOf(const PulseServerState& state, PulseObjectIds& ids) {
  namespace property = audio_property;
  AudioPropertyMap properties;
  std::vector<AudioObjectId> devices;

  for (const auto& [index, sink] : state.sinks) {
    const AudioObjectId id = ids.sinkId(sink.name);
    devices.push_back(id);
    putDevice(properties, id, sink);
    properties[{id, output(property::kStreams)}] = std::vector<AudioObjectId>{id};
    // Without channels the property is left out, since the 0 from volumeScalarOf would read as
    // silence.
    if (!sink.channelVolumes.empty())
      properties[{id, output(property::kVolumeScalar)}] = volumeScalarOf(sink.channelVolumes);
    properties[{id, output(property::kMute)}] = flag(sink.muted);
    properties[{id, global(property::kDeviceIsRunningSomewhere)}] = flag(sink.running);
    // If no sink has the default's name, both default output properties stay absent; no other sink
    // stands in.
    if (sink.name == state.defaultSink) {
      properties[{kAudioSystemObject, global(property::kDefaultOutputDevice)}] = id;
      properties[{kAudioSystemObject, global(property::kDefaultSystemOutputDevice)}] = id;
    }
  }

  // Any recording from any microphone counts as the microphone in use: each
  // stream picks its own source, and a person asks whether anything listens,
  // not whether the default one does.
  const bool microphoneInUse = std::any_of(state.sourceOutputs.begin(), state.sourceOutputs.end(), [&](const auto& entry) {
    return state.sources.contains(entry.second.device);
  });
  std::optional<AudioObjectId> defaultInput;
  for (const auto& [index, source] : state.sources) {
    const AudioObjectId id = ids.sourceId(source.name);
    devices.push_back(id);
    putDevice(properties, id, source);
    properties[{id, global(property::kDeviceIsRunningSomewhere)}] = flag(microphoneInUse);
    // The first source is taken provisionally and a name match overwrites it: with A, B, C and
    // default B, the value goes A, then B, and C leaves it alone.
    if (source.name == state.defaultSource || !defaultInput) defaultInput = id;
  }
  // With a monitor as the server's default, the first microphone stands in.
  if (defaultInput) properties[{kAudioSystemObject, global(property::kDefaultInputDevice)}] = *defaultInput;
  properties[{kAudioSystemObject, global(property::kDevices)}] = devices;

  struct Running {
    bool output{false};
    bool input{false};
  };
  std::map<std::int32_t, Running> processes;
  for (const auto& [index, stream] : state.sinkInputs) {
    // The lookup creates the entry even for a corked stream, so a paused player is still listed,
    // with output 0. One uncorked stream among several sets the flag.
    if (stream.pid) processes[*stream.pid].output |= !stream.corked;
  }
  for (const auto& [index, stream] : state.sourceOutputs) {
    // A stream recording a sink's monitor names a device not in sources, so its process is listed
    // without counting as input.
    if (stream.pid) processes[*stream.pid].input |= state.sources.contains(stream.device);
  }
  std::vector<AudioObjectId> processObjects;
  for (const auto& [pid, running] : processes) {
    const AudioObjectId id = PulseObjectIds::processId(pid);
    processObjects.push_back(id);
    properties[{id, global(property::kProcessPid)}] = pid;
    properties[{id, global(property::kProcessIsRunningOutput)}] = flag(running.output);
    properties[{id, global(property::kProcessIsRunningInput)}] = flag(running.input);
  }
  properties[{kAudioSystemObject, global(property::kProcessObjectList)}] = processObjects;
  return properties;
}

bool isHeadphonePort(std::optional<std::uint32_t> portType) {
  return portType == kPortHeadphones || portType == kPortHeadset;
}

std::optional<std::uint32_t> transportOf(const PulseDeviceTraits& traits) {
  const std::string_view form = traits.formFactor;
  // The order of the checks decides. Bluetooth and USB come first, so a Bluetooth headset reads as
  // Bluetooth, not as unknown. Headphones come before the bus, so a "pci" card gives nullopt while
  // its headphone port is active, but built-in when neither port nor form factor is known.
  if (traits.bus == "bluetooth" || traits.activePortType == kPortBluetooth || traits.activePortType == kPortHandsfree)
    return kTransportBluetooth;
  if (traits.bus == "usb" || traits.activePortType == kPortUsb) return kTransportUsb;
  if (isHeadphonePort(traits.activePortType) || form == "headphone" || form == "headset") return std::nullopt;
  if (traits.activePortType == kPortSpeaker || form == "internal" || form == "speaker") return kTransportBuiltIn;
  // A sound card of the computer's own with no port telling otherwise.
  if (traits.bus == "pci" || traits.bus == "platform") return kTransportBuiltIn;
  return std::nullopt;
}

std::string deviceLabel(const char* description, const char* name, const char* headphonePortDescription) {
  std::string label = readableText(description);
  if (label.empty()) label = readableText(name);
  const std::string port = readableText(headphonePortDescription);
  if (port.empty()) return label;
  return port + " \u2013 " + label;
}

std::optional<std::int32_t> processIdFrom(const char* text) {
  if (!text) return std::nullopt;
  const std::size_t length = std::strlen(text);
  // 4194304 has seven digits, and even 9999999 fits an int32_t, so from_chars cannot overflow and
  // its result needs no check. Leading zeros pass: "0042" gives 42.
  if (length == 0 || length > 7) return std::nullopt;
  if (!std::all_of(text, text + length, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int32_t pid = 0;
  std::from_chars(text, text + length, pid);
  if (pid < 1 || pid > kMaxProcessId) return std::nullopt;
  return pid;
}

std::string readableText(const char* text) {
  if (!text) return {};
  QString decoded = QString::fromUtf8(text);
  // Tabs and line breaks are control characters too and leave no space behind. Text of blanks
  // alone ends up empty, which makes deviceLabel fall back to the name.
  decoded.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
  return decoded.trimmed().toStdString();
}

float volumeScalarOf(const std::vector<std::uint32_t>& channels) {
  if (channels.empty()) return 0.0F;
  // Channels of 32768 and 16384 give 0.5; a loudest channel of 98304 gives 1.5, cut to 1.
  const std::uint32_t loudest = *std::max_element(channels.begin(), channels.end());
  return std::min(1.0F, static_cast<float>(loudest) / static_cast<float>(kPulseVolumeNorm));
}

}  // namespace platform

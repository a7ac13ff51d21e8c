/*
 * Keeps audio objects in memory as one map from object and address to value, standing in for the
 * system behind the CoreAudio interface. A device or process is no record of its own: it is the
 * properties that share its object id, plus an entry in a list on the system object. Setters
 * change the map directly, while write() applies checks and is logged. Simulated failures and
 * sizes sit in separate tables that dataSize, read and write consult, so setting them changes no
 * stored value and notifies nobody, and value() looks past them.
 */
#include "platform/audio/simulated_core_audio.h"

#include <algorithm>

#include "toolkit/scheduling/scheduler.h"

namespace platform {

namespace {

PropertyAddress global(std::uint32_t selector) { return {selector, kAudioScopeGlobal, kAudioElementMain}; }
PropertyAddress output(std::uint32_t selector, std::uint32_t element = kAudioElementMain) {
  return {selector, kAudioScopeOutput, element};
}

}  // namespace

SimulatedCoreAudio::SimulatedCoreAudio() {
  // Both lists exist from the start, so reading them gives an empty list rather than nullopt.
  properties_[{kAudioSystemObject, global(audio_property::kDevices)}] = std::vector<AudioObjectId>{};
  properties_[{kAudioSystemObject, global(audio_property::kProcessObjectList)}] = std::vector<AudioObjectId>{};
}

SimulatedCoreAudio::~SimulatedCoreAudio() = default;

void SimulatedCoreAudio::setSupportsProcessObjects(bool supported) { supportsProcessObjects_ = supported; }

// Stores the value unconditionally: no type check, no simulated failure, no entry in writes().
// Listeners are notified even when the value stays the same.
void SimulatedCoreAudio::setProperty(AudioObjectId object, const PropertyAddress& address, PropertyValue value) {
  properties_[{object, address}] = std::move(value);
  notify({object, address});
}

void SimulatedCoreAudio::removeProperty(AudioObjectId object, const PropertyAddress& address) {
  if (properties_.erase({object, address}) > 0) notify({object, address});
}

// The switch does not depend on the property: it can be set before the property exists and
// outlasts its removal.
void SimulatedCoreAudio::setReadFails(AudioObjectId object, const PropertyAddress& address, bool fails) {
  if (fails)
    readFailures_.insert({object, address});
  else
    readFailures_.erase({object, address});
}

void SimulatedCoreAudio::setWriteFails(AudioObjectId object, const PropertyAddress& address, bool fails) {
  if (fails)
    writeFailures_.insert({object, address});
  else
    writeFailures_.erase({object, address});
}

void SimulatedCoreAudio::setDataSizeOverride(AudioObjectId object, const PropertyAddress& address,
                                             std::optional<std::uint32_t> size) {
  if (size)
    sizeOverrides_[{object, address}] = *size;
  else
    sizeOverrides_.erase({object, address});
}

void SimulatedCoreAudio::addDevice(const Device& device) {
  // Clears what an earlier device with this id left, such as a volume on an element the new one
  // lacks. The properties are then filled in silently; only the list change at the end notifies,
  // when the device is complete.
  removeObject(device.id);
  properties_[{device.id, global(audio_property::kName)}] = device.name;
  if (device.transport) properties_[{device.id, global(audio_property::kTransportType)}] = *device.transport;
  // The stream id is made up from the device's, 701 for device 7; no properties are stored under
  // it here.
  if (device.hasOutputStreams)
    properties_[{device.id, output(audio_property::kStreams)}] = std::vector<AudioObjectId>{device.id * 100 + 1};
  // A control the device lacks gets no property, so hasProperty denies it and write() to it fails.
  for (const auto& [element, volume] : device.volumes)
    properties_[{device.id, output(audio_property::kVolumeScalar, element)}] = volume;
  if (device.muted) properties_[{device.id, output(audio_property::kMute)}] = std::uint32_t{*device.muted ? 1u : 0u};
  properties_[{device.id, global(audio_property::kDeviceIsRunningSomewhere)}] = std::uint32_t{0};
  appendToList(kAudioSystemObject, audio_property::kDevices, device.id);
}

void SimulatedCoreAudio::removeDevice(AudioObjectId id) {
  // The properties go before the list entry, so a listener on the device list finds them already
  // gone. A default-device property naming this id keeps its value until it is set again.
  removeObject(id);
  removeFromList(kAudioSystemObject, audio_property::kDevices, id);
}

void SimulatedCoreAudio::setDefaultOutputDevice(AudioObjectId id) {
  // Unlike write(), this accepts an id that is not in the device list, and it leaves the default
  // system output device as it was.
  setProperty(kAudioSystemObject, global(audio_property::kDefaultOutputDevice), id);
}

void SimulatedCoreAudio::setDefaultInputDevice(AudioObjectId id) {
  setProperty(kAudioSystemObject, global(audio_property::kDefaultInputDevice), id);
}

void SimulatedCoreAudio::setDeviceRunningSomewhere(AudioObjectId id, bool running) {
  setProperty(id, global(audio_property::kDeviceIsRunningSomewhere), std::uint32_t{running ? 1u : 0u});
}

void SimulatedCoreAudio::addProcess(const Process& process) {
  removeObject(process.object);
  properties_[{process.object, global(audio_property::kProcessPid)}] = process.pid;
  properties_[{process.object, global(audio_property::kProcessBundleId)}] = process.bundleId;
  properties_[{process.object, global(audio_property::kProcessIsRunningInput)}] =
      std::uint32_t{process.runningInput ? 1u : 0u};
  properties_[{process.object, global(audio_property::kProcessIsRunningOutput)}] =
      std::uint32_t{process.runningOutput ? 1u : 0u};
  appendToList(kAudioSystemObject, audio_property::kProcessObjectList, process.object);
}

void SimulatedCoreAudio::removeProcess(AudioObjectId object) {
  removeObject(object);
  removeFromList(kAudioSystemObject, audio_property::kProcessObjectList, object);
}

void SimulatedCoreAudio::setProcessRunning(AudioObjectId object, bool input, bool output) {
  // The two flags are separate properties, so each call notifies twice, input first.
  setProperty(object, global(audio_property::kProcessIsRunningInput), std::uint32_t{input ? 1u : 0u});
  setProperty(object, global(audio_property::kProcessIsRunningOutput), std::uint32_t{output ? 1u : 0u});
}

std::size_t SimulatedCoreAudio::listenerCount(AudioObjectId object, const PropertyAddress& address) const {
  return listeners_.count(object, address);
}

std::optional<PropertyValue> SimulatedCoreAudio::value(AudioObjectId object, const PropertyAddress& address) const {
  auto it = properties_.find({object, address});
  if (it == properties_.end()) return std::nullopt;
  return it->second;
}

bool SimulatedCoreAudio::hasProperty(AudioObjectId object, const PropertyAddress& address) const {
  return properties_.contains({object, address});
}

std::optional<std::uint32_t> SimulatedCoreAudio::dataSize(AudioObjectId object, const PropertyAddress& address) const {
  const Key key{object, address};
  // A simulated failure wins over a size override, and an override over the stored value, even
  // where no property exists.
  if (readFailures_.contains(key)) return std::nullopt;
  if (auto it = sizeOverrides_.find(key); it != sizeOverrides_.end()) return it->second;
  auto it = properties_.find(key);
  if (it == properties_.end()) return std::nullopt;
  return dataSizeOf(it->second);
}

std::optional<PropertyValue> SimulatedCoreAudio::read(AudioObjectId object, const PropertyAddress& address) const {
  const Key key{object, address};
  if (readFailures_.contains(key)) return std::nullopt;
  return value(object, address);
}

bool SimulatedCoreAudio::write(AudioObjectId object, const PropertyAddress& address, const PropertyValue& value) {
  const Key key{object, address};
  writes_.push_back({object, address, value});
  auto it = properties_.find(key);
  // A write never creates a property; it only replaces one that is there.
  if (it == properties_.end() || writeFailures_.contains(key)) return false;
  // The variant's index stands for its type, so a float cannot replace a uint32_t.
  if (it->second.index() != value.index()) return false;
  const bool selectsDevice = object == kAudioSystemObject &&
                             (address.selector == audio_property::kDefaultOutputDevice ||
                              address.selector == audio_property::kDefaultSystemOutputDevice ||
                              address.selector == audio_property::kDefaultInputDevice);
  // A default can only move to a listed device. Testing selectsDevice first matters: std::get
  // throws on another type, and volume writes with a float pass here too.
  if (selectsDevice && !isDevice(std::get<std::uint32_t>(value))) return false;
  // The value is stored before notifying, so a listener that reads gets the new one.
  it->second = value;
  notify(key);
  return true;
}

ListenerId SimulatedCoreAudio::addListener(AudioObjectId object, const PropertyAddress& address,
                                           std::function<void()> listener) {
  return listeners_.add(object, address, std::move(listener));
}

bool SimulatedCoreAudio::removeListener(AudioObjectId object, const PropertyAddress& address, ListenerId id) {
  return listeners_.remove(object, address, id);
}

void SimulatedCoreAudio::notify(const Key& key) { listeners_.notify(key.first, key.second); }

void SimulatedCoreAudio::appendToList(AudioObjectId object, std::uint32_t selector, AudioObjectId id) {
  const Key key{object, global(selector)};
  auto& list = listAt(key);
  // An id already listed keeps its place, as when addDevice replaces a device. Listeners are
  // notified either way.
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
  notify(key);
}

void SimulatedCoreAudio::removeFromList(AudioObjectId object, std::uint32_t selector, AudioObjectId id) {
  const Key key{object, global(selector)};
  auto& list = listAt(key);
  std::erase(list, id);
  notify(key);
}

// Erases the properties without notifying and leaves the id in its list, which the callers see to.
// Listeners, simulated failures and size overrides for the object stay in force.
void SimulatedCoreAudio::removeObject(AudioObjectId object) {
  std::erase_if(properties_, [object](const auto& entry) { return entry.first.first == object; });
}

bool SimulatedCoreAudio::isDevice(AudioObjectId id) const {
  // Goes through value() rather than read(), so a simulated read failure on the device list does
  // not make writes fail.
  auto devices = value(kAudioSystemObject, global(audio_property::kDevices));
  const auto* list = devices ? std::get_if<std::vector<AudioObjectId>>(&*devices) : nullptr;
  return list && std::find(list->begin(), list->end(), id) != list->end();
}

// Turns a missing property, or one of another type, into an empty list first. The reference points
// into the map and holds until that property is erased or changes type.
std::vector<AudioObjectId>& SimulatedCoreAudio::listAt(const Key& key) {
  auto& value = properties_[key];
  if (!std::holds_alternative<std::vector<AudioObjectId>>(value)) value = std::vector<AudioObjectId>{};
  return std::get<std::vector<AudioObjectId>>(value);
}

}  // namespace platform
